#pragma once

#include "KroShare/uItemClass.h"

using namespace kroshare;

// One time-stamped value with its limits: the element of every time series
// of the string history report. Not the model's ::TDataPointWithLimits (a
// list of its TDataPointWithLimit): this record never travels and shares no
// code with it. In memory only; one thread at a time.

namespace reports {

// Limits are -1000000 when there is none; SourceIndex is the string number
// of the source where set. Value2, WarnLow and WarnHigh are carried, never
// filled.
#define TDataPointWithLimits_FIELDS(F) \
    F(Integer, DataPointWithLimitsID)  \
    F(Double, Value)                   \
    F(Double, LowLimit)                \
    F(Double, HighLimit)               \
    F(Integer, SourceIndex)            \
    F(DateTime, Time)                  \
    F(Double, Value2)                  \
    F(Double, WarnLow)                 \
    F(Double, WarnHigh)

class TDataPointWithLimits : public TItem {
    KRO_ITEM(TDataPointWithLimits, TItem, TDataPointWithLimits_FIELDS)
};
KRO_ITEM_RULES(TDataPointWithLimits, TDataPointWithLimits_FIELDS)

struct TDataPointWithLimits_Rules : TDataPointWithLimits_RulesBase {
    static std::string GetDisplayName(const TDataPointWithLimits &) { return "DataPointWithLimits"; }
};

class TDataPointWithLimitses : public TItems {
    KRO_ITEMS(TDataPointWithLimitses, TDataPointWithLimits)
};

} // namespace reports
