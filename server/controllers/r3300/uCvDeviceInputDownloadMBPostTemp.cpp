#include "server/controllers/r3300/uCvDeviceInputDownloadMBPostTemp.h"

#include "model/inputs/uDeviceInputMBPostTemp.h"
#include "model/measurements/uDeviceInputDataHeader.h"

namespace server {

const TCvMemoryDownloadClass &TCvDeviceInputDownloadMBPostTemp::Class()
{
    static const TCvMemoryDownloadClass readerClass{"TCvDeviceInputDownloadMBPostTemp",
                                                    &TDeviceInputMBPostTemp::StaticClass(),
                                                    &MakeMemoryDownloadReader<TCvDeviceInputDownloadMBPostTemp>};
    return readerClass;
}

void TCvDeviceInputDownloadMBPostTemp::AddLimitsToDeviceInput()
{
    TDeviceInput &input = DeviceInput();
    TMBConfig config;
    TR3300Procedures::GetMBConfigurationEx(Services(), input.GetR3300ID(), MBIndex(), config);
    input.SetFloatLimitHigh(config.PostTempMax);
    input.SetFloatLimitLow(config.PostTempMin);
}

void TCvDeviceInputDownloadMBPostTemp::AddLimitsToDetailHeader(TDeviceInputDataHeader &header)
{
    const TDeviceInput &input = DeviceInput();
    header.SetHighLimit(input.GetFloatLimitHigh());
    header.SetLowLimit(input.GetFloatLimitLow());
}

} // namespace server
