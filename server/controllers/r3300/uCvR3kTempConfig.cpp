#include "server/controllers/r3300/uCvR3kTempConfig.h"

#include "model/rules/uR3300MeasCodeConv.h"
#include "server/controllers/r3300/uR3300Addresses.h"

#include <array>

namespace server {

TCvR3kTempConfig::TCvR3kTempConfig(TCvModBConnection &connection, std::uint8_t modbusAddress)
    : TCvModBSequence(connection, modbusAddress, "TCvR3kTempConfig")
{
}

void TCvR3kTempConfig::SetChannel(int channel)
{
    if (channel < 1 || channel > Connection().Capability(ModbusAddress()).TemperatureSensors())
        throw EInvalidTempTransducerChannel("Invalid Temperature Sensor Channel");
    FChannel = channel;
}

void TCvR3kTempConfig::DoExecute()
{
    SetModbusAddress(FR3300 != 0 ? FR3300 : DefaultModbusAddress);
    if (ReadOrWrite() == mbWrite)
        return;
    const int stride = Connection().Capability(ModbusAddress()).IsR3300() ? R3300_TEMP_CONFIG_STRIDE_GEN1
                                                                          : R3300_TEMP_CONFIG_STRIDE;
    std::array<std::uint16_t, R3300_TEMP_CONFIG_STRIDE_GEN1> regs{};
    const std::span<std::uint16_t> block(regs.data(), static_cast<std::size_t>(stride));
    TCvModBHelper::ReadHoldingRegs(SubFrame(), &Connection(), block,
                                   static_cast<std::uint16_t>(R3300_HOLDING_TEMP_CONFIG + stride * (FChannel - 1)),
                                   ModbusAddress());
    DecodeRegisters(block);
}

void TCvR3kTempConfig::DecodeRegisters(std::span<const std::uint16_t> regs)
{
    FData.MBString = regs[0];
    FData.HighLimit = R3300LimitToMeasCode(MT_Temperature, regs[1]);
    FData.LowLimit = R3300LimitToMeasCode(MT_Temperature, regs[2]);
    FData.TransducerNum = regs[3];
}

} // namespace server
