#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// Where the second highest cell temperature of a lithium string lies.
// Not a stored class: saved through the tables of TDeviceInput, it loads
// back as a TDeviceInput.

#define TDeviceInputLithiumMaxCellTemperature2Location_FIELDS(F)

namespace model {

class TDeviceInputLithiumMaxCellTemperature2Location : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumMaxCellTemperature2Location, TDeviceInput,
             TDeviceInputLithiumMaxCellTemperature2Location_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumMaxCellTemperature2Location, TDeviceInputLithiumMaxCellTemperature2Location_FIELDS)

class TDeviceInputLithiumMaxCellTemperature2Locations : public TItems {
    KRO_ITEMS(TDeviceInputLithiumMaxCellTemperature2Locations, TDeviceInputLithiumMaxCellTemperature2Location)
};

} // namespace model
