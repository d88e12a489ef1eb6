/*
 * Declares the string voltage variation input and its list. It derives directly from TDeviceInput,
 * so it has neither the limit nor the float voltage columns of the string voltage input.
 */
#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The variation of a battery string's voltage.

#define TDeviceInputStringVoltageVariation_FIELDS(F)

namespace model {

class TDeviceInputStringVoltageVariation : public TDeviceInput {
    KRO_ITEM(TDeviceInputStringVoltageVariation, TDeviceInput, TDeviceInputStringVoltageVariation_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputStringVoltageVariation, TDeviceInputStringVoltageVariation_FIELDS)

class TDeviceInputStringVoltageVariations : public TItems {
    KRO_ITEMS(TDeviceInputStringVoltageVariations, TDeviceInputStringVoltageVariation)
};

} // namespace model
