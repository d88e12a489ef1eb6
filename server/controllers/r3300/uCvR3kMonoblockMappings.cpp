#include "server/controllers/r3300/uCvR3kMonoblockMappings.h"

#include "server/controllers/r3300/uR3300Addresses.h"

namespace server {

TCvR3kMonoblockMappings::TCvR3kMonoblockMappings(TCvModBConnection &connection, std::uint8_t modbusAddress)
    : TCvModBSequence(connection, modbusAddress, "TCvR3kMonoblockMappings")
{
}

void TCvR3kMonoblockMappings::DoExecute()
{
    if (ReadOrWrite() == mbWrite || FMBNUmber == 0)
        return;
    // A number past the map would read some other register.
    if (FMBNUmber < 0 || FMBNUmber > MaxMonoblock)
        throw ECvModbSequence("Monoblock number outside range. Value=" + std::to_string(FMBNUmber));
    const std::uint16_t mapping = TCvModBHelper::ReadInputReg(
        SubFrame(), &Connection(), static_cast<std::uint16_t>(R3300_INPUT_MB_MAPPING + FMBNUmber - 1), ModbusAddress());
    const auto unit = static_cast<std::uint8_t>(mapping >> 8);
    FMonitorAddress = unit != 0 ? unit : DefaultModbusAddress;
    FLocalChannel = mapping & 0xFF;
}

} // namespace server
