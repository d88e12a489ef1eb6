#pragma once

#include "KroShare/uItemClass.h"

using namespace kroshare;

// One discharge of the site as the single monoblock report lists it. In
// memory only; one thread at a time.

namespace reports {

// Duration is the span of the discharge in days; EndVoltage the selected
// block's voltage at its end, AvgEndVoltage the string's end voltage shared
// over its blocks, each -1000000 without a value.
#define TMBDischargeSummary_FIELDS(F) \
    F(Integer, MBDischargeSummaryID)  \
    F(DateTime, Time)                 \
    F(DateTime, Duration)             \
    F(Single, Ah)                     \
    F(Single, EndVoltage)             \
    F(Single, AvgEndVoltage)

class TMBDischargeSummary : public TItem {
    KRO_ITEM(TMBDischargeSummary, TItem, TMBDischargeSummary_FIELDS)
};
KRO_ITEM_RULES(TMBDischargeSummary, TMBDischargeSummary_FIELDS)

struct TMBDischargeSummary_Rules : TMBDischargeSummary_RulesBase {
    static std::string GetDisplayName(const TMBDischargeSummary &) { return "MBDischargeSummary"; }
};

class TMBDischargeSummaries : public TItems {
    KRO_ITEMS(TMBDischargeSummaries, TMBDischargeSummary)
};

// The string's end voltage per block: divided by last - first + 1, counted
// in 64 bits (the store answers INT_MAX and INT_MIN for a string without
// blocks); -1000000 when that count is not positive, the voltage as it is
// when it is no reading.
float StringAverageEndVoltage(float endStringVoltage, int firstBlock, int lastBlock);

} // namespace reports
