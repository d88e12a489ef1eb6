#include "server/controllers/r3300/uCvR3kMonoblockLimitsTable.h"

#include "model/inputs/uMeasurementBasics.h"
#include "server/controllers/r3300/uR3300Addresses.h"

namespace server {

namespace {

constexpr std::uint16_t NotSet = 0xFFFF;
constexpr double MillivoltsPerVolt = 1000.0;

} // namespace

TCvR3kMonoblockLimitsTable::TCvR3kMonoblockLimitsTable(TCvModBConnection &connection, std::uint8_t modbusAddress)
    : TCvModBSequence(connection, modbusAddress, "TCvR3kMonoblockLimitsTable")
{
}

const std::array<std::uint16_t, 2> &TCvR3kMonoblockLimitsTable::Entry(int entry) const
{
    if (entry < 1 || entry > Entries)
        throw EListError("Monoblock limit entry out of bounds (" + std::to_string(entry) + ")");
    return FLimits[static_cast<std::size_t>(entry - 1)];
}

double TCvR3kMonoblockLimitsTable::GetMaxLimit(int entry) const
{
    const std::uint16_t maximum = Entry(entry)[0];
    return maximum == NotSet ? NoMeasurementValue : maximum / MillivoltsPerVolt;
}

double TCvR3kMonoblockLimitsTable::GetMinLimit(int entry) const
{
    const auto [maximum, minimum] = Entry(entry);
    // A pair without a maximum may hold 0 as its minimum.
    if (minimum == NotSet || (maximum == NotSet && minimum == 0))
        return NoMeasurementValue;
    return minimum / MillivoltsPerVolt;
}

void TCvR3kMonoblockLimitsTable::DoExecute()
{
    if (ReadOrWrite() == mbWrite)
        throw ECvR3kMonoblockLimitsTable("Write is not supported.");
    std::array<std::uint16_t, 2 * Entries> regs{};
    TCvModBHelper::ReadHoldingRegs(SubFrame(), &Connection(), regs, R3300_HOLDING_MB_LIMITS_TABLE, ModbusAddress());
    for (std::size_t e = 0; e < FLimits.size(); ++e)
        FLimits[e] = {regs[2 * e], regs[2 * e + 1]};
}

} // namespace server
