#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The ohmic value of a monoblock.
// Own columns: the ohmic Baseline and alarm Limit in micro-ohms, and
// LimitPercent, the permitted rise over the baseline in whole per cent; each
// -1000000 when not set.

#define TDeviceInputImpedance_FIELDS(F) \
    F(Single, Baseline)                 \
    F(Integer, LimitPercent)            \
    F(Single, Limit)

namespace model {

class TDeviceInputImpedance : public TDeviceInput {
    KRO_ITEM(TDeviceInputImpedance, TDeviceInput, TDeviceInputImpedance_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputImpedance, TDeviceInputImpedance_FIELDS)

class TDeviceInputImpedances : public TItems {
    KRO_ITEMS(TDeviceInputImpedances, TDeviceInputImpedance)
};

} // namespace model
