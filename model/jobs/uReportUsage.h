#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// How often and how long the report program of one report type has run;
// the report server keeps one row per type, keyed by the type number.
// FirstRun counts as unset while it lies before 1 January 1990. Duration is
// the total run time in seconds.

#define TReportUsage_FIELDS(F)      \
    F(Integer, ReportUsageID)       \
    F(Integer, ReportType)          \
    F(String<160>, ExeName)         \
    F(DateTime, FirstRun)           \
    F(DateTime, LastRun)            \
    F(Integer, Count)               \
    F(Integer, Duration)

namespace model {

class TReportUsage : public TItem {
    KRO_ITEM(TReportUsage, TItem, TReportUsage_FIELDS)
};
KRO_ITEM_RULES(TReportUsage, TReportUsage_FIELDS)

class TReportUsages : public TItems {
    KRO_ITEMS(TReportUsages, TReportUsage)
};

} // namespace model
