#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// Where the second highest cell voltage of a lithium string lies.
// Not a stored class: saved through the tables of TDeviceInput, it loads
// back as a TDeviceInput.

#define TDeviceInputLithiumMaxCellVoltage2Location_FIELDS(F)

namespace model {

class TDeviceInputLithiumMaxCellVoltage2Location : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumMaxCellVoltage2Location, TDeviceInput,
             TDeviceInputLithiumMaxCellVoltage2Location_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumMaxCellVoltage2Location, TDeviceInputLithiumMaxCellVoltage2Location_FIELDS)

class TDeviceInputLithiumMaxCellVoltage2Locations : public TItems {
    KRO_ITEMS(TDeviceInputLithiumMaxCellVoltage2Locations, TDeviceInputLithiumMaxCellVoltage2Location)
};

} // namespace model
