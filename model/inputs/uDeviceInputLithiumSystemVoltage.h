#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The voltage of a lithium battery system.
// Not a stored class: saved through the tables of TDeviceInput, it loads
// back as a TDeviceInput.

#define TDeviceInputLithiumSystemVoltage_FIELDS(F)

namespace model {

class TDeviceInputLithiumSystemVoltage : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumSystemVoltage, TDeviceInput, TDeviceInputLithiumSystemVoltage_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumSystemVoltage, TDeviceInputLithiumSystemVoltage_FIELDS)

class TDeviceInputLithiumSystemVoltages : public TItems {
    KRO_ITEMS(TDeviceInputLithiumSystemVoltages, TDeviceInputLithiumSystemVoltage)
};

} // namespace model
