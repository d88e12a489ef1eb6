/*
 * Declares the monoblock voltage variation input and its list. The class derives directly from
 * TDeviceInput, not from the monoblock voltage input, so the caption rule of that class is not
 * inherited here.
 */
#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The variation of the monoblock voltages along a battery string.

#define TDeviceInputMonoblockVoltageVariation_FIELDS(F)

namespace model {

class TDeviceInputMonoblockVoltageVariation : public TDeviceInput {
    KRO_ITEM(TDeviceInputMonoblockVoltageVariation, TDeviceInput, TDeviceInputMonoblockVoltageVariation_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputMonoblockVoltageVariation, TDeviceInputMonoblockVoltageVariation_FIELDS)

class TDeviceInputMonoblockVoltageVariations : public TItems {
    KRO_ITEMS(TDeviceInputMonoblockVoltageVariations, TDeviceInputMonoblockVoltageVariation)
};

} // namespace model
