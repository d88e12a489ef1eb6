/*
 * Checks the helpers that convert between controller registers and the program's values: texts,
 * floats, version words, bit sets and the fixed acknowledgement frame. They are called directly,
 * without a connection or simulator, and refused input is compared by its error text. Texts are
 * packed two bytes to a register, high byte first.
 */
#include "KroShare/uKroStrings.h"
#include "server/controllers/r3300/uR3300Utils.h"

#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <vector>

using namespace kroshare;
using namespace server;

using namespace R3300Utils;

namespace {

using TRegs = std::vector<std::uint16_t>;

} // namespace

TEST(R3300Texts, SiteNameIsPackedHighByteFirstAndZeroFilled)
{
    TRegs expected(16, 0);
    expected[0] = 0x4142;
    expected[1] = 0x4300;
    const TRegs regs = StringToR3300Regs("ABC", 32);
    EXPECT_EQ(regs, expected);

    const std::string read = R3300RegsToString(regs);
    // Reading back keeps the zero filling, so the text has the full 32 characters until the caller
    // trims it.
    EXPECT_EQ(read.size(), 32u);
    EXPECT_EQ(Trim(read), "ABC");

    // The size is given in bytes and an odd one is rounded down: 5 bytes make two registers, which
    // "ABCD" just fills.
    EXPECT_EQ(StringToR3300Regs("ABCD", 5), (TRegs{0x4142, 0x4344}));
    EXPECT_EQ(StringToR3300Regs("", 4), (TRegs{0, 0}));
}

TEST(R3300Texts, ControllerTextIsWindows1252)
{
    const TRegs regs = StringToR3300Regs("Café", 4);
    EXPECT_EQ(regs, (TRegs{0x4361, 0x66E9}));
    EXPECT_EQ(R3300RegsToString(regs), "Café");
}

// The length that counts is the one in Windows-1252 bytes, rounded up to whole registers: three
// characters need two registers, but a size of 3 gives only one.
TEST(R3300Texts, TextLongerThanTheBlockIsRefused)
{
    EXPECT_EQ(ErrorOf([] { StringToR3300Regs(std::string(33, 'x'), 32); }),
              "ERangeError: A text of 33 characters does not fit 16 registers");
    // The NUL that closes an odd text needs room too.
    EXPECT_EQ(ErrorOf([] { StringToR3300Regs("ABC", 3); }),
              "ERangeError: A text of 3 characters does not fit 1 registers");
    // A character beyond ASCII is still one byte on the controller.
    EXPECT_EQ(StringToR3300Regs("éééé", 4).size(), 2u);
}

// For example 10.0 is 0x41200000: the first register is 0x4120 and the second 0, so the record's
// field holds 0x00004120 and has to be swapped back.
TEST(R3300Floats, RecordFloatOrderMatchesTheWireOrder)
{
    for (const float value : {10.0f, -123.25f, 1.0e-3f, 65536.5f}) {
        const auto bits = std::bit_cast<std::uint32_t>(value);
        const auto high = static_cast<std::uint16_t>(bits >> 16);
        const auto low = static_cast<std::uint16_t>(bits & 0xFFFF);
        // In a register record the first register (the high half) sits in
        // the low half of the field.
        EXPECT_EQ(ConvertFloatOrder(static_cast<std::uint32_t>(low) << 16 | high), value);
    }
}

// The top four bits are the major number, the next four the minor and the low byte the build:
// 0x1234 is 1, 2 and 0x34.
TEST(R3300VersionWord, SplitsIntoMajorMinorBuild)
{
    EXPECT_EQ(VersionMajor(0x1234), 1);
    EXPECT_EQ(VersionMinor(0x1234), 2);
    EXPECT_EQ(VersionBuild(0x1234), 0x34);
    EXPECT_EQ(VersionMajor(0xF0FF), 15);
    EXPECT_EQ(VersionMinor(0xF0FF), 0);
    EXPECT_EQ(VersionBuild(0xF0FF), 255);
}

// Item 1 is the lowest bit of the first register, so item 16 is its top bit, 0x8000, and item 17
// the lowest bit of the second. Setting an item keeps those already set: 0x8000 becomes 0x8001.
TEST(R3300BitSets, ItemsCountFromOneAcrossRegisters)
{
    std::array<std::uint16_t, 2> block{};
    SetBitSetItem(block, 16);
    SetBitSetItem(block, 17);
    EXPECT_EQ(block[0], 0x8000);
    EXPECT_EQ(block[1], 0x0001);
    SetBitSetItem(block, 1);
    EXPECT_EQ(block[0], 0x8001);

    const std::array<std::uint16_t, 2> status{0x8000, 0x0001};
    for (int item = 1; item <= 32; ++item)
        EXPECT_EQ(IsBitSetItem(status, item), item == 16 || item == 17) << item;
}

// Two registers hold items 1 to 32; testing and setting check the range alike, and a refused item
// changes no register.
TEST(R3300BitSets, ItemsOutsideTheBlockAreRefused)
{
    std::array<std::uint16_t, 2> block{};
    for (const int item : {0, -1, 33})
        EXPECT_EQ(ErrorOf([&] { IsBitSetItem(block, item); }),
                  "ERangeError: Bit set item " + std::to_string(item) + " is outside a block of 2 registers");
    EXPECT_EQ(ErrorOf([&] { SetBitSetItem(block, 33); }),
              "ERangeError: Bit set item 33 is outside a block of 2 registers");
    EXPECT_EQ(block, (std::array<std::uint16_t, 2>{}));
}

TEST(R3300Notification, AcknowledgementFrame)
{
    // This is a Modbus ASCII frame: a colon, the bytes as hexadecimal pairs, a checksum and CR LF.
    // The bytes F7 64 10 00 A5 A5 add up to 0x2B5; the low byte B5 negated is the closing 4B, so
    // changing any byte changes the checksum too.
    EXPECT_EQ(R3300NotifyAck(), ":F7641000A5A54B\r\n");
}
