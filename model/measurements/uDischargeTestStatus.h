#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// The progress of a running discharge test; ElapsedTime is a span in days.
// Transferred only.

#define TDischargeTestStatus_FIELDS(F)      \
    F(Integer, DischargeTestStatusID)       \
    F(DateTime, StartTime)                  \
    F(DateTime, ElapsedTime)                \
    F(DateTime, EndTime)                    \
    F(Integer, Status)

namespace model {

class TDischargeTestStatus : public TItem {
    KRO_ITEM(TDischargeTestStatus, TItem, TDischargeTestStatus_FIELDS)
};
KRO_ITEM_RULES(TDischargeTestStatus, TDischargeTestStatus_FIELDS)

class TDischargeTestStatuses : public TItems {
    KRO_ITEMS(TDischargeTestStatuses, TDischargeTestStatus)
};

} // namespace model
