#include "server/controllers/r3300/uCvR3kDeleteMemory.h"

#include <array>
#include <chrono>
#include <thread>

namespace server {

namespace {

constexpr std::uint8_t Broadcast = 0;
// The controller deletes a capacity memory after its reply.
constexpr auto CapacityDeletePause = std::chrono::milliseconds(1500);

} // namespace

TCvR3kDeleteMemory::TCvR3kDeleteMemory(TCvModBConnection &connection, std::uint8_t modbusAddress)
    : TCvModBSequence(connection, modbusAddress, "TCvR3kDeleteMemory")
{
}

std::uint16_t TCvR3kDeleteMemory::GetModbusRegAddress()
{
    switch (FMemoryTypes) {
    case MT_Recharge:
        return R3300_HOLDING_DELETE_RECHARGE_MEMORY;
    case MT_Capacity:
        if (FTrigID == 0)
            return R3300_HOLDING_DELETE_CAPACITY_MEMORY;
        return Connection().Capability(ModbusAddress()).HasSuperCapDelete() ? R3300_HOLDING_SUPER_CAP_DELETE
                                                                            : R3300_HOLDING_DELETE_ARCHIVED_CAPACITY;
    case MT_LongTermMin:
    case MT_LongTermMax:
    case MT_LongTermAvg:
        return R3300_HOLDING_DELETE_LONG_TERM_MEMORIES;
    case MT_LongtermImp:
        return R3300_HOLDING_DELETE_IMPEDANCE_MEMORY;
    case MT_CDF:
    case MT_MediumTerm:
        break;
    }
    return 0;
}

void TCvR3kDeleteMemory::DoExecute()
{
    if (ReadOrWrite() != mbWrite)
        return;
    if (FMemoryTypes == MT_Capacity) {
        DeleteCapacity();
        return;
    }
    const std::array<std::uint16_t, 1> value{FStringIndex};
    TCvModBHelper::PresetRegs(SubFrame(), &Connection(), value, GetModbusRegAddress(), ModbusAddress());
}

void TCvR3kDeleteMemory::DeleteCapacity()
{
    const std::uint16_t reg = GetModbusRegAddress();
    // Controllers without the super-capacity delete take an archive's
    // delete only as a broadcast, which nobody answers.
    const bool broadcast = reg == R3300_HOLDING_DELETE_ARCHIVED_CAPACITY;
    const std::array<std::uint16_t, 2> words{reg, FTrigID != 0 ? FTrigID : FStringIndex};
    TCvModBSubFrame &frame = SubFrame();
    frame.Clear();
    frame.Add(broadcast ? Broadcast : ModbusAddress(), ModbusFunction::PresetRegister, words);

    Connection().Acquire("73");
    struct TRelease {
        TCvModBConnection &Connection;
        ~TRelease() { Connection.Release(); }
    } release{Connection()};
    const bool answered = Connection().ProcessSubFrame(frame, !broadcast);
    // A delete that failed after the retries leaves the memory on the
    // controller; the broadcast form cannot tell.
    if (!broadcast && !answered)
        throw ECvModBHelper("Received invalid response from Battery Monitor");
    std::this_thread::sleep_for(CapacityDeletePause);
}

} // namespace server
