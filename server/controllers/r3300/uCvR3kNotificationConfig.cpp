#include "server/controllers/r3300/uCvR3kNotificationConfig.h"

#include "KroShare/uKroUtils.h"
#include "server/controllers/r3300/uR3300Addresses.h"

#include <array>

namespace server {

namespace {

constexpr int AlarmBit = 0;
constexpr int TimedBit = 1;

} // namespace

TCvR3kNotificationConfig::TCvR3kNotificationConfig(TCvModBConnection &connection, std::uint8_t modbusAddress)
    : TCvModBSequence(connection, modbusAddress, "TCvR3kNotificationConfig")
{
}

void TCvR3kNotificationConfig::DoExecute()
{
    if (ReadOrWrite() == mbRead) {
        const std::uint16_t settings = TCvModBHelper::ReadInputReg(SubFrame(), &Connection(),
                                                                   R3300_INPUT_NOTIFICATION_CONFIG, ModbusAddress());
        FAlarm = IsBitSet(settings, AlarmBit);
        FTimed = IsBitSet(settings, TimedBit);
        return;
    }
    std::uint16_t settings = 0;
    if (FAlarm)
        settings = SetBit(settings, AlarmBit);
    if (FTimed)
        settings = SetBit(settings, TimedBit);
    const std::array<std::uint16_t, 1> value{settings};
    TCvModBHelper::PresetRegs(SubFrame(), &Connection(), value, R3300_HOLDING_NOTIFICATION_CONFIG, ModbusAddress());
}

} // namespace server
