#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// The statistics of one monoblock input over a report period (or of a whole
// string, summing its monoblock points up), as the string history report
// keeps them. InputNum is the monoblock number, ReferenceID the string
// number; Min and Max are -1000000 when the period has none. Never stored.

#define TSummaryDataPoint_FIELDS(F) \
    F(Integer, SummaryDataPointID)  \
    F(Integer, InputNum)            \
    F(Integer, ReferenceID)         \
    F(Single, Avg)                  \
    F(Single, Min)                  \
    F(Single, Max)                  \
    F(Single, HighLimit)            \
    F(Single, LowLimit)             \
    F(Single, Last)                 \
    F(Boolean, Alarm)

namespace model {

class TSummaryDataPoint : public TItem {
    KRO_ITEM(TSummaryDataPoint, TItem, TSummaryDataPoint_FIELDS)
};
KRO_ITEM_RULES(TSummaryDataPoint, TSummaryDataPoint_FIELDS)

class TSummaryDataPoints : public TItems {
    KRO_ITEMS(TSummaryDataPoints, TSummaryDataPoint)
};

} // namespace model
