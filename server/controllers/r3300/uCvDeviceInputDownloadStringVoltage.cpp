#include "server/controllers/r3300/uCvDeviceInputDownloadStringVoltage.h"

#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDischargeSummaryHeader.h"

namespace server {

const TCvMemoryDownloadClass &TCvDeviceInputDownloadStringVoltage::Class()
{
    static const TCvMemoryDownloadClass readerClass{"TCvDeviceInputDownloadStringVoltage",
                                                    &TDeviceInputStringVoltage::StaticClass(),
                                                    &MakeMemoryDownloadReader<TCvDeviceInputDownloadStringVoltage>};
    return readerClass;
}

void TCvDeviceInputDownloadStringVoltage::AddLimitsToDeviceInput()
{
    TDeviceInput &input = DeviceInput();
    input.SetFloatLimitHigh(StringVoltageLimits().High);
    input.SetFloatLimitLow(StringVoltageLimits().FloatMin);
}

void TCvDeviceInputDownloadStringVoltage::AddLimitsToDetailHeader(TDeviceInputDataHeader &header)
{
    TR3300StrVLimit limits;
    TR3300Procedures::GetStringVoltageLimits(Services(), DeviceInput().GetR3300ID(), StringIndex(), limits);
    header.SetHighLimit(limits.High);
    header.SetLowLimit(limits.Low);
    header.SetLimit1(limits.MBVariation);
    header.SetTestLimit(TestLimitR3300StringVoltage);
}

TDeviceInputDataHeader &TCvDeviceInputDownloadStringVoltage::CreateDeviceInputDataHeader(
    TMemoryTypes memoryType, TDeviceInputDataHeaders &headers)
{
    if (memoryType == MT_Capacity)
        return *headers.Add(&TDischargeSummaryHeader::StaticClass());
    return TCvDeviceInputMemoryDownload::CreateDeviceInputDataHeader(memoryType, headers);
}

} // namespace server
