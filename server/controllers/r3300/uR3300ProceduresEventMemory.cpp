#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "server/controllers/r3300/uCvDeviceInputMemoryDownload.h"
#include "server/controllers/r3300/uCvR3300ConnectionMgr.h"
#include "server/controllers/r3300/uR3300Procedures.h"

#include <string>

namespace server {

void TR3300Procedures::GetEventMemory(const TServerServices &services, const TDeviceInput &deviceInput,
                                      const TDeviceInputDataHeader &header, TDeviceInputDataDetails &details)
{
    const int r3300Id = deviceInput.GetR3300ID();
    const std::string mode = header.GetMode();
    TMemoryTypes memoryType;
    if (mode == HeaderModeChargeLogging || mode == HeaderModeChargeFull)
        memoryType = MT_Recharge;
    else if (mode == HeaderModeCapacityLogging || mode == HeaderModeCapacityFull)
        memoryType = MT_Capacity;
    else
        throw ER3300Procedures("Unknown DataHeader mode for R3300ID " + std::to_string(r3300Id) + ".");
    const TCvMemoryDownloadClass *readerClass = TCvDeviceInputMemoryDownload::GetClass(deviceInput.ItemClass());
    if (readerClass == nullptr)
        throw ER3300Procedures("Download Class cannot be located for " + deviceInput.ClassName());

    // The reader may write limits into its input; the caller's stays as it is.
    const std::unique_ptr<TItem> input = deviceInput.ItemClass()->Create();
    input->Assign(deviceInput);
    input->EndUpdate();

    const TCvR3300ConnectionLease connection(services.R3300Pool(), r3300Id);
    const std::unique_ptr<TCvDeviceInputMemoryDownload> reader =
        readerClass->Create(services, *connection, ModbusAddr(services, r3300Id));
    reader->SetDeviceInput(static_cast<TDeviceInput &>(*input));
    reader->GetSingleEventMemory(memoryType, details,
                                 {.TrigID = header.GetDeviceInputDataHeaderID(), .Pos = -1, .Start = header.GetStartDate()});
}

} // namespace server
