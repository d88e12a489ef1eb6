#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// One row of the optional list "string_state_thresholds_v2" of an R3302
// limits document: string-state thresholds with hysteresis.

#define TR3302StringStateThresholdV2_FIELDS(F) \
    F(Integer, R3302StringStateThresholdV2ID)  \
    F(Double, ChargeHysteresis)                \
    F(Double, ChargeThreshold)                 \
    F(Double, DischargeHysteresis)             \
    F(Double, DischargeThreshold)              \
    F(Double, FloatHysteresis)                 \
    F(Double, FloatThreshold)                  \
    F(Integer, SHID)

namespace model {

class TR3302StringStateThresholdV2 : public TItem {
    KRO_ITEM(TR3302StringStateThresholdV2, TItem, TR3302StringStateThresholdV2_FIELDS)
};
KRO_ITEM_RULES(TR3302StringStateThresholdV2, TR3302StringStateThresholdV2_FIELDS)

class TR3302StringStateThresholdV2s : public TItems {
    KRO_ITEMS(TR3302StringStateThresholdV2s, TR3302StringStateThresholdV2)
};

} // namespace model
