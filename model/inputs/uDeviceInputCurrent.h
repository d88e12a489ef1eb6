#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The current of a battery string.
// Own columns: the string counts as discharging below DischargeThreshold
// (-1000000 when not set) and as charging above ChargeThreshold; amperes.

#define TDeviceInputCurrent_FIELDS(F) \
    F(Double, DischargeThreshold)     \
    F(Double, ChargeThreshold)

namespace model {

class TDeviceInputCurrent : public TDeviceInput {
    KRO_ITEM(TDeviceInputCurrent, TDeviceInput, TDeviceInputCurrent_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputCurrent, TDeviceInputCurrent_FIELDS)

class TDeviceInputCurrents : public TItems {
    KRO_ITEMS(TDeviceInputCurrents, TDeviceInputCurrent)
};

} // namespace model
