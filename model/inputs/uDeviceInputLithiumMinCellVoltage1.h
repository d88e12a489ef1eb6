#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The lowest cell voltage of a lithium string.
// Not a stored class: saved through the tables of TDeviceInput, it loads
// back as a TDeviceInput.

#define TDeviceInputLithiumMinCellVoltage1_FIELDS(F)

namespace model {

class TDeviceInputLithiumMinCellVoltage1 : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumMinCellVoltage1, TDeviceInput, TDeviceInputLithiumMinCellVoltage1_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumMinCellVoltage1, TDeviceInputLithiumMinCellVoltage1_FIELDS)

class TDeviceInputLithiumMinCellVoltage1s : public TItems {
    KRO_ITEMS(TDeviceInputLithiumMinCellVoltage1s, TDeviceInputLithiumMinCellVoltage1)
};

} // namespace model
