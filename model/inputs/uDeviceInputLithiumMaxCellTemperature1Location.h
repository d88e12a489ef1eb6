#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// Where the highest cell temperature of a lithium string lies.
// Not a stored class: saved through the tables of TDeviceInput, it loads
// back as a TDeviceInput.

#define TDeviceInputLithiumMaxCellTemperature1Location_FIELDS(F)

namespace model {

class TDeviceInputLithiumMaxCellTemperature1Location : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumMaxCellTemperature1Location, TDeviceInput,
             TDeviceInputLithiumMaxCellTemperature1Location_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumMaxCellTemperature1Location, TDeviceInputLithiumMaxCellTemperature1Location_FIELDS)

class TDeviceInputLithiumMaxCellTemperature1Locations : public TItems {
    KRO_ITEMS(TDeviceInputLithiumMaxCellTemperature1Locations, TDeviceInputLithiumMaxCellTemperature1Location)
};

} // namespace model
