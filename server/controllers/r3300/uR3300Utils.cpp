#include "server/controllers/r3300/uR3300Utils.h"

#include "KroShare/uKroCodePage.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroUtils.h"
#include "server/controllers/r3300/uCvModBSubFrame.h"

#include <array>
#include <bit>

namespace server {

namespace R3300Utils {

namespace {

// The last moment the date type holds: 31 December 9999.
constexpr double MaxDateTime = 2958465.99999;
constexpr int MaxYear = 9999;
// Gregorian years repeat every 400 years, which are this many days.
constexpr int DaysPer400Years = 146097;

std::size_t BitSetRegister(std::size_t blockSize, int item)
{
    const auto index = static_cast<std::size_t>(item - 1) / 16;
    if (item < 1 || index >= blockSize)
        throw ERangeError("Bit set item " + std::to_string(item) + " is outside a block of " +
                          std::to_string(blockSize) + " registers");
    return index;
}

} // namespace

std::vector<std::uint16_t> StringToR3300Regs(std::string_view text, std::size_t size)
{
    std::string bytes = Utf8ToAnsi(text);
    const std::size_t length = bytes.size();
    if (length % 2 != 0)
        bytes += '\0';
    std::vector<std::uint16_t> regs(size / 2);
    if (bytes.size() > regs.size() * 2)
        throw ERangeError("A text of " + std::to_string(length) + " characters does not fit " +
                          std::to_string(regs.size()) + " registers");
    for (std::size_t i = 0; i < bytes.size(); i += 2)
        regs[i / 2] = static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[i]) << 8 |
                                                 static_cast<std::uint8_t>(bytes[i + 1]));
    return regs;
}

std::string R3300RegsToString(std::span<const std::uint16_t> regs)
{
    std::string bytes;
    bytes.reserve(regs.size() * 2);
    for (std::uint16_t reg : regs) {
        bytes += static_cast<char>(reg >> 8);
        bytes += static_cast<char>(reg & 0xFF);
    }
    return AnsiToUtf8(bytes);
}

float ConvertFloatOrder(std::uint32_t bits)
{
    return std::bit_cast<float>(bits << 16 | bits >> 16);
}

TDateTime R3300RegsToDateTime(std::span<const std::uint16_t> regs)
{
    if (regs.size() < 4)
        return TDateTime(0);
    const int year = 1900 + regs[3];
    const int month = (regs[2] >> 8) + 1;
    const int day = (regs[2] & 0xFF) + 1;
    const double time = EncodeTime(regs[1], regs[0] >> 8, regs[0] & 0xFF, 0).Value;
    // A year past the date type's range keeps its place in the 400-year
    // cycle, so its fields are checked as any other and its value reported.
    const int cycles = year > MaxYear ? (year - 1900) / 400 : 0;
    const double value =
        EncodeDate(year - 400 * cycles, month, day).Value + static_cast<double>(DaysPer400Years) * cycles + time;
    // Years count from 1900, so only the upper end of the range can be passed.
    if (value > MaxDateTime)
        throw EConvertError("Invalid Date Time:" + KroFloatToStr(value));
    return TDateTime(value);
}

std::string R3300NotifyAck()
{
    static constexpr std::array<std::uint16_t, 2> data{0x1000, 0xA5A5};
    TCvModBSubFrame frame;
    frame.Add(DefaultModbusAddress, ModbusFunction::Notification, data);
    return frame.GetText();
}

bool IsBitSetItem(std::span<const std::uint16_t> block, int item)
{
    return IsBitSet(block[BitSetRegister(block.size(), item)], (item - 1) % 16);
}

void SetBitSetItem(std::span<std::uint16_t> block, int item)
{
    std::uint16_t &reg = block[BitSetRegister(block.size(), item)];
    reg = SetBit(reg, (item - 1) % 16);
}

} // namespace R3300Utils

} // namespace server
