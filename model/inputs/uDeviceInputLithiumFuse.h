#pragma once

#include "model/inputs/uDeviceInput.h"

// The fuse state of a lithium string.

#define TDeviceInputLithiumFuse_FIELDS(F)

class TDeviceInputLithiumFuse : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumFuse, TDeviceInput, TDeviceInputLithiumFuse_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumFuse, TDeviceInputLithiumFuse_FIELDS)

class TDeviceInputLithiumFuses : public TItems {
    KRO_ITEMS(TDeviceInputLithiumFuses, TDeviceInputLithiumFuse)
};
