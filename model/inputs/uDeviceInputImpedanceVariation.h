#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The variation of the ohmic values along a battery string.

#define TDeviceInputImpedanceVariation_FIELDS(F)

namespace model {

class TDeviceInputImpedanceVariation : public TDeviceInput {
    KRO_ITEM(TDeviceInputImpedanceVariation, TDeviceInput, TDeviceInputImpedanceVariation_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputImpedanceVariation, TDeviceInputImpedanceVariation_FIELDS)

class TDeviceInputImpedanceVariations : public TItems {
    KRO_ITEMS(TDeviceInputImpedanceVariations, TDeviceInputImpedanceVariation)
};

} // namespace model
