#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// Where the highest cell voltage of a lithium string lies.
// Not a stored class: saved through the tables of TDeviceInput, it loads
// back as a TDeviceInput.

#define TDeviceInputLithiumMaxcellVoltage1Location_FIELDS(F)

namespace model {

class TDeviceInputLithiumMaxcellVoltage1Location : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumMaxcellVoltage1Location, TDeviceInput,
             TDeviceInputLithiumMaxcellVoltage1Location_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumMaxcellVoltage1Location, TDeviceInputLithiumMaxcellVoltage1Location_FIELDS)

class TDeviceInputLithiumMaxcellVoltage1Locations : public TItems {
    KRO_ITEMS(TDeviceInputLithiumMaxcellVoltage1Locations, TDeviceInputLithiumMaxcellVoltage1Location)
};

} // namespace model
