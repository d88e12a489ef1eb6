#include "server/controllers/r3300/uCvDeviceInputDownloadCurrent.h"

#include "model/inputs/uDeviceInputCurrent.h"
#include "model/measurements/uDeviceInputDataHeader.h"

namespace server {

const TCvMemoryDownloadClass &TCvDeviceInputDownloadCurrent::Class()
{
    static const TCvMemoryDownloadClass readerClass{"TCvDeviceInputDownloadCurrent",
                                                    &TDeviceInputCurrent::StaticClass(),
                                                    &MakeMemoryDownloadReader<TCvDeviceInputDownloadCurrent>};
    return readerClass;
}

void TCvDeviceInputDownloadCurrent::AddLimitsToDeviceInput()
{
    // SetDeviceInput admits inputs of the reader's class only.
    auto &input = static_cast<TDeviceInputCurrent &>(DeviceInput());
    TR3300StrILimit limits;
    TR3300Procedures::GetStringCurrentLimits(Services(), input.GetR3300ID(), StringIndex(), limits);
    input.SetFloatLimitHigh(limits.Float);
    input.SetFloatLimitLow(limits.DischargeThreshold);
    input.SetDischargeThreshold(limits.DischargeThreshold);
}

void TCvDeviceInputDownloadCurrent::AddLimitsToDetailHeader(TDeviceInputDataHeader &header)
{
    TR3300StrILimit limits;
    TR3300Procedures::GetStringCurrentLimits(Services(), DeviceInput().GetR3300ID(), StringIndex(), limits);
    header.SetHighLimit(limits.Charge);
    header.SetLowLimit(limits.Discharge);
}

} // namespace server
