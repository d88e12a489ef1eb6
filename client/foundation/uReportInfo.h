#pragma once

#include "KroShare/uItemClass.h"

// One entry of the client's report list: a report file in the local
// reports folder (key -1, -2, ...) or a report item this client asked for
// (key = ReportItemID). State is a TReportItemState, ReportType a
// TReportType or 11 when the type is unknown.

#define TReportInfo_FIELDS(F)   \
    F(Integer, ReportInfoID)    \
    F(DateTime, Date)           \
    F(String<250>, Description) \
    F(Integer, State)           \
    F(String<250>, Filename)    \
    F(Integer, ReportType)

using namespace kroshare;

class TReportInfo : public TItem {
    KRO_ITEM(TReportInfo, TItem, TReportInfo_FIELDS)
};
KRO_ITEM_RULES(TReportInfo, TReportInfo_FIELDS)

// The entries have no rules of their own.
using TReportInfo_Rules = TReportInfo_RulesBase;

class TReportInfoes : public TItems {
    KRO_ITEMS(TReportInfoes, TReportInfo)
};
