#include "client/shell/uInputNameJob.h"

#include "KroShare/uKroExceptions.h"
#include "protocol/uCvServerModule.h"

using namespace kroshare;
using namespace protocol;

void TInputNameJob::Execute()
{
    if (!Connection())
        throw EAssertionFailed("TInputNameJob: no connection");
    FData.Clear();
    // The server reads only the monitor of the three arguments.
    TCvServerModule::GetInputConfigurations(R3300ID(), 0, 0, FData, *Connection());
}
