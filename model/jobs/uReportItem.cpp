#include "model/jobs/uReportItem.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TReportItem, TReportItem_RulesBase, "ReportItem", "ReportItemID", 21, TReportItem_FIELDS)

} // namespace model
