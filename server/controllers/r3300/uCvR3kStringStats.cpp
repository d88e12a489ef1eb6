#include "server/controllers/r3300/uCvR3kStringStats.h"

#include "model/inputs/uMeasurementBasics.h"
#include "model/rules/uR3300MeasCodeConv.h"
#include "server/controllers/r3300/uCvR3kStringConfig.h"
#include "server/controllers/r3300/uR3300Addresses.h"

#include <array>

namespace server {

namespace {

constexpr int MaxStringNumber = 32;
constexpr int ExtendedStatsRegs = 32;
constexpr int BasicStatsRegs = 30;
constexpr double MBVoltageNoReading = -1000400;

double Reading(int kind, double raw)
{
    return ScaleMeasurement(kind, R3300ValueToMeasCode(kind, raw));
}

} // namespace

TCvR3kStringStats::TCvR3kStringStats(TCvModBConnection &connection, std::uint8_t modbusAddress)
    : TCvModBSequence(connection, modbusAddress, "TCvR3kStringStats")
{
}

void TCvR3kStringStats::SetStringNum(int stringNumber)
{
    if (stringNumber < 1 || stringNumber > MaxStringNumber)
        throw ECvR3kInvalidStringNumber("Invalid String Number.");
    FStringNum = stringNumber;
}

void TCvR3kStringStats::DoExecute()
{
    std::array<std::uint16_t, ExtendedStatsRegs> regs{};
    if (Connection().Capability(ModbusAddress()).HasExtendedStatsStructure()) {
        const auto start = R3300_INPUT_STRING_STATS + R3300_STRING_STATS_EXTENDED_STRIDE * (FStringNum - 1);
        TCvModBHelper::ReadInputRegs(SubFrame(), &Connection(), regs, static_cast<std::uint16_t>(start),
                                     ModbusAddress());
        DecodeRegistersEx(regs.data());
    } else {
        const auto start = R3300_INPUT_STRING_STATS + R3300_STRING_STATS_BASIC_STRIDE * (FStringNum - 1);
        TCvModBHelper::ReadInputRegs(SubFrame(), &Connection(), std::span(regs).first(BasicStatsRegs),
                                     static_cast<std::uint16_t>(start), ModbusAddress());
        DecodeRegisters(regs.data());
    }
}

void TCvR3kStringStats::DecodeRegisters(const std::uint16_t *regs)
{
    FData.Num = FStringNum;
    FData.MBsOnline = regs[0];
    FData.Vdc = Reading(MT_StringVoltage, regs[1]);
    FData.MBsMapped = regs[2];
    FData.LowestMBV = regs[3];
    FData.LowestV = Reading(MT_Voltage, regs[4]);
    FData.HighestMBV = regs[5];
    FData.HighestV = Reading(MT_Voltage, regs[6]);
    FData.Idc = Reading(MT_StringCurrent, TCvModBHelper::TwoWordsToFloat(regs[7], regs[8]));
    FData.Tambient = Reading(MT_StringTemperature, regs[9]);
    FData.Flags = regs[10];
    FData.LowestMbZ = regs[11];
    FData.LowestZ = Reading(MT_Impedance, regs[12]);
    FData.HighestMBZ = regs[13];
    FData.HighestZ = Reading(MT_Impedance, regs[14]);
}

void TCvR3kStringStats::DecodeRegistersEx(const std::uint16_t *regs)
{
    DecodeRegisters(regs);
    FData.LowestMbT = regs[15];
    FData.LowestT = Reading(MT_MBPostTemp, regs[16]);
    FData.HighestMBT = regs[17];
    FData.HighestT = Reading(MT_MBPostTemp, regs[18]);
    FData.PostTempPresent = regs[19] == 1;
}

double TCvR3kStringStats::GetMBVariation() const
{
    if (IsValidMeasurement(FData.HighestV) && IsValidMeasurement(FData.LowestV))
        return FData.HighestV - FData.LowestV;
    return MBVoltageNoReading;
}

} // namespace server
