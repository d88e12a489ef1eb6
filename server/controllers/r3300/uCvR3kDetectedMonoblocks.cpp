#include "server/controllers/r3300/uCvR3kDetectedMonoblocks.h"

#include "server/controllers/r3300/uR3300Addresses.h"

#include <algorithm>

namespace server {

namespace {

constexpr int MappingBlock = 10;
constexpr int NoSlave = 255;
// Channels 1-80 are circuit 2, 81-160 circuit 1.
constexpr int CircuitChannels = 80;
constexpr int ModulesPerPort = 10;

} // namespace

TCvR3kDetectedMonoblocks::TCvR3kDetectedMonoblocks(TCvModBConnection &connection, std::uint8_t modbusAddress)
    : TCvModBSequence(connection, modbusAddress, "TCvR3kDetectedMonoblocks")
{
}

void TCvR3kDetectedMonoblocks::DoExecute()
{
    if (FStartMB < 1 || FStartMB > MaxMonoblocks)
        throw ECvModbSequence("Monoblock number outside range. Value=" + std::to_string(FStartMB));
    FRetrievedModules.fill(false);
    int lastSlave = NoSlave;
    int mb = FStartMB;
    do {
        const int count = std::min(MappingBlock, MaxMonoblocks + 1 - mb);
        const std::span<std::uint16_t> mappings(&FMappedMonoblocks[static_cast<std::size_t>(mb - 1)],
                                                static_cast<std::size_t>(count));
        TCvModBHelper::ReadInputRegs(SubFrame(), &Connection(), mappings,
                                     static_cast<std::uint16_t>(R3300_INPUT_MB_MAPPING + mb - 1), ModbusAddress());
        for (const std::uint16_t mapping : mappings) {
            const int slave = mapping >> 8;
            if (slave < SlaveCount && slave != lastSlave && !FRetrievedModules[static_cast<std::size_t>(slave)]) {
                UpdateDetectedModules(slave);
                lastSlave = slave;
                FRetrievedModules[static_cast<std::size_t>(slave)] = true;
            }
        }
        mb += MappingBlock;
    } while (FEndMB >= mb && mb <= MaxMonoblocks);
}

void TCvR3kDetectedMonoblocks::UpdateDetectedModules(int slave)
{
    // Slave 0 is the unit that owns the mapping.
    const std::uint8_t address = slave == 0 ? ModbusAddress() : static_cast<std::uint8_t>(slave);
    TCvModBHelper::ReadInputRegs(SubFrame(), &Connection(), FDetectedModules[static_cast<std::size_t>(slave)],
                                 R3300_INPUT_DETECTED_MODULES, address);
}

std::uint16_t TCvR3kDetectedMonoblocks::MappedMonoblock(int mb) const
{
    if (mb < 1 || mb > MaxMonoblocks)
        throw ERangeError("Monoblock number outside range. Value=" + std::to_string(mb));
    return FMappedMonoblocks[static_cast<std::size_t>(mb - 1)];
}

const TCvR3kDetectedMonoblocks::TModuleBlock &TCvR3kDetectedMonoblocks::DetectedModules(int slave) const
{
    if (slave < 0 || slave >= SlaveCount)
        throw ERangeError("Slave outside range. Value=" + std::to_string(slave));
    return FDetectedModules[static_cast<std::size_t>(slave)];
}

bool TCvR3kDetectedMonoblocks::RetrievedModules(int slave) const
{
    if (slave < 0 || slave >= SlaveCount)
        throw ERangeError("Slave outside range. Value=" + std::to_string(slave));
    return FRetrievedModules[static_cast<std::size_t>(slave)];
}

int TCvR3kDetectedMonoblocks::GetLocalChannel(int mb) const
{
    return MappedMonoblock(mb) & 0xFF;
}

int TCvR3kDetectedMonoblocks::GetR3300(int mb) const
{
    return MappedMonoblock(mb) >> 8;
}

int TCvR3kDetectedMonoblocks::GetPortNumber(int mb) const
{
    const int ch = GetLocalChannel(mb);
    return ((ch <= CircuitChannels ? ch : ch - CircuitChannels) - 1) / ModulesPerPort + 1;
}

int TCvR3kDetectedMonoblocks::GetModuleIndex(int mb) const
{
    return (GetLocalChannel(mb) - 1) % ModulesPerPort + 1;
}

int TCvR3kDetectedMonoblocks::GetModuleNumber(int mb) const
{
    return ModulesPerPort * (GetPortNumber(mb) - 1) + GetModuleIndex(mb);
}

int TCvR3kDetectedMonoblocks::GetCircuit(int mb) const
{
    return GetLocalChannel(mb) <= CircuitChannels ? 2 : 1;
}

int TCvR3kDetectedMonoblocks::GetModuleFlags(int mb) const
{
    const int ch = GetLocalChannel(mb);
    const int slave = GetR3300(mb);
    if (ch < 1 || ch > 2 * CircuitChannels || slave >= SlaveCount)
        return 0;
    return DetectedModules(slave)[static_cast<std::size_t>(GetModuleNumber(mb) - 1)] >> 8;
}

bool TCvR3kDetectedMonoblocks::GetPostTemperature(int mb) const
{
    return (GetModuleFlags(mb) >> (GetCircuit(mb) == 2 ? 0 : 2) & 1) != 0;
}

} // namespace server
