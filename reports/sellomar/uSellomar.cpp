/*
 * Refuses formats other than csv before gathering any data, then saves the report's lines.
 */
#include "reports/sellomar/uSellomar.h"

#include "reports/sellomar/uSiteLogReport.h"
#include "reports/uSaveReportLines.h"

namespace reports {

void TSellomar::Generate()
{
    RequireFormat({"csv"});
    SaveReportLines(SiteLogReportLines(*FEngine, *FReportItem), FOutputFileName);
}

} // namespace reports
