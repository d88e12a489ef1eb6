#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The highest cell voltage of a lithium string.
// Not a stored class: saved through the tables of TDeviceInput, it loads
// back as a TDeviceInput.

#define TDeviceInputLithiumMaxCellVoltage1_FIELDS(F)

namespace model {

class TDeviceInputLithiumMaxCellVoltage1 : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumMaxCellVoltage1, TDeviceInput, TDeviceInputLithiumMaxCellVoltage1_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumMaxCellVoltage1, TDeviceInputLithiumMaxCellVoltage1_FIELDS)

class TDeviceInputLithiumMaxCellVoltage1s : public TItems {
    KRO_ITEMS(TDeviceInputLithiumMaxCellVoltage1s, TDeviceInputLithiumMaxCellVoltage1)
};

} // namespace model
