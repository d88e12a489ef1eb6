#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// Where the lowest cell temperature of a lithium string lies.
// Not a stored class: saved through the tables of TDeviceInput, it loads
// back as a TDeviceInput.

#define TDeviceInputLithiumMinCellTemperature1Location_FIELDS(F)

namespace model {

class TDeviceInputLithiumMinCellTemperature1Location : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumMinCellTemperature1Location, TDeviceInput,
             TDeviceInputLithiumMinCellTemperature1Location_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumMinCellTemperature1Location, TDeviceInputLithiumMinCellTemperature1Location_FIELDS)

class TDeviceInputLithiumMinCellTemperature1Locations : public TItems {
    KRO_ITEMS(TDeviceInputLithiumMinCellTemperature1Locations, TDeviceInputLithiumMinCellTemperature1Location)
};

} // namespace model
