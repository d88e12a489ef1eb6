#include "reportserver/uReportLauncherThreadInfo.h"

#include "KroShare/uKroFrameworkClasses.h"
#include "model/uModelClasses.h"
#include "server/uServerClasses.h"

namespace reportserver {

KRO_ITEM_IMPLEMENTATION(TReportLauncherThreadInfo, TReportLauncherThreadInfo_Rules, "ReportLauncherThreadInfo",
                        "ReportLauncherThreadInfoID", 1, TReportLauncherThreadInfo_FIELDS)

void RegisterReportServerClasses()
{
    RegisterFrameworkClasses();
    RegisterModelClasses();
    RegisterServerClasses();
    TReportLauncherThreadInfoes::Register();
}

void UnRegisterReportServerClasses()
{
    TReportLauncherThreadInfoes::UnRegister();
}

} // namespace reportserver
