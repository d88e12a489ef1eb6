#include "server/controllers/r3300/uCvR3kChargingRegime.h"

#include "server/controllers/r3300/uR3300Addresses.h"

#include <array>

namespace server {

TCvR3kChargingRegime::TCvR3kChargingRegime(TCvModBConnection &connection, std::uint8_t modbusAddress)
    : TCvModBSequence(connection, modbusAddress, "TCvR3kChargingRegime")
{
}

void TCvR3kChargingRegime::DoExecute()
{
    if (ReadOrWrite() == mbWrite) {
        const std::array<std::uint16_t, 1> value{static_cast<std::uint16_t>(FChargingRegime & 0xFFFF)};
        TCvModBHelper::PresetRegs(SubFrame(), &Connection(), value, R3300_HOLDING_CHARGING_REGIME, ModbusAddress());
        return;
    }
    FChargingRegime = 0;
    if (Connection().Capability(ModbusAddress()).HasIntermittentCharging())
        FChargingRegime =
            TCvModBHelper::ReadHoldingReg(SubFrame(), &Connection(), R3300_HOLDING_CHARGING_REGIME, ModbusAddress());
}

} // namespace server
