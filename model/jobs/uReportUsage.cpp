#include "model/jobs/uReportUsage.h"

KRO_ITEM_IMPLEMENTATION(TReportUsage, TReportUsage_RulesBase, "ReportUsage", "ReportUsageID", 21,
                        TReportUsage_FIELDS)
