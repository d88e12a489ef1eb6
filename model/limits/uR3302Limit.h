#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// One row of the lists "limits" and "ohmic_limits" of an R3302 limits
// document: the band of one element (SHID) and R3302 measurement type in one
// charge state, 5 meaning all four; Version is the document's.

#define TR3302Limit_FIELDS(F)     \
    F(Integer, R3302LimitID)      \
    F(Double, CriticalHigh)       \
    F(Double, CriticalLow)        \
    F(Integer, MeasurementTypeId) \
    F(Integer, SHID)              \
    F(Integer, StringState)       \
    F(Double, WarningHigh)        \
    F(Double, WarningLow)         \
    F(Integer, Version)

namespace model {

class TR3302Limit : public TItem {
    KRO_ITEM(TR3302Limit, TItem, TR3302Limit_FIELDS)
};
KRO_ITEM_RULES(TR3302Limit, TR3302Limit_FIELDS)

class TR3302Limits : public TItems {
    KRO_ITEMS(TR3302Limits, TR3302Limit)
};

} // namespace model
