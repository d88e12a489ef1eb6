#include "server/controllers/r3300/uCvDeviceInputDownloadAmbientTemp.h"

#include "model/inputs/uDeviceInputAmbientTemperature.h"
#include "model/measurements/uDeviceInputDataHeader.h"

namespace server {

const TCvMemoryDownloadClass &TCvDeviceInputDownloadAmbientTemp::Class()
{
    static const TCvMemoryDownloadClass readerClass{"TCvDeviceInputDownloadAmbientTemp",
                                                    &TDeviceInputAmbientTemperature::StaticClass(),
                                                    &MakeMemoryDownloadReader<TCvDeviceInputDownloadAmbientTemp>};
    return readerClass;
}

void TCvDeviceInputDownloadAmbientTemp::AddLimitsToDeviceInput()
{
    TDeviceInput &input = DeviceInput();
    TR3300InputLimit limits;
    TR3300Procedures::GetStringTempLimits(Services(), input.GetR3300ID(), StringIndex(), limits);
    input.SetFloatLimitHigh(limits.High);
    input.SetFloatLimitLow(limits.Low);
}

void TCvDeviceInputDownloadAmbientTemp::AddLimitsToDetailHeader(TDeviceInputDataHeader &header)
{
    TR3300InputLimit limits;
    TR3300Procedures::GetStringTempLimits(Services(), DeviceInput().GetR3300ID(), StringIndex(), limits);
    header.SetLowLimit(limits.Low);
    header.SetHighLimit(limits.High);
}

} // namespace server
