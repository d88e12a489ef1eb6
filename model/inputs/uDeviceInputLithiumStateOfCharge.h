#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The state of charge of a lithium string.

#define TDeviceInputLithiumStateOfCharge_FIELDS(F)

namespace model {

class TDeviceInputLithiumStateOfCharge : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumStateOfCharge, TDeviceInput, TDeviceInputLithiumStateOfCharge_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumStateOfCharge, TDeviceInputLithiumStateOfCharge_FIELDS)

class TDeviceInputLithiumStateOfCharges : public TItems {
    KRO_ITEMS(TDeviceInputLithiumStateOfCharges, TDeviceInputLithiumStateOfCharge)
};

} // namespace model
