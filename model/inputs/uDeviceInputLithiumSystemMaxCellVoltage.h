#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The highest cell voltage of a lithium battery system.
// Not a stored class: saved through the tables of TDeviceInput, it loads
// back as a TDeviceInput.

#define TDeviceInputLithiumSystemMaxCellVoltage_FIELDS(F)

namespace model {

class TDeviceInputLithiumSystemMaxCellVoltage : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumSystemMaxCellVoltage, TDeviceInput, TDeviceInputLithiumSystemMaxCellVoltage_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumSystemMaxCellVoltage, TDeviceInputLithiumSystemMaxCellVoltage_FIELDS)

class TDeviceInputLithiumSystemMaxCellVoltages : public TItems {
    KRO_ITEMS(TDeviceInputLithiumSystemMaxCellVoltages, TDeviceInputLithiumSystemMaxCellVoltage)
};

} // namespace model
