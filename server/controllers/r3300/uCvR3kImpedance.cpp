#include "server/controllers/r3300/uCvR3kImpedance.h"

#include "model/rules/uR3300MeasCodeConv.h"
#include "server/controllers/r3300/uR3300Addresses.h"

#include <array>

namespace server {

namespace {

constexpr int MaxMBNumber = 1280;
// Up to half a day after the epoch the controller has no measurement.
constexpr std::uint32_t NoMeasurementSeconds = 43200;
constexpr float TemperatureNoReading = -1000200;
// The controller counts from 2 January 1970, not the first.
constexpr double ImpedanceEpoch = 25570;
// Goes out as 0xFFFF as it stands, not less one.
constexpr int NoString = -1;

} // namespace

TCvR3kImpedance::TCvR3kImpedance(TCvModBConnection &connection, std::uint8_t modbusAddress)
    : TCvModBSequence(connection, modbusAddress, "TCvR3kImpedance")
{
}

void TCvR3kImpedance::DoExecute()
{
    if (ReadOrWrite() == mbRead)
        ReadImpedanceInfo();
    else
        ForceMeasurement();
}

void TCvR3kImpedance::ReadImpedanceInfo()
{
    if (FMBNum < 1 || FMBNum > MaxMBNumber)
        throw ECvModbSequence("Monoblock number outside range. Value=" + std::to_string(FMBNum));
    if (!Connection().Capability(ModbusAddress()).BBusII())
        return;
    std::array<std::uint16_t, R3300_IMPEDANCE_INFO_REGS> regs{};
    TCvModBHelper::ReadInputRegs(
        SubFrame(), &Connection(), regs,
        static_cast<std::uint16_t>(R3300_INPUT_IMPEDANCE_INFO + R3300_IMPEDANCE_INFO_REGS * (FMBNum - 1)),
        ModbusAddress());
    const std::uint32_t seconds = static_cast<std::uint32_t>(regs[0]) << 16 | regs[1];
    if (seconds <= NoMeasurementSeconds) {
        FImpTime = TDateTime(0);
        FImpTemperature = TemperatureNoReading;
        return;
    }
    FImpTime = TDateTime(ImpedanceEpoch + seconds / 86400.0);
    FImpTemperature =
        static_cast<float>(ScaleMeasurement(MT_Temperature, R3300ValueToMeasCode(MT_MBPostTemp, regs[2])));
}

void TCvR3kImpedance::ForceMeasurement()
{
    if (!Connection().Capability(ModbusAddress()).BBusII())
        return;
    if (FForceMB) {
        const std::uint16_t channel[] = {FLocalChannel};
        TCvModBHelper::PresetRegs(SubFrame(), &Connection(), channel, R3300_HOLDING_FORCE_MB_IMPEDANCE,
                                  FSlaveMonitorAddress);
    } else if (FForceString) {
        const std::uint16_t stringIndex[] = {
            static_cast<std::uint16_t>(FStringNum == NoString ? 0xFFFF : FStringNum - 1)};
        TCvModBHelper::PresetRegs(SubFrame(), &Connection(), stringIndex, R3300_HOLDING_FORCE_STRING_IMPEDANCE,
                                  ModbusAddress());
    }
}

} // namespace server
