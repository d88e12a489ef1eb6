#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The state of charge of a lithium battery system.
// Not a stored class: saved through the tables of TDeviceInput, it loads
// back as a TDeviceInput.

#define TDeviceInputLithiumSystemStateOfCharge_FIELDS(F)

namespace model {

class TDeviceInputLithiumSystemStateOfCharge : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumSystemStateOfCharge, TDeviceInput, TDeviceInputLithiumSystemStateOfCharge_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumSystemStateOfCharge, TDeviceInputLithiumSystemStateOfCharge_FIELDS)

class TDeviceInputLithiumSystemStateOfCharges : public TItems {
    KRO_ITEMS(TDeviceInputLithiumSystemStateOfCharges, TDeviceInputLithiumSystemStateOfCharge)
};

} // namespace model
