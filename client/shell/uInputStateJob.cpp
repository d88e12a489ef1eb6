#include "client/shell/uInputStateJob.h"

#include "KroShare/uKroExceptions.h"
#include "protocol/uCvServerModule.h"

void TInputStateJob::Execute()
{
    if (!Connection())
        throw EAssertionFailed("TInputStateJob: no connection");
    FData.Clear();
    TCvServerModule::GetInputsStatus(R3300ID(), FData, *Connection());
}
