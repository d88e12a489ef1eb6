/*
 * Reads the maintenance text and reduces it to a flag by comparing its lower-case start with
 * "done".
 */
#include "server/controllers/r3300/uCvR3kMaintenanceFlag.h"

#include "KroShare/uKroStrings.h"
#include "server/controllers/r3300/uR3300Addresses.h"
#include "server/controllers/r3300/uR3300Utils.h"

#include <array>

namespace server {

namespace {

// Registers in the text block, all of them requested although the comparison needs just four
// characters.
constexpr std::size_t TextRegisters = 4;

} // namespace

TCvR3kMaintenanceFlag::TCvR3kMaintenanceFlag(TCvModBConnection &connection, std::uint8_t modbusAddress)
    : TCvModBSequence(connection, modbusAddress, "TCvR3kMaintenanceFlag")
{
}

void TCvR3kMaintenanceFlag::DoExecute()
{
    // Cleared ahead of the request, so an exception during the read cannot leave an earlier true.
    FMaintenanceFlag = false;
    if (ReadOrWrite() == mbWrite)
        return;
    std::array<std::uint16_t, TextRegisters> regs{};
    TCvModBHelper::ReadInputRegs(SubFrame(), &Connection(), regs, R3300_INPUT_MAINTENANCE_TEXT, ModbusAddress());
    // Only the first four characters count: "done" and whatever follows.
    FMaintenanceFlag = LowerCase(R3300Utils::R3300RegsToString(regs)).starts_with("done");
}

} // namespace server
