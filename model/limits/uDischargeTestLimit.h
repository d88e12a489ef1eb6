#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// The limits of a discharge test, each with the switch that makes it apply.

#define TDischargeTestLimit_FIELDS(F)   \
    F(Integer, DischargeTestLimitID)    \
    F(Integer, MaxTestDuration)         \
    F(Double, MinStringVolt)            \
    F(Double, MinMonoblockVolt)         \
    F(Boolean, MaxTestDurationEnabled)  \
    F(Boolean, MinStringVoltEnabled)    \
    F(Boolean, MinMonoblockVoltEnabled) \
    F(Boolean, TestEnabled)             \
    F(Double, CurrentLimit)             \
    F(Boolean, CurrentLimitEnabled)

namespace model {

class TDischargeTestLimit : public TItem {
    KRO_ITEM(TDischargeTestLimit, TItem, TDischargeTestLimit_FIELDS)
};
KRO_ITEM_RULES(TDischargeTestLimit, TDischargeTestLimit_FIELDS)

class TDischargeTestLimits : public TItems {
    KRO_ITEMS(TDischargeTestLimits, TDischargeTestLimit)
};

} // namespace model
