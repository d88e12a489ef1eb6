#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// One row of the list "string_state_thresholds" of an R3302 limits
// document: the thresholds by which the controller tells a string's charge
// states apart. They become the string-current input's ChargeThreshold and
// DischargeThreshold and the string-voltage input's FloatVoltage.

#define TR3302StringStateThreshold_FIELDS(F) \
    F(Integer, R3302StringStateThresholdID)  \
    F(Integer, SHID)                         \
    F(Double, ChargeCurrent)                 \
    F(Double, DischargeCurrent)              \
    F(Double, FloatVoltage)                  \
    F(Integer, Version)

namespace model {

class TR3302StringStateThreshold : public TItem {
    KRO_ITEM(TR3302StringStateThreshold, TItem, TR3302StringStateThreshold_FIELDS)
};
KRO_ITEM_RULES(TR3302StringStateThreshold, TR3302StringStateThreshold_FIELDS)

class TR3302StringStateThresholds : public TItems {
    KRO_ITEMS(TR3302StringStateThresholds, TR3302StringStateThreshold)
};

} // namespace model
