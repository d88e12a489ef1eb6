#include "client/shell/uAlarmStatusJob.h"

#include "KroShare/uKroExceptions.h"
#include "protocol/uCvServerModule.h"

using namespace kroshare;
using namespace protocol;

void TAlarmStatusJob::Execute()
{
    if (!Connection())
        throw EAssertionFailed("TAlarmStatusJob: no connection");
    FData.Clear();
    TCvServerModule::GetR3kAlarmDetails(R3300ID(), FData, *Connection());
}
