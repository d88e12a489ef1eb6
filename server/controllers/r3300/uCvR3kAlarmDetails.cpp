#include "server/controllers/r3300/uCvR3kAlarmDetails.h"

#include "server/controllers/r3300/uCvR3300Lib.h"
#include "server/controllers/r3300/uR3300Addresses.h"

#include <array>

namespace server {

namespace {

constexpr int MaxAlarmIndex = 96;
// Details of alarms above this index lie in the second block.
constexpr int FirstBlockAlarms = 32;
// The byte count and the slot's registers.
constexpr int ReplyBytes = 1 + 2 * R3300_ALARM_DETAIL_REGS;

std::uint16_t DetailRegister(int alarmIndex)
{
    const int base = alarmIndex <= FirstBlockAlarms ? R3300_INPUT_ALARM_DETAIL : R3300_INPUT_ALARM_DETAIL_ABOVE_32;
    return static_cast<std::uint16_t>(base + R3300_ALARM_DETAIL_REGS * (alarmIndex - 1));
}

} // namespace

TCvR3kAlarmDetail::TCvR3kAlarmDetail(TCvModBConnection &connection, std::uint8_t modbusAddress)
    : TCvModBSequence(connection, modbusAddress, "TCvR3kAlarmDetail")
{
}

void TCvR3kAlarmDetail::SetAlarmIndex(int alarmIndex)
{
    if (alarmIndex < 1 || alarmIndex > MaxAlarmIndex)
        throw ECvR3kAlarmDetail("Invalid alarm index " + std::to_string(alarmIndex) + ".");
    FPacket.FAlarmIndex = alarmIndex;
}

void TCvR3kAlarmDetail::DoExecute()
{
    FHasAlarm = false;
    TCvModBSubFrame &frame = SubFrame();
    frame.Clear();
    const std::uint16_t request[] = {DetailRegister(FPacket.FAlarmIndex), R3300_ALARM_DETAIL_REGS};
    frame.Add(ModbusAddress(), ModbusFunction::ReadInputRegisters, request);
    if (!Connection().ProcessSubFrame(frame, true) || frame.ByteCount() != ReplyBytes)
        throw ECvR3kAlarmDetail("Received invalid R3300 Alarm detail reply.");
    frame.ReadDataByte();
    std::array<std::uint16_t, R3300_ALARM_DETAIL_REGS> regs{};
    for (std::uint16_t &reg : regs)
        reg = frame.ReadDataWord();
    FPacket.FCategory = static_cast<std::uint8_t>(regs[4] >> 8);
    FPacket.FLocation = static_cast<std::uint8_t>(regs[4] & 0xFF);
    if (FPacket.FCategory == 0)
        return;
    FHasAlarm = true;
    FPacket.FdtDateTime = CvR3300Lib::R3300RegsToDateTime(std::span(regs).first(4));
    FPacket.FChainNum = static_cast<std::uint8_t>(regs[5] >> 8);
    FPacket.FR3300ID = static_cast<std::uint8_t>(regs[5] & 0xFF);
    FPacket.FMBNum1 = regs[6];
    FPacket.FMBNum2 = regs[7];
    FPacket.FMinLimit = regs[8];
    FPacket.FMaxLimit = regs[9];
}

} // namespace server
