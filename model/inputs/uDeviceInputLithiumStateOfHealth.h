#pragma once

#include "model/inputs/uDeviceInput.h"

// The state of health of a lithium string.

#define TDeviceInputLithiumStateOfHealth_FIELDS(F)

class TDeviceInputLithiumStateOfHealth : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumStateOfHealth, TDeviceInput, TDeviceInputLithiumStateOfHealth_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumStateOfHealth, TDeviceInputLithiumStateOfHealth_FIELDS)

class TDeviceInputLithiumStateOfHealths : public TItems {
    KRO_ITEMS(TDeviceInputLithiumStateOfHealths, TDeviceInputLithiumStateOfHealth)
};
