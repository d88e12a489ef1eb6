#include "uKroFrameworkClasses.h"

#include "uDBVersion.h"
#include "uFileInformation.h"
#include "uIntegerItem.h"
#include "uIntegerValuePair.h"
#include "uInternalLog.h"
#include "uTimestampValue.h"
#include "uvpEventItem.h"
#include "uvpResourceItem.h"
#include "uvpTaskItem.h"

void RegisterFrameworkClasses()
{
    TIntegerValuePairs::Register();
    TIntegerItems::Register();
    TTimestampValues::Register();
    TFileInformations::Register();
    TInternalLogs::Register();
    TvpEventItems::Register();
    TvpTaskItems::Register();
    TvpResourceItems::Register();
    TDBVersions::Register();
}
