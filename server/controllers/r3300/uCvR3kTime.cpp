#include "server/controllers/r3300/uCvR3kTime.h"

#include "server/controllers/r3300/uCvR3300Lib.h"
#include "server/controllers/r3300/uR3300Addresses.h"

#include <array>

namespace server {

namespace {

constexpr std::size_t ClockRegisters = 4;
// Written after the clock registers: the controller takes the new time.
constexpr std::uint16_t ClockSet = 1;

} // namespace

TCvR3kTime::TCvR3kTime(TCvModBConnection &connection, std::uint8_t modbusAddress)
    : TCvModBSequence(connection, modbusAddress, "TCvR3kTime")
{
}

void TCvR3kTime::DoExecute()
{
    std::array<std::uint16_t, ClockRegisters> regs{};
    if (ReadOrWrite() == mbRead) {
        TCvModBHelper::ReadHoldingRegs(SubFrame(), &Connection(), regs, R3300_HOLDING_CLOCK, ModbusAddress());
        FTime = CvR3300Lib::R3300RegsToDateTime(regs);
        return;
    }
    if (!CvR3300Lib::DateTimeToR3300Regs(regs, FTime))
        throw ECvR3kTime("Could not convert time and date.");
    TCvModBHelper::PresetRegs(SubFrame(), &Connection(), regs, R3300_HOLDING_CLOCK, ModbusAddress());
    const std::array<std::uint16_t, 1> set{ClockSet};
    TCvModBHelper::PresetRegs(SubFrame(), &Connection(), set, R3300_HOLDING_CLOCK_SET, ModbusAddress());
}

} // namespace server
