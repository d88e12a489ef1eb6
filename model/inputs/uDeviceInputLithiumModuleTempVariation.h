#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The temperature variation of a lithium module.

#define TDeviceInputLithiumModuleTempVariation_FIELDS(F)

namespace model {

class TDeviceInputLithiumModuleTempVariation : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumModuleTempVariation, TDeviceInput, TDeviceInputLithiumModuleTempVariation_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumModuleTempVariation, TDeviceInputLithiumModuleTempVariation_FIELDS)

class TDeviceInputLithiumModuleTempVariations : public TItems {
    KRO_ITEMS(TDeviceInputLithiumModuleTempVariations, TDeviceInputLithiumModuleTempVariation)
};

} // namespace model
