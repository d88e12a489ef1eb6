#include "uModelClasses.h"

#include "uAccessLevel.h"
#include "uConnectionInfo.h"
#include "uConnectionInfoComPort.h"
#include "uConnectionInfoSocket.h"
#include "uCvR3300.h"
#include "uCvUser.h"
#include "uExportControl.h"
#include "uExportJob.h"
#include "uExportRequest.h"
#include "uExportRequestDetail.h"
#include "uImportHistory.h"
#include "uImportJob.h"
#include "uReportItem.h"
#include "uReportUsage.h"
#include "uUserPassword.h"
#include "uVeltoAction.h"
#include "uVeltoActionSetting.h"
#include "uVeltoLogItem.h"

void RegisterModelClasses()
{
    TCvR3300s::Register();
    TConnectionInfoes::Register();
    TConnectionInfoSockets::Register();
    TConnectionInfoComPorts::Register();
    TVeltoLogItems::Register();
    TReportItems::Register();
    TReportUsages::Register();
    TImportJobs::Register();
    TImportHistories::Register();
    TExportJobs::Register();
    TExportRequests::Register();
    TExportRequestDetails::Register();
    TExportControls::Register();
    TCvUsers::Register();
    TAccessLevels::Register();
    TUserPasswords::Register();
    TVeltoActions::Register();
    TVeltoActionSettings::Register();
}
