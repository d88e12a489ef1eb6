#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The variation of the ohmic values along a battery string.

#define TDeviceInputOhmicVariation_FIELDS(F)

namespace model {

class TDeviceInputOhmicVariation : public TDeviceInput {
    KRO_ITEM(TDeviceInputOhmicVariation, TDeviceInput, TDeviceInputOhmicVariation_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputOhmicVariation, TDeviceInputOhmicVariation_FIELDS)

class TDeviceInputOhmicVariations : public TItems {
    KRO_ITEMS(TDeviceInputOhmicVariations, TDeviceInputOhmicVariation)
};

} // namespace model
