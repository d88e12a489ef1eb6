#include "model/jobs/uReportItem.h"

KRO_ITEM_IMPLEMENTATION(TReportItem, TReportItem_RulesBase, "ReportItem", "ReportItemID", 21, TReportItem_FIELDS)
