#include "uPersistedClasses.h"

#include "uBatteryType.h"
#include "uConnectionInfo.h"
#include "uConnectionInfoComPort.h"
#include "uConnectionInfoSocket.h"
#include "uCvR3300.h"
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
#include "uServerActivity.h"
#include "uSiteCommStats.h"
#include "uSiteInfo.h"
#include "uSiteLog.h"
#include "uSystemConfiguration.h"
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
        &TvpEventItem::StaticClass(),
        &TvpResourceItem::StaticClass(),
        &TBatteryType::StaticClass(),
        &TSystemConfiguration::StaticClass(),
        &TSiteCommStats::StaticClass(),
        &TConnectionInfoComPort::StaticClass(),
        &TServerActivity::StaticClass(),
        &TDBVersion::StaticClass(),
        &TSiteLog::StaticClass(),
        &TFailureType::StaticClass(),
        &TInternalLog::StaticClass(),
        // A resource owns a list of tasks, and list members are stored as
        // records of their own: the task class needs a table too.
        &TvpTaskItem::StaticClass(),
    };
    return classes;
}
