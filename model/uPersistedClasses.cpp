#include "uPersistedClasses.h"

#include "uConnectionInfo.h"
#include "uConnectionInfoComPort.h"
#include "uConnectionInfoSocket.h"
#include "uCvR3300.h"
#include "uDBVersion.h"
#include "uFailureType.h"
#include "uInternalLog.h"
#include "uLastMemoryUpload.h"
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
        &TPersistentAction::StaticClass(),
        &TLastMemoryUpload::StaticClass(),
        &TConnectionInfoSocket::StaticClass(),
        &TConnectionInfo::StaticClass(),
        &TCvR3300::StaticClass(),
        &TvpEventItem::StaticClass(),
        &TvpResourceItem::StaticClass(),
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
