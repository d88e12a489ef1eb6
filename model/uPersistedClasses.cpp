#include "uPersistedClasses.h"

#include "uAccessLevel.h"
#include "uConnectionInfo.h"
#include "uConnectionInfoComPort.h"
#include "uConnectionInfoSocket.h"
#include "uCvR3300.h"
#include "uCvUser.h"
#include "uDBVersion.h"
#include "uExportJob.h"
#include "uExportRequest.h"
#include "uExportRequestDetail.h"
#include "uImportHistory.h"
#include "uImportJob.h"
#include "uInternalLog.h"
#include "uReportItem.h"
#include "uReportUsage.h"
#include "uUserPassword.h"
#include "uVeltoAction.h"
#include "uVeltoActionSetting.h"
#include "uvpEventItem.h"
#include "uvpResourceItem.h"
#include "uvpTaskItem.h"

const TItemClassList &PersistedClasses()
{
    static const TItemClassList classes = {
        &TConnectionInfoSocket::StaticClass(),
        &TConnectionInfo::StaticClass(),
        &TCvR3300::StaticClass(),
        &TCvUser::StaticClass(),
        &TvpEventItem::StaticClass(),
        &TvpResourceItem::StaticClass(),
        &TReportItem::StaticClass(),
        &TAccessLevel::StaticClass(),
        &TVeltoAction::StaticClass(),
        &TVeltoActionSetting::StaticClass(),
        &TUserPassword::StaticClass(),
        &TConnectionInfoComPort::StaticClass(),
        &TDBVersion::StaticClass(),
        &TExportJob::StaticClass(),
        &TImportJob::StaticClass(),
        &TImportHistory::StaticClass(),
        &TReportUsage::StaticClass(),
        &TExportRequest::StaticClass(),
        &TExportRequestDetail::StaticClass(),
        &TInternalLog::StaticClass(),
        // A resource owns a list of tasks, and list members are stored as
        // records of their own: the task class needs a table too.
        &TvpTaskItem::StaticClass(),
    };
    return classes;
}
