#include "uPersistedClasses.h"

#include "uConnectionInfo.h"
#include "uConnectionInfoComPort.h"
#include "uConnectionInfoSocket.h"
#include "uCvR3300.h"
#include "uDBVersion.h"
#include "uInternalLog.h"
#include "uvpEventItem.h"
#include "uvpResourceItem.h"
#include "uvpTaskItem.h"

const TItemClassList &PersistedClasses()
{
    static const TItemClassList classes = {
        &TConnectionInfoSocket::StaticClass(),
        &TConnectionInfo::StaticClass(),
        &TCvR3300::StaticClass(),
        &TvpEventItem::StaticClass(),
        &TvpResourceItem::StaticClass(),
        &TConnectionInfoComPort::StaticClass(),
        &TDBVersion::StaticClass(),
        &TInternalLog::StaticClass(),
        // A resource owns a list of tasks, and list members are stored as
        // records of their own: the task class needs a table too.
        &TvpTaskItem::StaticClass(),
    };
    return classes;
}
