/*
 * Fetches the controller's 32 impedance limits in one request of 16 registers and unpacks two from
 * each. The device's capability is asked first, so a controller without the table gets no frame.
 * GetLimit then serves the entries held in FLimits.
 */
#include "server/controllers/r3300/uCvR3kImpedanceLimitsTable.h"

#include "server/controllers/r3300/uR3300Addresses.h"

namespace server {

TCvR3kImpedanceLimitsTable::TCvR3kImpedanceLimitsTable(TCvModBConnection &connection, std::uint8_t modbusAddress)
    : TCvModBSequence(connection, modbusAddress, "TCvR3kImpedanceLimitsTable")
{
    // The last entry gets its id only from a read.
    for (int e = 0; e < Entries - 1; ++e)
        FLimits[static_cast<std::size_t>(e)].LimitID = e + 1;
}

const TImpedanceLimit &TCvR3kImpedanceLimitsTable::GetLimit(int index) const
{
    // Checked before the cast, since a negative index would turn into a huge unsigned one.
    if (index < 0 || index >= Entries)
        throw EListError("Impedance limit index out of bounds (" + std::to_string(index) + ")");
    return FLimits[static_cast<std::size_t>(index)];
}

void TCvR3kImpedanceLimitsTable::DoExecute()
{
    if (ReadOrWrite() == mbWrite || !Connection().Capability(ModbusAddress()).BBusII())
        return;
    // One percentage per byte, the low byte first.
    std::array<std::uint16_t, Entries / 2> regs{};
    TCvModBHelper::ReadHoldingRegs(SubFrame(), &Connection(), regs, R3300_HOLDING_IMPEDANCE_LIMITS_TABLE,
                                   ModbusAddress());
    for (std::size_t k = 0; k < regs.size(); ++k) {
        // With k = 1, a register of 0x5A50 gives id 3 a limit of 80 and id 4 a limit of 90.
        FLimits[2 * k] = {static_cast<int>(2 * k + 1), regs[k] & 0xFF};
        FLimits[2 * k + 1] = {static_cast<int>(2 * k + 2), regs[k] >> 8};
    }
}

} // namespace server
