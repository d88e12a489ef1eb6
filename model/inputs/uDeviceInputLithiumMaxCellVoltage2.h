#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The second highest cell voltage of a lithium string.
// Not a stored class: saved through the tables of TDeviceInput, it loads
// back as a TDeviceInput.

#define TDeviceInputLithiumMaxCellVoltage2_FIELDS(F)

namespace model {

class TDeviceInputLithiumMaxCellVoltage2 : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumMaxCellVoltage2, TDeviceInput, TDeviceInputLithiumMaxCellVoltage2_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumMaxCellVoltage2, TDeviceInputLithiumMaxCellVoltage2_FIELDS)

class TDeviceInputLithiumMaxCellVoltage2s : public TItems {
    KRO_ITEMS(TDeviceInputLithiumMaxCellVoltage2s, TDeviceInputLithiumMaxCellVoltage2)
};

} // namespace model
