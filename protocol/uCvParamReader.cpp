/*
 * Turns the bytes of one parameter packet back into typed values. The receiving constructor and
 * FromPacket both fill FStream and run Parse, which fixes the range of the values and puts the
 * position on the first one. The getters then move that single position forward, so they must be
 * called in the order the values were written. They go through ReadCode and Take, which check the
 * bytes left before moving, and they add to FPCount once a value has been read.
 */
#include "protocol/uCvParamReader.h"

#include "KroShare/uItemPersistence.h"
#include "KroShare/uItems.h"
#include "KroShare/uKroCodePage.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroUtils.h"
#include "platform/uCallStack.h"
#include "protocol/uCvBitmap.h"
#include "protocol/uCvFraming.h"
#include "protocol/uCvProtocolErrors.h"

#include <algorithm>

namespace protocol {

namespace {

constexpr std::size_t CountSize = 8;
// The shortest complete cvInt and cvBoolean parameters, which bound the
// element counts of lists.
constexpr std::size_t ShortestInteger = 3;
// A code byte and the Y or N; an integer has a code byte, a length byte and at least one digit.
constexpr std::size_t ShortestBoolean = 2;

[[noreturn]] void NotAnInteger(std::string_view text)
{
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The number text times 10,000, worked out on the decimal digits so that a
// half is a half: rounded to the nearest integer, halves to even.
TCurrency CurrencyFromText(const std::string &text)
{
    const auto fail = [&]() -> TCurrency { throw EConvertError("'" + text + "' is not a valid currency value"); };
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    std::string digits;
    // Starting at 4 multiplies by 10,000, and each decimal place takes one off: "1.5" gives digits
    // "15" and exponent 3, hence 15000.
    long exponent = 4;
    for (; at < text.size() && IsDigit(text[at]); ++at)
        digits += text[at];
    if (at < text.size() && text[at] == '.')
        for (++at; at < text.size() && IsDigit(text[at]); ++at, --exponent)
            digits += text[at];
    if (digits.empty())
        return fail();
    if (at < text.size() && (text[at] == 'E' || text[at] == 'e')) {
        ++at;
        long sign = 1;
        if (at < text.size() && (text[at] == '-' || text[at] == '+'))
            sign = text[at++] == '-' ? -1 : 1;
        if (at == text.size())
            return fail();
        // The cap keeps a long exponent from overflowing. A short text has at most 255 bytes, so a
        // power this large already decides the result: out of range, or rounded to zero.
        long power = 0;
        for (; at < text.size() && IsDigit(text[at]); ++at)
            power = std::min(power * 10 + (text[at] - '0'), 100000L);
        exponent += sign * power;
    }
    if (at != text.size())
        return fail();

    // For all zeros the search returns npos, and the minimum turns that into erasing everything.
    // Such a text is zero whatever its exponent.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.empty())
        return 0;
    if (exponent > 0) {
        // 19 digits stay below 10 to the 19th, which fits in 64 unsigned bits, so the loop that
        // builds the value cannot wrap. The same bound is applied to the whole part below.
        if (digits.size() + static_cast<std::size_t>(exponent) > 19)
            return fail();
        digits.append(static_cast<std::size_t>(exponent), '0');
        exponent = 0;
    }
    const std::size_t cut = static_cast<std::size_t>(-exponent);
    const std::string whole = cut >= digits.size() ? std::string() : digits.substr(0, digits.size() - cut);
    // When the cut reaches past the digits, zeros fill the gap so that the first character is
    // still the tenths: digit "5" with a cut of 3 gives "005", which rounds down.
    const std::string fraction =
        cut >= digits.size() ? std::string(cut - digits.size(), '0') + digits : digits.substr(digits.size() - cut);
    if (whole.size() > 19)
        return fail();
    std::uint64_t value = 0;
    for (const char c : whole)
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (!fraction.empty()) {
        // Tells an exact half from more than a half: "0.00015" leaves whole 1 and fraction "5",
        // and the odd 1 goes up to 2, while "0.00025" stays at 2.
        const bool moreThanHalf = fraction.find_first_not_of('0', 1) != std::string::npos;
        if (fraction[0] > '5' || (fraction[0] == '5' && (moreThanHalf || value % 2 == 1)))
            ++value;
    }
    // The negative side reaches one further than the positive one. Negating while still unsigned
    // lets the most negative value through without signed overflow.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    if (value > limit)
        return fail();
    return negative ? static_cast<TCurrency>(0 - value) : static_cast<TCurrency>(value);
}

} // namespace

TCvParamRIndyCompression::TCvParamRIndyCompression(TIndyCompression &transport)
{
    try {
        transport.ReceivePacketExUnZip(FStream);
    } catch (const ECvReadTimeout &) {
        // A time-out passes up unlogged, so this handler has to stand before the ones that log.
        throw;
    } catch (const ECvNetworkError &e) {
        KroLog("TCPCONNECTION:" + CvThreadCallName() + " " + e.ClassName() + platform::CallStackText(), kltException);
        throw;
    } catch (const std::exception &) {
        KroLog("TCPCONNECTION:" + CvThreadCallName() + " " + platform::CallStackText(), kltException);
        throw;
    }
    // Outside the try block, so an error packet or a malformed one is not logged as a receive
    // failure.
    Parse();
}

TCvParamRIndyCompression TCvParamRIndyCompression::FromPacket(std::string packet)
{
    TCvParamRIndyCompression reader;
    reader.FStream = std::move(packet);
    reader.Parse();
    return reader;
}

void TCvParamRIndyCompression::Parse()
{
    // The shortest packet is the flag and the count, 9 bytes, as in "Y00000000". The check also
    // keeps the subtraction below from wrapping.
    if (FStream.size() < 1 + CountSize)
        throw EReadError("Stream read error");
    FPass = FStream[0] == 'Y';
    const std::string_view count = std::string_view(FStream).substr(FStream.size() - CountSize);
    const std::optional<std::uint32_t> value = CvParseHex8(count);
    if (!value)
        NotAnInteger(count);
    FCount = static_cast<std::int32_t>(*value);
    // The position and the end must be set before GetParam runs for an error packet, since its
    // reads are checked against them.
    FPosition = 1;
    FEnd = FStream.size() - CountSize;
    // Any flag but "Y" marks an error packet. Its first parameter must be a string, or the read
    // itself raises instead.
    if (!FPass)
        throw ERPCServerException(GetParam());
}

void TCvParamRIndyCompression::Need(std::size_t count) const
{
    // Compares with what is left rather than adding to the position, so a huge count cannot wrap
    // past the check.
    if (count > Left())
        throw EReadError("Stream read error");
}

void TCvParamRIndyCompression::ReadCode(TCvTypes expected)
{
    Need(1);
    if (static_cast<unsigned char>(FStream[FPosition]) != expected)
        throw ECvParamError("Invalid param type to read");
    ++FPosition;
}

// The view points into FStream, so callers copy or convert what they keep. A failed check leaves
// the position where it was.
std::string_view TCvParamRIndyCompression::Take(std::size_t count)
{
    Need(count);
    const std::string_view bytes = std::string_view(FStream).substr(FPosition, count);
    FPosition += count;
    return bytes;
}

std::string TCvParamRIndyCompression::ReadShortText()
{
    const auto length = static_cast<unsigned char>(Take(1)[0]);
    return std::string(Take(length));
}

std::string TCvParamRIndyCompression::ReadLongText()
{
    const std::string_view field = Take(8);
    const std::optional<std::uint32_t> length = CvParseHex8(field);
    if (!length)
        NotAnInteger(field);
    // The length can claim up to 4 GB, but Take checks it against the packet before the string is
    // allocated.
    return std::string(Take(*length));
}

std::string TCvParamRIndyCompression::GetParam()
{
    return AnsiToUtf8(GetBytes());
}

std::string TCvParamRIndyCompression::GetBytes()
{
    ReadCode(cvString);
    std::string bytes = ReadLongText();
    ++FPCount;
    return bytes;
}

std::int32_t TCvParamRIndyCompression::GetInteger()
{
    ReadCode(cvInt);
    const std::string text = ReadShortText();
    int value;
    if (!TryStrToInt(text, value))
        NotAnInteger(text);
    // Counted only after the conversion succeeds; on a bad number the position has already passed
    // the text.
    ++FPCount;
    return value;
}

// Nested values count themselves through GetInteger, so a list of 3 adds 5 to FPCount: the count,
// three elements and the list.
void TCvParamRIndyCompression::GetIntegers(TIntegerList &list)
{
    ReadCode(cvIntegers);
    const std::int32_t count = GetInteger();
    // A negative count would become a huge unsigned number in the cast below.
    if (count < 0)
        throw EConvertError("Invalid element count " + std::to_string(count));
    // Refuses an impossible count before the list grows: 1000 elements need at least 3000 bytes
    // left. An element that fails later leaves the earlier ones in the caller's list.
    Need(static_cast<std::size_t>(count) * ShortestInteger);
    for (std::int32_t i = 0; i < count; ++i)
        list.Add(GetInteger());
    ++FPCount;
}

double TCvParamRIndyCompression::GetDouble()
{
    ReadCode(cvDouble);
    const double value = KroStrToFloat(ReadShortText());
    ++FPCount;
    return value;
}

TCurrency TCvParamRIndyCompression::GetCurrency()
{
    ReadCode(cvCurrency);
    const TCurrency value = CurrencyFromText(ReadShortText());
    ++FPCount;
    return value;
}

TDateTime TCvParamRIndyCompression::GetDateTime()
{
    ReadCode(cvDateTime);
    const std::string text = ReadShortText();
    // yyyymmddhhnnsszzz
    if (text.size() != 17 || text.find_first_not_of("0123456789") != std::string::npos)
        throw EConvertError("'" + text + "' is not a valid date and time");
    // The check above guarantees 17 digits, so stoi cannot fail here. "20240131235959123" splits
    // into 2024, 01, 31, 23, 59, 59 and 123.
    const auto field = [&](std::size_t at, std::size_t width) { return std::stoi(text.substr(at, width)); };
    const TDateTime value = EncodeDateTime(field(0, 4), field(4, 2), field(6, 2), field(8, 2), field(10, 2),
                                          field(12, 2), field(14, 3));
    ++FPCount;
    return value;
}

bool TCvParamRIndyCompression::GetBoolean()
{
    ReadCode(cvBoolean);
    // Any byte other than "Y" reads as false.
    const bool value = Take(1)[0] == 'Y';
    ++FPCount;
    return value;
}

std::vector<bool> TCvParamRIndyCompression::GetBooleans()
{
    ReadCode(cvBooleans);
    const std::int32_t count = GetInteger();
    if (count < 0)
        throw EConvertError("Invalid element count " + std::to_string(count));
    // Must come before the vector is sized from the received count.
    Need(static_cast<std::size_t>(count) * ShortestBoolean);
    std::vector<bool> values(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = GetBoolean();
    ++FPCount;
    return values;
}

std::string TCvParamRIndyCompression::GetBitmap()
{
    ReadCode(cvBitmap);
    // A bitmap carries no length field, so its end comes from its own header. The view stops at
    // FEnd, which keeps the closing count out of it.
    const std::size_t length = CvBitmapFileLength(std::string_view(FStream).substr(FPosition, Left()));
    std::string bitmap(Take(length));
    ++FPCount;
    return bitmap;
}

// The position and FPCount have moved on before the caller parses the XML, so a record that fails
// to parse still counts as read.
std::string TCvParamRIndyCompression::ReadXml(TCvTypes code)
{
    ReadCode(code);
    std::string xml = AnsiToUtf8(ReadLongText());
    ++FPCount;
    return xml;
}

std::unique_ptr<TItem> TCvParamRIndyCompression::GetItem()
{
    return TItemPersistence_XML::AsItem(ReadXml(cvItem));
}

TItem *TCvParamRIndyCompression::GetItem(TItems &owner)
{
    return TItemPersistence_XML::AsItem(ReadXml(cvItem), owner);
}

void TCvParamRIndyCompression::GetItems(TItems &list)
{
    TItemPersistence_XML::AsItems(ReadXml(cvItems), list);
}

} // namespace protocol
