/*
 * Fetches the status-cache entries into the job's own list, throwing EAssertionFailed before the
 * call when the job has no connection.
 */
#include "client/shell/uDashboardStatusJob.h"

#include "KroShare/uKroExceptions.h"
#include "protocol/uCvServerModule.h"

using namespace kroshare;
using namespace protocol;

void TDashboardStatusJob::Execute()
{
    if (!Connection())
        throw EAssertionFailed("TDashboardStatusJob: no connection");
    TCvServerModule::GetStatusCache(FLastUpdate, FSiteStatuses, *Connection());
}
