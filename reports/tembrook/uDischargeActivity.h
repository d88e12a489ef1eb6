#pragma once

#include "KroShare/uItemClass.h"

using namespace kroshare;

// One discharge of one string, as the string history report finds it in the
// discharge summaries of the period. In memory only; one thread at a time.

namespace reports {

// Duration is EndTime - StartTime, a span of days; Alarms the summary's
// blocks below their voltage limit plus those above their temperature limit.
#define TDischargeActivity_FIELDS(F) \
    F(Integer, DischargeActivityID)  \
    F(Integer, R3300ID)              \
    F(Integer, StringNumber)         \
    F(DateTime, StartTime)           \
    F(DateTime, EndTime)             \
    F(DateTime, Duration)            \
    F(Integer, Alarms)

class TDischargeActivity : public TItem {
    KRO_ITEM(TDischargeActivity, TItem, TDischargeActivity_FIELDS)
};
KRO_ITEM_RULES(TDischargeActivity, TDischargeActivity_FIELDS)

struct TDischargeActivity_Rules : TDischargeActivity_RulesBase {
    static std::string GetDisplayName(const TDischargeActivity &) { return "DischargeActivity"; }
};

class TDischargeActivities : public TItems {
    KRO_ITEMS(TDischargeActivities, TDischargeActivity)
};

} // namespace reports
