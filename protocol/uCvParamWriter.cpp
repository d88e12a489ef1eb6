/*
 * Encodes typed values into one growing packet and hands it to the transport on Commit. The
 * constructor writes the pass flag, each Add method appends a type code and its data and raises
 * FCount, and Commit closes the packet with that count. Values must be added in the order the peer
 * reads them. Checks that can refuse a value run before its code byte is written, so a refused
 * value leaves the packet as it was.
 */
#include "protocol/uCvParamWriter.h"

#include "KroShare/uItemPersistence.h"
#include "KroShare/uItems.h"
#include "KroShare/uKroCodePage.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroUtils.h"
#include "protocol/uCvBitmap.h"
#include "protocol/uCvFraming.h"
#include "protocol/uCvParamReader.h"

#include <cstdio>
#include <exception>
#include <optional>

namespace protocol {

namespace {

// The value in whole units, worked out on the integer so that every digit
// travels: fixed notation without trailing zeros, as the number text of a
// double has it ("12.3456", "-0.5", "922337203685477.5807").
std::string CurrencyText(TCurrency value)
{
    // The magnitude as unsigned, so that the most negative value has one.
    const std::uint64_t magnitude =
        value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string text = value < 0 ? "-" : "";
    text += std::to_string(magnitude / 10000);
    if (const std::uint64_t fraction = magnitude % 10000; fraction != 0) {
        std::string digits = std::to_string(fraction);
        // Restores the leading zeros the number lost: 10050 has fraction 50, padded to "0050" and
        // trimmed to "005", giving "1.005".
        digits.insert(0, 4 - digits.size(), '0');
        digits.erase(digits.find_last_not_of('0') + 1);
        text += '.' + digits;
    }
    return text;
}

} // namespace

// The number of exceptions in flight is kept as a baseline, so a writer created during unwinding
// only reacts to exceptions that start later.
TCvParamWIndyCompression::TCvParamWIndyCompression(TIndyCompression &transport, bool pass)
    : FIndyCompression(transport), FPass(pass), FUncaughtAtCreation(std::uncaught_exceptions()),
      FStream(pass ? "Y" : "N")
{
}

TCvParamWIndyCompression::~TCvParamWIndyCompression()
{
    // Error writers, committed writers and those dropped by a newer exception stay silent.
    if (FPass && !FCommitted && std::uncaught_exceptions() <= FUncaughtAtCreation)
        KroLog("RPC writer released without Commit: no reply was sent", kltError);
}

void TCvParamWIndyCompression::AddShortText(TCvTypes code, const std::string &text)
{
    // Number texts never come near 255 bytes.
    AddCode(code);
    // The length travels in one byte, so a text must not exceed 255 bytes.
    FStream += static_cast<char>(text.size());
    FStream += text;
    ++FCount;
}

void TCvParamWIndyCompression::AddLongText(TCvTypes code, std::string_view bytes)
{
    // The length field has 8 hexadecimal digits and can express no more than this.
    if (bytes.size() > UINT32_MAX)
        throw ECvParamError("Parameter too large to send");
    AddCode(code);
    FStream += CvHex8(static_cast<std::uint32_t>(bytes.size()));
    FStream += bytes;
    ++FCount;
}

void TCvParamWIndyCompression::AddParam(std::string_view text)
{
    AddLongText(cvString, Utf8ToAnsi(text));
}

void TCvParamWIndyCompression::AddBytes(std::string_view bytes)
{
    AddLongText(cvString, bytes);
}

void TCvParamWIndyCompression::AddInteger(std::int32_t value)
{
    AddShortText(cvInt, std::to_string(value));
}

void TCvParamWIndyCompression::AddIntegers(const TIntegerList &list)
{
    // The list's code comes first, then its size as an ordinary integer parameter. AddInteger
    // counts the size and each element, and the last increment counts the list, so 3 elements add
    // 5.
    AddCode(cvIntegers);
    AddInteger(list.Count());
    for (int i = 0; i < list.Count(); ++i)
        AddInteger(list.Get(i));
    ++FCount;
}

void TCvParamWIndyCompression::AddDouble(double value)
{
    AddShortText(cvDouble, KroFloatToExactStr(value));
}

void TCvParamWIndyCompression::AddCurrency(TCurrency value)
{
    AddShortText(cvCurrency, CurrencyText(value));
}

void TCvParamWIndyCompression::AddDateTime(TDateTime value)
{
    const std::optional<TDateTimeParts> parts = TryDecodeEncodableDateTime(value);
    if (!parts)
        throw EConvertError("Date-time out of range to send");
    // 17 digits and the terminating zero. The fixed widths matter, because the reader cuts the
    // fields out by position.
    char digits[18];
    std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d%02d%03d", parts->Year, parts->Month, parts->Day,
                  parts->Hour, parts->Minute, parts->Second, parts->Millisecond);
    AddShortText(cvDateTime, digits);
}

void TCvParamWIndyCompression::AddBoolean(bool value)
{
    AddCode(cvBoolean);
    FStream += value ? 'Y' : 'N';
    ++FCount;
}

void TCvParamWIndyCompression::AddBooleans(const std::vector<bool> &values)
{
    AddCode(cvBooleans);
    AddInteger(static_cast<std::int32_t>(values.size()));
    for (const bool value : values)
        AddBoolean(value);
    ++FCount;
}

void TCvParamWIndyCompression::AddBitmap(std::string_view bmpFile)
{
    // The reader finds the file's end by its header alone.
    if (CvBitmapFileLength(bmpFile) != bmpFile.size())
        throw EInvalidGraphic("Bitmap image is not valid");
    // Written without a length, unlike the other long values, which is why the size must match the
    // header exactly.
    AddCode(cvBitmap);
    FStream += bmpFile;
    ++FCount;
}

void TCvParamWIndyCompression::AddItem(const TItem *item)
{
    AddLongText(cvItem, Utf8ToAnsi(TItemPersistence_XML::AsString(item)));
}

void TCvParamWIndyCompression::AddItems(const TItems &items)
{
    std::string xml;
    TItemPersistence_XML::AsStringStream(items, xml);
    AddLongText(cvItems, Utf8ToAnsi(xml));
}

void TCvParamWIndyCompression::Commit()
{
    if (FCommitted)
        throw ECvParamError("RPC writer committed twice");
    // Set before anything can fail, so a failed send cannot be committed again with a second count
    // appended, and the destructor does not report a missing Commit.
    FCommitted = true;
    // Only pass writers are held back; an error packet may be sent while an exception is leaving.
    if (FPass && std::uncaught_exceptions() > FUncaughtAtCreation)
        throw ECvParamError("RPC Write failed due to the existance of an exception");
    // The count includes nested values: a text and a list of 3 integers give "00000006".
    FStream += CvHex8(static_cast<std::uint32_t>(FCount));
    FIndyCompression.TransmitPacketExZip(FStream);
}

void SendErrorReply(TIndyCompression &transport, std::string_view text)
{
    // With pass false the flag is "N", and the single string is what the reader's Parse raises as
    // ERPCServerException.
    TCvParamWIndyCompression writer(transport, false);
    writer.AddParam(text);
    writer.Commit();
}

} // namespace protocol
