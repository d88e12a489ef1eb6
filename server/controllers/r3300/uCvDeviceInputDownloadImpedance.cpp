#include "server/controllers/r3300/uCvDeviceInputDownloadImpedance.h"

#include "model/inputs/uDeviceInputImpedance.h"
#include "model/measurements/uDeviceInputDataHeader.h"

namespace server {

namespace {

constexpr float NoLimit = -1000000;

} // namespace

const TCvMemoryDownloadClass &TCvDeviceInputDownloadImpedance::Class()
{
    static const TCvMemoryDownloadClass readerClass{"TCvDeviceInputDownloadImpedance",
                                                    &TDeviceInputImpedance::StaticClass(),
                                                    &MakeMemoryDownloadReader<TCvDeviceInputDownloadImpedance>};
    return readerClass;
}

void TCvDeviceInputDownloadImpedance::SetImpLimitsTable(const TIntegerItems &table)
{
    FImpLimitsTable.Assign(table);
}

void TCvDeviceInputDownloadImpedance::AddLimitsToDeviceInput()
{
    // SetDeviceInput admits inputs of the reader's class only.
    auto &input = static_cast<TDeviceInputImpedance &>(DeviceInput());
    input.SetFloatLimitHigh(NoLimit);
    input.SetFloatLimitLow(NoLimit);
    if (FImpLimitsTable.IsEmpty())
        return;
    TMBConfig config;
    TR3300Procedures::GetMBConfigurationEx(Services(), input.GetR3300ID(), MBIndex(), config);
    input.SetBaseline(config.Zbase);
    const TIntegerItem *percent = GetLimit(FImpLimitsTable, config.ZLimit);
    input.SetLimitPercent(percent != nullptr ? percent->GetValue() : static_cast<int>(NoLimit));
    TR3300InputLimit limits;
    CalcImpLimitValues(FImpLimitsTable, config, limits);
    input.SetFloatLimitHigh(limits.High);
    input.SetFloatLimitLow(limits.Low);
}

void TCvDeviceInputDownloadImpedance::AddLimitsToDetailHeader(TDeviceInputDataHeader &header)
{
    header.SetHighLimit(NoLimit);
    header.SetLowLimit(NoLimit);
    header.SetTestLimit(NoLimit);
}

} // namespace server
