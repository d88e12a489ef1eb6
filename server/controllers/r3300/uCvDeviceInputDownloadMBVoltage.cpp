#include "server/controllers/r3300/uCvDeviceInputDownloadMBVoltage.h"

#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/measurements/uDeviceInputDataHeader.h"

#include <string>

namespace server {

namespace {

// The float limit pair's mode of GetMonoblockLimits.
constexpr int FloatLimitMode = 2;
constexpr float NoLimit = TestLimitR3300MonoblockVoltage;

} // namespace

const TCvMemoryDownloadClass &TCvDeviceInputDownloadMBVoltage::Class()
{
    static const TCvMemoryDownloadClass readerClass{"TCvDeviceInputDownloadMBVoltage",
                                                    &TDeviceInputMonoblockVoltage::StaticClass(),
                                                    &MakeMemoryDownloadReader<TCvDeviceInputDownloadMBVoltage>};
    return readerClass;
}

void TCvDeviceInputDownloadMBVoltage::SetMBLimitTable(const TMBLimitsTable &table)
{
    FLimitsTable = table;
    FLimitsTableSet = true;
}

void TCvDeviceInputDownloadMBVoltage::AddLimitsToDeviceInput()
{
    TDeviceInput &input = DeviceInput();
    if (!FLimitsTableSet) {
        input.SetFloatLimitHigh(NoLimit);
        input.SetFloatLimitLow(NoLimit);
        return;
    }
    TR3300InputLimit limits;
    TR3300Procedures::GetMonoblockLimits(Services(), input.GetR3300ID(), MBIndex(), FloatLimitMode, FLimitsTable,
                                         limits);
    input.SetFloatLimitHigh(limits.High);
    input.SetFloatLimitLow(limits.Low);
    input.SetIdleLimitLow(StringVoltageLimits().MBMinIdleV);
}

void TCvDeviceInputDownloadMBVoltage::AddLimitsToDetailHeader(TDeviceInputDataHeader &header)
{
    const TDeviceInput &input = DeviceInput();
    header.SetHighLimit(NoLimit);
    header.SetLowLimit(NoLimit);
    header.SetTestLimit(TestLimitR3300MonoblockVoltage);
    const std::string mode = header.GetMode();
    if (mode == HeaderModeCharge) {
        header.SetHighLimit(input.GetChgLimitHigh());
        header.SetLowLimit(input.GetChgLimitLow());
    } else if (mode == HeaderModeDischarge) {
        header.SetHighLimit(input.GetDchgLimitHigh());
        header.SetLowLimit(input.GetDchgLimitLow());
    }
}

} // namespace server
