/*
 * Transfers one monoblock's configuration through a register block shared by all monoblocks. Each
 * run first writes the number to the select register, then reads or writes the block.
 */
#include "server/controllers/r3300/uCvR3kMonoblockConfig.h"

#include "server/controllers/r3300/uR3300Addresses.h"

#include <array>

namespace server {

TCvR3kMonoblockConfig::TCvR3kMonoblockConfig(TCvModBConnection &connection, std::uint8_t modbusAddress)
    : TCvModBSequence(connection, modbusAddress, "TCvR3kMonoblockConfig")
{
}

void TCvR3kMonoblockConfig::DoExecute()
{
    const std::array<std::uint16_t, 1> select{FMonoblockNumber};
    // Must come before the transfer, because the block's address is the same for every monoblock.
    TCvModBHelper::PresetRegs(SubFrame(), &Connection(), select, R3300_HOLDING_MB_CONFIG_SELECT, ModbusAddress());
    if (ReadOrWrite() == mbRead)
        TCvModBHelper::ReadHoldingRegs(SubFrame(), &Connection(), FConfig.GetRecordInfo(), R3300_HOLDING_MB_CONFIG,
                                       ModbusAddress());
    else
        TCvModBHelper::PresetRegs(SubFrame(), &Connection(), FConfig.GetRecordInfo(), R3300_HOLDING_MB_CONFIG,
                                  ModbusAddress());
}

} // namespace server
