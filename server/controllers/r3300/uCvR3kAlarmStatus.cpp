#include "server/controllers/r3300/uCvR3kAlarmStatus.h"

#include "server/controllers/r3300/uR3300Utils.h"

#include <algorithm>
#include <array>

namespace server {

namespace {

constexpr int InputAlarmCount = 96;
constexpr int SystemAlarmCount = 24;

struct TAlarmBlock {
    int AlarmCount;
    std::size_t Registers;
    std::uint16_t StatusRegister;
    std::uint16_t ClearRegister;
};

TAlarmBlock AlarmBlock(bool inputAlarms)
{
    if (inputAlarms)
        return {InputAlarmCount, 6, R3300_INPUT_ALARM_STATUS_96, R3300_HOLDING_CLEAR_ALARMS_96};
    return {SystemAlarmCount, 2, R3300_INPUT_ALARM_STATUS_24, R3300_HOLDING_CLEAR_ALARMS_24};
}

} // namespace

TCvR3kAlarmStatus::TCvR3kAlarmStatus(TCvModBConnection &connection, std::uint8_t modbusAddress)
    : TCvModBSequence(connection, modbusAddress, "TCvR3kAlarmStatus")
{
}

void TCvR3kAlarmStatus::DoExecute()
{
    const bool inputAlarms = Connection().Capability(ModbusAddress()).HasInputAlarms();
    if (ReadOrWrite() == mbRead)
        GetAlarmStatus(inputAlarms);
    else
        ClearAlarms(inputAlarms);
}

void TCvR3kAlarmStatus::GetAlarmStatus(bool inputAlarms)
{
    FAlarms.assign(MaxAlarms, 'I');
    FState = asInActive;
    const TAlarmBlock block = AlarmBlock(inputAlarms);
    std::array<std::uint16_t, 6> regs{};
    const std::span<std::uint16_t> status = std::span(regs).first(block.Registers);
    TCvModBHelper::ReadInputRegs(SubFrame(), &Connection(), status, block.StatusRegister, ModbusAddress());
    for (int i = 1; i <= block.AlarmCount; ++i)
        if (R3300Utils::IsBitSetItem(status, i)) {
            FState = asActive;
            FAlarms[static_cast<std::size_t>(i - 1)] = 'A';
        }
}

void TCvR3kAlarmStatus::ClearAlarms(bool inputAlarms)
{
    const TAlarmBlock block = AlarmBlock(inputAlarms);
    std::array<std::uint16_t, 6> regs{};
    const std::span<std::uint16_t> mask = std::span(regs).first(block.Registers);
    if (FClearAllAlarms)
        std::ranges::fill(mask, 0xFFFF);
    else
        for (int i = 1; i <= block.AlarmCount; ++i)
            if (static_cast<std::size_t>(i) <= FAlarms.size() && FAlarms[static_cast<std::size_t>(i - 1)] == 'A')
                R3300Utils::SetBitSetItem(mask, i);
    // Trailing registers without a bit are left out; the first always goes.
    std::size_t used = mask.size();
    while (used > 1 && mask[used - 1] == 0)
        --used;
    TCvModBHelper::PresetRegs(SubFrame(), &Connection(), mask.first(used), block.ClearRegister, ModbusAddress());
}

} // namespace server
