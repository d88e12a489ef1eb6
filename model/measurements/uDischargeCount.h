#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// How many discharges a controller has seen. Transferred only.

#define TDischargeCount_FIELDS(F)   \
    F(Integer, DischargeCountID)    \
    F(Integer, R3300ID)             \
    F(DateTime, LastUpdated)        \
    F(Integer, Count)

namespace model {

class TDischargeCount : public TItem {
    KRO_ITEM(TDischargeCount, TItem, TDischargeCount_FIELDS)
};
KRO_ITEM_RULES(TDischargeCount, TDischargeCount_FIELDS)

class TDischargeCounts : public TItems {
    KRO_ITEMS(TDischargeCounts, TDischargeCount)
};

} // namespace model
