#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The lowest cell voltage of a lithium battery system.
// Not a stored class: saved through the tables of TDeviceInput, it loads
// back as a TDeviceInput.

#define TDeviceInputLithiumSystemMinCellVoltage_FIELDS(F)

namespace model {

class TDeviceInputLithiumSystemMinCellVoltage : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumSystemMinCellVoltage, TDeviceInput, TDeviceInputLithiumSystemMinCellVoltage_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumSystemMinCellVoltage, TDeviceInputLithiumSystemMinCellVoltage_FIELDS)

class TDeviceInputLithiumSystemMinCellVoltages : public TItems {
    KRO_ITEMS(TDeviceInputLithiumSystemMinCellVoltages, TDeviceInputLithiumSystemMinCellVoltage)
};

} // namespace model
