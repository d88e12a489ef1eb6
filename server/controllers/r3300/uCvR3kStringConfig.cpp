#include "server/controllers/r3300/uCvR3kStringConfig.h"

#include "model/rules/uR3300MeasCodeConv.h"
#include "server/controllers/r3300/uR3300Addresses.h"

namespace server {

namespace {

std::uint8_t Low(std::uint16_t reg)
{
    return static_cast<std::uint8_t>(reg & 0xFF);
}

std::uint8_t High(std::uint16_t reg)
{
    return static_cast<std::uint8_t>(reg >> 8);
}

// A limit register: its no-value code as a limit of `codeKind`, else its
// value in the unit of `scaleKind`.
double Limit(std::uint16_t reg, int codeKind, int scaleKind)
{
    return ScaleMeasurement(scaleKind, R3300LimitToMeasCode(codeKind, reg));
}

} // namespace

TCvR3kStringConfig::TCvR3kStringConfig(TCvModBConnection &connection, std::uint8_t modbusAddress)
    : TCvModBSequence(connection, modbusAddress, "TCvR3kStringConfig")
{
}

void TCvR3kStringConfig::SetStringNumber(int stringNumber)
{
    if (stringNumber < 1 || stringNumber > MaxStringNumber)
        throw ECvR3kInvalidStringNumber("Invalid String Number.");
    FStringNumber = stringNumber;
}

void TCvR3kStringConfig::DoExecute()
{
    const std::array<std::uint16_t, 1> select{static_cast<std::uint16_t>(FStringNumber)};
    TCvModBHelper::PresetRegs(SubFrame(), &Connection(), select, R3300_HOLDING_STRING_CONFIG_SELECT,
                              ModbusAddress());
    if (ReadOrWrite() == mbWrite)
        return;
    std::array<std::uint16_t, 16> regs{};
    TCvModBHelper::ReadHoldingRegs(SubFrame(), &Connection(), regs, R3300_HOLDING_STRING_CONFIG, ModbusAddress());
    DecodeRegisters(regs);
}

void TCvR3kStringConfig::DecodeRegisters(std::span<const std::uint16_t, 16> regs)
{
    FData.CellType = Low(regs[0]);
    FData.SetDefaultsBitmap = High(regs[0]);
    FData.CurrentLoc = Low(regs[1]);
    FData.CurrentR3300 = High(regs[1]);
    FData.TempLoc = Low(regs[2]);
    FData.TempR3300 = High(regs[2]);
    FData.StartMB = regs[3];
    FData.EndMB = regs[4];
    FData.AuxR3300 = Low(regs[5]);
    FData.Options = High(regs[5]);
    FData.LowLimit = Limit(regs[6], MT_StringVoltage, MT_StringVoltage);
    FData.HighLimit = Limit(regs[7], MT_StringVoltage, MT_StringVoltage);
    // A monoblock limit in millivolts, whose no-value codes are the string's.
    FData.MBVarLim = Limit(regs[8], MT_StringVoltage, MT_Voltage);
    FData.MinFloatV = Limit(regs[9], MT_StringVoltage, MT_StringVoltage);
    FData.Unused5 = regs[10];
    FData.AmpHours = regs[11];
    FData.MBMinIdleV = Limit(regs[12], MT_StringVoltage, MT_Voltage);
    FData.ImpState = regs[13];
    FData.PostTempVarLim = Limit(regs[14], MT_MBPostTemp, MT_MBPostTemp);
    FData.Unused4 = regs[15];
}

TCvR3kStringsMBModels::TCvR3kStringsMBModels(TCvModBConnection &connection, std::uint8_t modbusAddress)
    : TCvModBSequence(connection, modbusAddress, "TCvR3kStringsMBModels")
{
    FMBModels.fill(0xFFFF);
}

std::array<bool, TCvR3kStringsMBModels::Strings> TCvR3kStringsMBModels::GetStringsConfigured() const
{
    std::array<bool, Strings> configured{};
    for (std::size_t k = 0; k < FMBModels.size(); ++k)
        configured[k] = FMBModels[k] != 0;
    return configured;
}

void TCvR3kStringsMBModels::DoExecute()
{
    FMBModels.fill(0xFFFF);
    if (ReadOrWrite() == mbWrite)
        return;
    TCvModBHelper::ReadInputRegs(SubFrame(), &Connection(), FMBModels, R3300_INPUT_STRING_MB_MODELS, ModbusAddress());
}

} // namespace server
