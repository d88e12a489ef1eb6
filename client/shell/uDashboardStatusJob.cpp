#include "client/shell/uDashboardStatusJob.h"

#include "KroShare/uKroExceptions.h"
#include "protocol/uCvServerModule.h"

void TDashboardStatusJob::Execute()
{
    if (!Connection())
        throw EAssertionFailed("TDashboardStatusJob: no connection");
    TCvServerModule::GetStatusCache(FLastUpdate, FSiteStatuses, *Connection());
}
