#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The variation of the post temperatures along a battery string.

#define TDeviceInputMBPostTempVariation_FIELDS(F)

namespace model {

class TDeviceInputMBPostTempVariation : public TDeviceInput {
    KRO_ITEM(TDeviceInputMBPostTempVariation, TDeviceInput, TDeviceInputMBPostTempVariation_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputMBPostTempVariation, TDeviceInputMBPostTempVariation_FIELDS)

class TDeviceInputMBPostTempVariations : public TItems {
    KRO_ITEMS(TDeviceInputMBPostTempVariations, TDeviceInputMBPostTempVariation)
};

} // namespace model
