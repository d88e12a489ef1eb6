#include "model/jobs/uReportUsage.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TReportUsage, TReportUsage_RulesBase, "ReportUsage", "ReportUsageID", 21,
                        TReportUsage_FIELDS)

} // namespace model
