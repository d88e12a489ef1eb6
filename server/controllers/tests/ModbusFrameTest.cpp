/*
 * Checks one frame class in both directions: building the ASCII text of a Modbus frame from
 * address, function and data, and taking such text apart again. Parsing is also validation, so
 * malformed text and exception replies surface as errors from SetText, which the tests compare as
 * text through ErrorOf. Data reads move an index kept in the frame, so their order matters.
 */
#include "server/controllers/r3300/uCvModBSubFrame.h"

#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <array>

using namespace server;

namespace {

// Address 247 is F7, then come function 03, the words 1400 and 0010, and the LRC. The bytes before
// the LRC add up to 0x11E; the low byte 1E negated gives E2.
const std::string ReadFrame = ":F70314000010E2\r\n";

} // namespace

TEST(ModbusFrame, WritesAndParsesTheWireText)
{
    TCvModBSubFrame frame;
    frame.Add(247, 3, std::array<std::uint16_t, 2>{0x1400, 0x0010});
    EXPECT_EQ(frame.GetText(), ReadFrame);

    TCvModBSubFrame parsed;
    parsed.SetText(ReadFrame);
    EXPECT_EQ(parsed.Address(), 247);
    EXPECT_EQ(parsed.Func(), 3);
    EXPECT_EQ(parsed.Data(), (std::vector<std::uint8_t>{0x14, 0x00, 0x00, 0x10}));
    // Words are read high byte first, and each read goes on where the last one stopped: the word
    // takes bytes 0 and 1, the byte read after it takes byte 2.
    EXPECT_EQ(parsed.ReadDataWord(), 0x1400);
    EXPECT_EQ(parsed.ReadDataByte(), 0x00);

    // Lower-case digits are accepted.
    parsed.SetText(":f70314000010e2\r\n");
    EXPECT_EQ(parsed.ByteCount(), 4);
}

TEST(ModbusFrame, RefusesMalformedText)
{
    // The form is checked before the LRC: ":F703" has a wrong LRC too, yet counts as an invalid
    // frame. F709 and F78386 have matching LRCs (F7 + 09 and F7 + 83 + 86 both end in 00), so it
    // is their length that refuses them.
    const struct {
        const char *Text;
        const char *Error;
    } cases[] = {
        {":F70314000010E3\r\n", "ECvInvalidModbusFrame: Invalid Modbus LRC::F70314000010E3\r\n"},
        {"F70314000010E2\r\n", "ECvInvalidModbusFrame: Invalid Modbus Frame:Invalid Modbus Frame"},
        {":F70314000010E2", "ECvInvalidModbusFrame: Invalid Modbus Frame:Invalid Modbus Frame"},
        {":F703\r\n", "ECvInvalidModbusFrame: Invalid Modbus Frame:Invalid Modbus Frame"},
        // Address and LRC only: no function code.
        {":F709\r\n", "ECvInvalidModbusFrame: Invalid Modbus Frame:Invalid Modbus Frame"},
        // An exception reply without its code.
        {":F78386\r\n", "ECvInvalidModbusFrame: Invalid Modbus Frame:Invalid Modbus Frame"},
        {":F70314000010G2\r\n", "ECvInvalidModbusFrame: Invalid Modbus Frame:Invalid Modbus Frame"},
    };
    for (const auto &c : cases) {
        TCvModBSubFrame frame;
        EXPECT_EQ(ErrorOf([&] { frame.SetText(c.Text); }), c.Error) << c.Text;
    }
}

TEST(ModbusFrame, ExceptionRepliesNameTheirCode)
{
    const auto reply = [](std::uint8_t function, std::uint8_t code) {
        TCvModBSubFrame frame;
        frame.Add(247, function, {});
        frame.AddDataByte(code);
        return frame.GetText();
    };
    TCvModBSubFrame frame;
    // 0x83 is function 3 with the high bit set, which marks an exception reply in Modbus. 0xE4
    // below is 0x64 with that bit and raises an error class of its own.
    EXPECT_EQ(ErrorOf([&] { frame.SetText(reply(0x83, 2)); }),
              "ECvModbusException: Modbus exception returned from R3300: Illegal data address.");
    EXPECT_EQ(ErrorOf([&] { frame.SetText(reply(0x83, 9)); }),
              "ECvModbusException: Modbus exception returned from R3300: Unknown Exception.");
    EXPECT_EQ(ErrorOf([&] { frame.SetText(reply(0xE4, 1)); }),
              "ECvModbusNotifyException: Modbus exception returned from R3300: Illegal function call.");
}

TEST(ModbusFrame, ReadsPastTheDataAreRefused)
{
    TCvModBSubFrame frame;
    frame.Add(247, 3, {});
    frame.AddDataByte(0x0A);
    frame.AddDataByte(0xFF);
    frame.AddDataByte(0x01);
    // Moves the index to 2, with one byte left. The refused word read must not move it, or the
    // byte read after it would fail as well.
    frame.ReadDataWord();
    EXPECT_EQ(ErrorOf([&] { frame.ReadDataWord(); }),
              "ECvModbSubFrame: Word read out of bounds.[Index=2,Length=3,Data=(0A,FF,01)]");
    frame.ReadDataByte();
    EXPECT_EQ(ErrorOf([&] { frame.ReadDataByte(); }),
              "ECvModbSubFrame: BytesRead out of bounds.[Index=3,Length=3,Data=(0A,FF,01)]");
    // F7 + 03 + 14 is 0x10E; the low byte 0E negated gives F2.
    EXPECT_EQ(TCvModBSubFrame::CalcLRC(std::array<std::uint8_t, 3>{0xF7, 0x03, 0x14}), 0xF2);
}
