/*
 * Declares the ripple current kind as a direct child of TDeviceInput, not of the current kind.
 */
#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The ripple current of a battery string.

#define TDeviceInputCurrentRipple_FIELDS(F)

namespace model {

class TDeviceInputCurrentRipple : public TDeviceInput {
    // The empty field list means there are no charge or discharge thresholds here.
    KRO_ITEM(TDeviceInputCurrentRipple, TDeviceInput, TDeviceInputCurrentRipple_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputCurrentRipple, TDeviceInputCurrentRipple_FIELDS)

class TDeviceInputCurrentRipples : public TItems {
    KRO_ITEMS(TDeviceInputCurrentRipples, TDeviceInputCurrentRipple)
};

} // namespace model
