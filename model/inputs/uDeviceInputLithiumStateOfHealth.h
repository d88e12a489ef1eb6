#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The state of health of a lithium string.

#define TDeviceInputLithiumStateOfHealth_FIELDS(F)

namespace model {

class TDeviceInputLithiumStateOfHealth : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumStateOfHealth, TDeviceInput, TDeviceInputLithiumStateOfHealth_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumStateOfHealth, TDeviceInputLithiumStateOfHealth_FIELDS)

class TDeviceInputLithiumStateOfHealths : public TItems {
    KRO_ITEMS(TDeviceInputLithiumStateOfHealths, TDeviceInputLithiumStateOfHealth)
};

} // namespace model
