#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The second lowest cell voltage of a lithium string.
// Not a stored class: saved through the tables of TDeviceInput, it loads
// back as a TDeviceInput.

#define TDeviceInputLithiumMinCellVoltage2_FIELDS(F)

namespace model {

class TDeviceInputLithiumMinCellVoltage2 : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumMinCellVoltage2, TDeviceInput, TDeviceInputLithiumMinCellVoltage2_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumMinCellVoltage2, TDeviceInputLithiumMinCellVoltage2_FIELDS)

class TDeviceInputLithiumMinCellVoltage2s : public TItems {
    KRO_ITEMS(TDeviceInputLithiumMinCellVoltage2s, TDeviceInputLithiumMinCellVoltage2)
};

} // namespace model
