#include "server/controllers/r3300/uCvR3kSitename.h"

#include "KroShare/uKroCodePage.h"
#include "KroShare/uKroStrings.h"
#include "server/controllers/r3300/uR3300Addresses.h"
#include "server/controllers/r3300/uR3300Utils.h"

#include <array>

namespace server {

namespace {

constexpr std::size_t NameRegisters = TCvR3kSitename::MaxLength / 2;

// The first character of the UTF-8 text that Windows-1252 cannot show, or
// an empty text when every one survives the round trip.
std::string FirstCharacterNotInCodePage(std::string_view name)
{
    std::size_t i = 0;
    while (i < name.size()) {
        std::size_t length = 1;
        while (i + length < name.size() && (static_cast<unsigned char>(name[i + length]) & 0xC0) == 0x80)
            ++length;
        const std::string_view character = name.substr(i, length);
        if (AnsiToUtf8(Utf8ToAnsi(character)) != character)
            return std::string(character);
        i += length;
    }
    return {};
}

// Without the NULs and blanks that follow the name in its registers.
std::string_view TrimRight(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

} // namespace

TCvR3kSitename::TCvR3kSitename(TCvModBConnection &connection, std::uint8_t modbusAddress)
    : TCvModBSequence(connection, modbusAddress, "TCvR3kSitename")
{
}

void TCvR3kSitename::SetSitename(std::string_view name)
{
    name = Trim(name);
    if (const std::string character = FirstCharacterNotInCodePage(name); !character.empty())
        throw ECvR3kSitename("The character \"" + character +
                             "\" cannot be used in a system name: the Battery Monitor keeps only Windows-1252 "
                             "characters.");
    if (Utf8ToAnsi(name).size() > MaxLength)
        throw ECvR3kSitename("Maximum number of characters for a system name is " + std::to_string(MaxLength) + ".");
    FSitename = name;
}

void TCvR3kSitename::DoExecute()
{
    if (ReadOrWrite() == mbRead) {
        std::array<std::uint16_t, NameRegisters> regs{};
        TCvModBHelper::ReadHoldingRegs(SubFrame(), &Connection(), regs, R3300_HOLDING_SITE_NAME, ModbusAddress());
        FSitename = TrimRight(R3300Utils::R3300RegsToString(regs));
        return;
    }
    const std::vector<std::uint16_t> regs = R3300Utils::StringToR3300Regs(FSitename, MaxLength);
    TCvModBHelper::PresetRegs(SubFrame(), &Connection(), regs, R3300_HOLDING_SITE_NAME, ModbusAddress());
}

} // namespace server
