#include "server/controllers/r3300/uCvR3kConfigFlag.h"

#include "server/controllers/r3300/uR3300Addresses.h"

#include <array>

namespace server {

TCvR3kConfigFlag::TCvR3kConfigFlag(TCvModBConnection &connection, std::uint8_t modbusAddress)
    : TCvModBSequence(connection, modbusAddress, "TCvR3kConfigFlag")
{
}

void TCvR3kConfigFlag::DoExecute()
{
    if (ReadOrWrite() == mbRead) {
        FHasConfigChanged =
            TCvModBHelper::ReadInputReg(SubFrame(), &Connection(), R3300_INPUT_CONFIG_FLAG, ModbusAddress()) != 0;
        return;
    }
    const std::array<std::uint16_t, 1> cleared{0};
    TCvModBHelper::PresetRegs(SubFrame(), &Connection(), cleared, R3300_HOLDING_CONFIG_FLAG, ModbusAddress());
    FHasConfigChanged = false;
}

} // namespace server
