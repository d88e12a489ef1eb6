/*
 * Builds outgoing Modbus ASCII frames and takes received ones apart. A request is assembled in
 * FAddress, FFunc and FData and turned into wire text by GetText. SetText goes the other way: it
 * checks the text and its LRC, fills the same fields and rewinds the cursor FBytesRead, after
 * which ReadDataByte and ReadDataWord consume FData in order. Failures are reported as exceptions,
 * and a controller's exception reply has a type of its own so that callers can tell it from a
 * garbled frame.
 */
#include "server/controllers/r3300/uCvModBSubFrame.h"

#include <array>

namespace server {

namespace {

const char *ExceptionText(int code)
{
    switch (code) {
    case 1: return "Illegal function call.";
    case 2: return "Illegal data address.";
    case 3: return "Illegal data value.";
    case 4: return "Slave device failure.";
    case 5: return "Acknowledge.";
    case 6: return "Slave device busy.";
    case 7: return "Negative Acknowledge.";
    case 8: return "Memory Parity Error.";
    default: return "Unknown Exception.";
    }
}

constexpr char HexDigits[] = "0123456789ABCDEF";

void AppendHex(std::string &text, std::uint8_t value)
{
    // High nibble first: 0x3A is appended as "3" and then "A".
    text += HexDigits[value >> 4];
    text += HexDigits[value & 0x0F];
}

// The value of each hex digit, -1 for every other character: a reply is
// decoded a character at a time.
constexpr auto HexValues = [] {
    std::array<std::int8_t, 256> values{};
    // Without the fill every entry outside the digits would stay 0 and pass for the digit "0".
    values.fill(-1);
    for (int c = '0'; c <= '9'; ++c)
        values[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) {
        values[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'A' + 10);
        values[static_cast<std::size_t>(c - 'A' + 'a')] = static_cast<std::int8_t>(c - 'A' + 10);
    }
    return values;
}();

int HexValue(char c)
{
    // The cast matters where char is signed: a character above 0x7F would otherwise be a negative
    // index.
    return HexValues[static_cast<unsigned char>(c)];
}

[[noreturn]] void RaiseInvalidFrame()
{
    throw ECvInvalidModbusFrame("Invalid Modbus Frame");
}

} // namespace

ECvModbusException::ECvModbusException(int code)
    : ECvModbSubFrame(std::string("Modbus exception returned from R3300: ") + ExceptionText(code)), FCode(code)
{
}

void TCvModBSubFrame::Add(std::uint8_t address, std::uint8_t function, std::span<const std::uint16_t> words)
{
    FAddress = address;
    FFunc = function;
    // The words replace earlier data, whereas AddDataByte and AddDataWord append to it.
    FData.clear();
    for (std::uint16_t word : words)
        AddDataWord(word);
}

void TCvModBSubFrame::AddDataByte(std::uint8_t value)
{
    FData.push_back(value);
}

void TCvModBSubFrame::AddDataWord(std::uint16_t value)
{
    FData.push_back(static_cast<std::uint8_t>(value >> 8));
    FData.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

void TCvModBSubFrame::Clear()
{
    FData.clear();
    FFunc = 0;
    FAddress = 0;
    FBytesRead = 0;
}

std::uint8_t TCvModBSubFrame::CalcLRC(std::span<const std::uint8_t> bytes)
{
    std::uint8_t sum = 0;
    for (std::uint8_t b : bytes)
        sum = static_cast<std::uint8_t>(sum + b);
    // The two's complement of the sum modulo 256, so that the bytes and their LRC add up to 0. For
    // F7 03 the sum is FA and the LRC 06.
    return static_cast<std::uint8_t>(-sum);
}

std::string TCvModBSubFrame::GetText() const
{
    std::string text;
    text.reserve(1 + 2 * (FData.size() + 3) + 2);
    text += ':';
    AppendHex(text, FAddress);
    AppendHex(text, FFunc);
    // The same sum as in CalcLRC, kept while the text is written so that the bytes need not be
    // gathered in a buffer first.
    std::uint8_t sum = static_cast<std::uint8_t>(FAddress + FFunc);
    for (std::uint8_t b : FData) {
        AppendHex(text, b);
        sum = static_cast<std::uint8_t>(sum + b);
    }
    AppendHex(text, static_cast<std::uint8_t>(-sum));
    text += "\r\n";
    return text;
}

void TCvModBSubFrame::SetText(std::string_view text)
{
    try {
        // At least seven characters, so cutting off the colon and CR LF below cannot underflow.
        if (text.size() <= 6 || text.front() != ':' || !text.ends_with("\r\n"))
            RaiseInvalidFrame();
        const std::string_view digits = text.substr(1, text.size() - 3);
        std::vector<std::uint8_t> bytes(digits.size() / 2);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const int high = HexValue(digits[2 * i]);
            const int low = HexValue(digits[2 * i + 1]);
            if (high < 0 || low < 0)
                RaiseInvalidFrame();
            bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
        }
        // Address and function at least; the received LRC follows.
        if (bytes.size() < 3)
            RaiseInvalidFrame();
        const std::uint8_t received = bytes.back();
        bytes.pop_back();
        if (CalcLRC(bytes) != received)
            throw ECvInvalidModbusLRC("Invalid Modbus LRC:" + std::string(text));
        // The high bit of the function byte marks an exception reply, and the byte after it is the
        // code. The bytes 83 02 thus mean function 3 and "Illegal data address."
        const bool exceptionReply = (bytes[1] & 0x80) != 0;
        if (exceptionReply && bytes.size() < 3)
            RaiseInvalidFrame();
        // Nothing is stored before this point, so malformed text leaves the frame as it was.
        FAddress = bytes[0];
        FFunc = static_cast<std::uint8_t>(bytes[1] & 0x7F);
        if (exceptionReply) {
            if (FFunc == ModbusFunction::Notification)
                throw ECvModbusNotifyException(bytes[2]);
            throw ECvModbusException(bytes[2]);
        }
        FData.assign(bytes.begin() + 2, bytes.end());
        FBytesRead = 0;
    } catch (const ECvInvalidModbusLRC &e) {
        // A wrong LRC leaves as the general frame error with its own message. This handler has to
        // precede the std::exception one, which would add a second prefix.
        throw ECvInvalidModbusFrame(e.Message());
    } catch (const ECvModbusException &) {
        // Passed on unchanged, so the caller keeps the exception code and the notification type.
        throw;
    } catch (const std::exception &e) {
        throw ECvInvalidModbusFrame(std::string("Invalid Modbus Frame:") + e.what());
    }
}

std::uint8_t TCvModBSubFrame::ReadDataByte()
{
    if (FBytesRead >= ByteCount())
        throw ECvModbSubFrame("BytesRead out of bounds." + EncodeDebugString());
    return FData[static_cast<std::size_t>(FBytesRead++)];
}

std::uint16_t TCvModBSubFrame::ReadDataWord()
{
    // Both bytes are checked before the cursor moves, so a refused read consumes nothing.
    if (FBytesRead + 2 > ByteCount())
        throw ECvModbSubFrame("Word read out of bounds." + EncodeDebugString());
    const auto position = static_cast<std::size_t>(FBytesRead);
    FBytesRead += 2;
    // The first byte is the high one: 01 2C reads as 300.
    return static_cast<std::uint16_t>(FData[position] << 8 | FData[position + 1]);
}

std::string TCvModBSubFrame::EncodeDebugString() const
{
    std::string text = "[Index=" + std::to_string(FBytesRead) + ",Length=" + std::to_string(FData.size()) + ",Data=(";
    for (std::uint8_t b : FData) {
        AppendHex(text, b);
        text += ',';
    }
    // Drops the last comma (with no data, the opening parenthesis).
    text.pop_back();
    return text + ")]";
}

} // namespace server
