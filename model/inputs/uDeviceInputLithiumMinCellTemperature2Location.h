#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// Where the second lowest cell temperature of a lithium string lies.
// Not a stored class: saved through the tables of TDeviceInput, it loads
// back as a TDeviceInput.

#define TDeviceInputLithiumMinCellTemperature2Location_FIELDS(F)

namespace model {

class TDeviceInputLithiumMinCellTemperature2Location : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumMinCellTemperature2Location, TDeviceInput,
             TDeviceInputLithiumMinCellTemperature2Location_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumMinCellTemperature2Location, TDeviceInputLithiumMinCellTemperature2Location_FIELDS)

class TDeviceInputLithiumMinCellTemperature2Locations : public TItems {
    KRO_ITEMS(TDeviceInputLithiumMinCellTemperature2Locations, TDeviceInputLithiumMinCellTemperature2Location)
};

} // namespace model
