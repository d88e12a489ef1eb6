#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The voltage variation of a lithium module.

#define TDeviceInputLithiumModuleVoltageVariation_FIELDS(F)

namespace model {

class TDeviceInputLithiumModuleVoltageVariation : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumModuleVoltageVariation, TDeviceInput, TDeviceInputLithiumModuleVoltageVariation_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumModuleVoltageVariation, TDeviceInputLithiumModuleVoltageVariation_FIELDS)

class TDeviceInputLithiumModuleVoltageVariations : public TItems {
    KRO_ITEMS(TDeviceInputLithiumModuleVoltageVariations, TDeviceInputLithiumModuleVoltageVariation)
};

} // namespace model
