#include "client/shell/uInputStateJob.h"

#include "KroShare/uKroExceptions.h"
#include "protocol/uCvServerModule.h"

using namespace kroshare;
using namespace protocol;

void TInputStateJob::Execute()
{
    if (!Connection())
        throw EAssertionFailed("TInputStateJob: no connection");
    FData.Clear();
    TCvServerModule::GetInputsStatus(R3300ID(), FData, *Connection());
}
