/*
 * Declares the median ambient temperature input and its list. The empty field macro still has to
 * exist, because both the item and the rules macros take it as an argument.
 */
#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The median ambient temperature of a battery string.

#define TDeviceInputMedianAmbientTemp_FIELDS(F)

namespace model {

class TDeviceInputMedianAmbientTemp : public TDeviceInput {
    KRO_ITEM(TDeviceInputMedianAmbientTemp, TDeviceInput, TDeviceInputMedianAmbientTemp_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputMedianAmbientTemp, TDeviceInputMedianAmbientTemp_FIELDS)

class TDeviceInputMedianAmbientTemps : public TItems {
    KRO_ITEMS(TDeviceInputMedianAmbientTemps, TDeviceInputMedianAmbientTemp)
};

} // namespace model
