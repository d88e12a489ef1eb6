/*
 * Reads the four registers of each of the 16 LAN addresses in one request and keeps the first two.
 * GetResponding works on those kept values and sends nothing itself.
 */
#include "server/controllers/r3300/uCvR3kLANStats.h"

#include "server/controllers/r3300/uR3300Addresses.h"

namespace server {

namespace {

// Each LAN address has four registers; the first two are kept.
constexpr std::size_t RegistersPerAddress = 4;

} // namespace

TCvR3kLANStats::TCvR3kLANStats(TCvModBConnection &connection, std::uint8_t modbusAddress)
    : TCvModBSequence(connection, modbusAddress, "TCvR3kLANStats")
{
}

void TCvR3kLANStats::DoExecute()
{
    // Address 3, for example, takes its pair from registers 12 and 13 of these 64.
    std::array<std::uint16_t, RegistersPerAddress * LanAddresses> regs{};
    TCvModBHelper::ReadInputRegs(SubFrame(), &Connection(), regs, R3300_INPUT_LAN_STATS, ModbusAddress());
    for (std::size_t a = 0; a < FLanStats.size(); ++a)
        FLanStats[a] = {regs[RegistersPerAddress * a], regs[RegistersPerAddress * a + 1]};
}

void TCvR3kLANStats::GetResponding(TIntegerList &addresses) const
{
    addresses.Clear();
    // An address counts as answering when its first register is not zero.
    for (std::size_t a = 0; a < FLanStats.size(); ++a)
        if (FLanStats[a][0] != 0)
            addresses.Add(static_cast<std::int32_t>(a));
}

} // namespace server
