/*
 * Instantiates the item implementation macro for report list entries; their rules are an alias of
 * the base rules.
 */
#include "client/foundation/uReportInfo.h"

KRO_ITEM_IMPLEMENTATION(TReportInfo, TReportInfo_Rules, "ReportInfo", "ReportInfoID", 1, TReportInfo_FIELDS)
