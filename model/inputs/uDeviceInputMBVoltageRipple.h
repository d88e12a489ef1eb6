/*
 * Declares the ripple voltage input and its list; as the field macro is empty, the class adds no
 * field to what it takes from TDeviceInput.
 */
#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The ripple voltage of a monoblock.

#define TDeviceInputMBVoltageRipple_FIELDS(F)

namespace model {

class TDeviceInputMBVoltageRipple : public TDeviceInput {
    KRO_ITEM(TDeviceInputMBVoltageRipple, TDeviceInput, TDeviceInputMBVoltageRipple_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputMBVoltageRipple, TDeviceInputMBVoltageRipple_FIELDS)

class TDeviceInputMBVoltageRipples : public TItems {
    KRO_ITEMS(TDeviceInputMBVoltageRipples, TDeviceInputMBVoltageRipple)
};

} // namespace model
