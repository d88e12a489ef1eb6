/*
 * Declares the lithium fuse kind, which adds no columns to TDeviceInput, and its list.
 */
#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The fuse state of a lithium string.

#define TDeviceInputLithiumFuse_FIELDS(F)

namespace model {

class TDeviceInputLithiumFuse : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumFuse, TDeviceInput, TDeviceInputLithiumFuse_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumFuse, TDeviceInputLithiumFuse_FIELDS)

class TDeviceInputLithiumFuses : public TItems {
    // Typed for fuse inputs alone, whereas TDeviceInputs mixes the kinds.
    KRO_ITEMS(TDeviceInputLithiumFuses, TDeviceInputLithiumFuse)
};

} // namespace model
