#include "client/reporting/uReportViewRegistry.h"

#include "client/reporting/uBrenlowView.h"
#include "client/reporting/uFalwickView_new.h"
#include "client/reporting/uGradwynView.h"
#include "client/reporting/uOrrindaleView.h"
#include "client/reporting/uQuessaryView.h"
#include "client/reporting/uReportSiteTestSummaryView_new.h"
#include "client/reporting/uSellomarView.h"
#include "client/reporting/uSiteAlarmHistoryReportView.h"
#include "client/reporting/uTembrookView.h"
#include "client/reporting/uYarrowinView.h"
#include "model/jobs/uReportItem.h"

#include <map>

using namespace model;

namespace {

std::map<int, TReportViewFactory> &Factories()
{
    static std::map<int, TReportViewFactory> factories;
    return factories;
}

template <class TView> TReportViewFactory Make()
{
    return [](QWidget *parent) -> std::unique_ptr<TReportForm> { return std::make_unique<TView>(parent); };
}

} // namespace

TReportViewFactory RegisterReportView(int reportType, TReportViewFactory factory)
{
    TReportViewFactory &slot = Factories()[reportType];
    return std::exchange(slot, std::move(factory));
}

TReportViewFactory ReportViewFactory(int reportType)
{
    const auto found = Factories().find(reportType);
    return found == Factories().end() ? TReportViewFactory() : found->second;
}

void registerReportViewClasses()
{
    RegisterReportView(rtFalwick, Make<TFalwickView>());
    RegisterReportView(rtTembrook, Make<TTembrookView>());
    RegisterReportView(rtOrrindale, Make<TOrrindaleView>());
    RegisterReportView(rtGradwyn, Make<TGradwynView>());
    RegisterReportView(rtYarrowin, Make<TYarrowinView>());
    RegisterReportView(rtBrenlow, Make<TBrenlowView>());
    RegisterReportView(rtVarnholt, Make<TReportSiteTestSummaryView>());
    RegisterReportView(rtQuessary, Make<TQuessaryView>());
    RegisterReportView(rtPellinor, Make<TSiteAlarmHistoryReportView>());
    RegisterReportView(rtSiteLog, Make<TSellomarView>());
}
