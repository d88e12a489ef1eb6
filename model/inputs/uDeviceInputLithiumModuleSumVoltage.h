#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The sum voltage of a lithium module.

#define TDeviceInputLithiumModuleSumVoltage_FIELDS(F)

namespace model {

class TDeviceInputLithiumModuleSumVoltage : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumModuleSumVoltage, TDeviceInput, TDeviceInputLithiumModuleSumVoltage_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumModuleSumVoltage, TDeviceInputLithiumModuleSumVoltage_FIELDS)

class TDeviceInputLithiumModuleSumVoltages : public TItems {
    KRO_ITEMS(TDeviceInputLithiumModuleSumVoltages, TDeviceInputLithiumModuleSumVoltage)
};

} // namespace model
