#include "uPersistedClasses.h"

#include "uBatteryType.h"
#include "uAccessLevel.h"
#include "uConnectionInfo.h"
#include "uConnectionInfoComPort.h"
#include "uConnectionInfoSocket.h"
#include "uCvR3300.h"
#include "uCvUser.h"
#include "uDBVersion.h"
#include "uDischargeTest.h"
#include "uFailureType.h"
#include "uInternalLog.h"
#include "uLastMemoryUpload.h"
#include "uMonoblockAsset.h"
#include "uMonoblockAssetLocationJoin.h"
#include "uMonoblockLocation.h"
#include "uMonoblockLocationDeviceInputJoin.h"
#include "uMonoblockSpec.h"
#include "uMonoblockString.h"
#include "uMonoblockStringDeviceInputJoin.h"
#include "uMonoblockStringGroup.h"
#include "uMonoblockStringGroupDeviceInputJoin.h"
#include "uPersistentAction.h"
#include "uReadingStatusDailyLog.h"
#include "uReadingStatusPermanentLog.h"
#include "uServerActivity.h"
#include "uSiteCommStats.h"
#include "uSiteInfo.h"
#include "uSiteLog.h"
#include "uSystemConfiguration.h"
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
#include "uvpEventItem.h"
#include "uvpResourceItem.h"
#include "uvpTaskItem.h"

const TItemClassList &PersistedClasses()
{
    static const TItemClassList classes = {
        &TSiteInfo::StaticClass(),
        &TDischargeTest::StaticClass(),
        &TPersistentAction::StaticClass(),
        &TMonoblockStringGroupDeviceInputJoin::StaticClass(),
        &TMonoblockStringDeviceInputJoin::StaticClass(),
        &TMonoblockLocationDeviceInputJoin::StaticClass(),
        &TMonoblockAssetLocationJoin::StaticClass(),
        &TMonoblockSpec::StaticClass(),
        &TMonoblockLocation::StaticClass(),
        &TMonoblockStringGroup::StaticClass(),
        &TMonoblockString::StaticClass(),
        &TMonoblockAsset::StaticClass(),
        &TLastMemoryUpload::StaticClass(),
        &TConnectionInfoSocket::StaticClass(),
        &TConnectionInfo::StaticClass(),
        &TCvR3300::StaticClass(),
        &TCvUser::StaticClass(),
        &TvpEventItem::StaticClass(),
        &TvpResourceItem::StaticClass(),
        &TReportItem::StaticClass(),
        &TBatteryType::StaticClass(),
        &TSystemConfiguration::StaticClass(),
        &TAccessLevel::StaticClass(),
        &TVeltoAction::StaticClass(),
        &TVeltoActionSetting::StaticClass(),
        &TUserPassword::StaticClass(),
        &TSiteCommStats::StaticClass(),
        &TConnectionInfoComPort::StaticClass(),
        &TServerActivity::StaticClass(),
        &TDBVersion::StaticClass(),
        &TReadingStatusDailyLog::StaticClass(),
        &TReadingStatusPermanentLog::StaticClass(),
        &TExportJob::StaticClass(),
        &TImportJob::StaticClass(),
        &TImportHistory::StaticClass(),
        &TSiteLog::StaticClass(),
        &TFailureType::StaticClass(),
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
