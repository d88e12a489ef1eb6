#include "server/controllers/r3300/uCvR3kVersionInfo.h"

#include "KroShare/uKroUtils.h"
#include "server/controllers/r3300/uR3300Addresses.h"
#include "server/controllers/r3300/uR3300Utils.h"

#include <array>

namespace server {

namespace {

TVersion VersionOfWord(std::uint16_t word)
{
    return TVersion(static_cast<std::uint16_t>(R3300Utils::VersionMajor(word)),
                    static_cast<std::uint16_t>(R3300Utils::VersionMinor(word)),
                    static_cast<std::uint16_t>(R3300Utils::VersionBuild(word)));
}

// By the index in bits 4-7 of the option word; index 0 and 10-15 mean none.
constexpr std::array<int, 10> NetworkBaudRates = {0, 1200, 2400, 4800, 9600, 19200, 28800, 57600, 115200, 230400};

} // namespace

TCvR3kVersionInfo::TCvR3kVersionInfo(TCvModBConnection &connection, std::uint8_t modbusAddress)
    : TCvModBSequence(connection, modbusAddress, "TCvR3kVersionInfo")
{
}

void TCvR3kVersionInfo::DoExecute()
{
    std::array<std::uint16_t, 3> regs{};
    TCvModBHelper::ReadInputRegs(SubFrame(), &Connection(), regs, R3300_INPUT_VERSION_INFO, ModbusAddress());
    FSoftwareVersion = VersionOfWord(regs[0]);
    FHardwareVersion = VersionOfWord(regs[1]);
    FOptions = regs[2];
    FNonRelease = IsBitSet(FOptions, 0);
    FModbusRTUProtocol = IsBitSet(FOptions, 1);
    FGateway = IsBitSet(FOptions, 2);
    FMultiSlave = IsBitSet(FOptions, 3);
    const std::size_t rateIndex = FOptions >> 4 & 0x0F;
    FNetworkBaudRate = rateIndex < NetworkBaudRates.size() ? NetworkBaudRates[rateIndex] : 0;
    FUnknownOptions = (FOptions & 0xFF00) != 0;
    FRS232BaudRate =
        TCvModBHelper::ReadHoldingReg(SubFrame(), &Connection(), R3300_HOLDING_RS232_BAUD_RATE, ModbusAddress());
}

std::string TCvR3kVersionInfo::GetRS232BaudRateString(std::string unknown) const
{
    // Code 6 is 38400 here, where network index 6 is 28800.
    static constexpr std::array<const char *, 8> Rates = {nullptr, "1200",  "2400",  "4800",
                                                          "9600",  "19200", "38400", "57600"};
    if (FRS232BaudRate >= 1 && FRS232BaudRate < Rates.size())
        return Rates[FRS232BaudRate];
    return unknown;
}

} // namespace server
