#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The current of a lithium battery system.
// Not a stored class: saved through the tables of TDeviceInput, it loads
// back as a TDeviceInput.

#define TDeviceInputLithiumSystemCurrent_FIELDS(F)

namespace model {

class TDeviceInputLithiumSystemCurrent : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumSystemCurrent, TDeviceInput, TDeviceInputLithiumSystemCurrent_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumSystemCurrent, TDeviceInputLithiumSystemCurrent_FIELDS)

class TDeviceInputLithiumSystemCurrents : public TItems {
    KRO_ITEMS(TDeviceInputLithiumSystemCurrents, TDeviceInputLithiumSystemCurrent)
};

} // namespace model
