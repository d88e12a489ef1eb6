#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The voltage of a lithium module.

#define TDeviceInputLithiumModuleVoltage_FIELDS(F)

namespace model {

class TDeviceInputLithiumModuleVoltage : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumModuleVoltage, TDeviceInput, TDeviceInputLithiumModuleVoltage_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumModuleVoltage, TDeviceInputLithiumModuleVoltage_FIELDS)

class TDeviceInputLithiumModuleVoltages : public TItems {
    KRO_ITEMS(TDeviceInputLithiumModuleVoltages, TDeviceInputLithiumModuleVoltage)
};

} // namespace model
