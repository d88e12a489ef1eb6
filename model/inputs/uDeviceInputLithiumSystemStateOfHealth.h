#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The state of health of a lithium battery system.
// Not a stored class: saved through the tables of TDeviceInput, it loads
// back as a TDeviceInput.

#define TDeviceInputLithiumSystemStateOfHealth_FIELDS(F)

namespace model {

class TDeviceInputLithiumSystemStateOfHealth : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumSystemStateOfHealth, TDeviceInput, TDeviceInputLithiumSystemStateOfHealth_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumSystemStateOfHealth, TDeviceInputLithiumSystemStateOfHealth_FIELDS)

class TDeviceInputLithiumSystemStateOfHealths : public TItems {
    KRO_ITEMS(TDeviceInputLithiumSystemStateOfHealths, TDeviceInputLithiumSystemStateOfHealth)
};

} // namespace model
