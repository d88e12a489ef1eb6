#include "KroShare/uKroFrameworkClasses.h"

#include "KroShare/uDBVersion.h"
#include "KroShare/uFileInformation.h"
#include "KroShare/uIntegerItem.h"
#include "KroShare/uIntegerValuePair.h"
#include "KroShare/uInternalLog.h"
#include "KroShare/uTimestampValue.h"
#include "KroShare/uvpEventItem.h"
#include "KroShare/uvpResourceItem.h"
#include "KroShare/uvpTaskItem.h"

namespace kroshare {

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

} // namespace kroshare
