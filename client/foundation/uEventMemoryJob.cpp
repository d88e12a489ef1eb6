#include "client/foundation/uEventMemoryJob.h"

#include "KroShare/uKroExceptions.h"
#include "protocol/uCvServerModule.h"

using namespace kroshare;
using namespace protocol;

TEventMemoryJob::TEventMemoryJob(void *owner) : TRPCJob(owner) {}

void TEventMemoryJob::Execute()
{
    if (!FDeviceInput || !FHeader || !Connection())
        throw EAssertionFailed("TEventMemoryJob: a device input, a header and a connection are needed");
    // One bracket: the trace hears of the samples once.
    FData.BeginUpdate();
    struct TEnd {
        TDeviceInputDataDetails &List;
        ~TEnd() { List.EndUpdate(); }
    } end{FData};
    TCvServerModule::GetDeviceInputRTData(*FDeviceInput, *FHeader, FData, *Connection());
}
