#include "server/controllers/r3300/uCvR3kBBUSProtocol.h"

#include "server/controllers/r3300/uR3300Addresses.h"

namespace server {

TCvR3kBBUSProtocol::TCvR3kBBUSProtocol(TCvModBConnection &connection, std::uint8_t modbusAddress)
    : TCvModBSequence(connection, modbusAddress, "TCvR3kBBUSProtocol")
{
}

void TCvR3kBBUSProtocol::DoExecute()
{
    FBBusII = false;
    if (Connection().Capability(ModbusAddress()).BBusII())
        FBBusII = TCvModBHelper::ReadHoldingReg(SubFrame(), &Connection(), R3300_HOLDING_BBUS_PROTOCOL,
                                                ModbusAddress()) != 0;
}

} // namespace server
