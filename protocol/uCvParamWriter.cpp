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

TCvParamWIndyCompression::TCvParamWIndyCompression(TIndyCompression &transport, bool pass)
    : FIndyCompression(transport), FPass(pass), FUncaughtAtCreation(std::uncaught_exceptions()),
      FStream(pass ? "Y" : "N")
{
}

TCvParamWIndyCompression::~TCvParamWIndyCompression()
{
    if (FPass && !FCommitted && std::uncaught_exceptions() <= FUncaughtAtCreation)
        KroLog("RPC writer released without Commit: no reply was sent", kltError);
}

void TCvParamWIndyCompression::AddShortText(TCvTypes code, const std::string &text)
{
    // Number texts never come near 255 bytes.
    AddCode(code);
    FStream += static_cast<char>(text.size());
    FStream += text;
    ++FCount;
}

void TCvParamWIndyCompression::AddLongText(TCvTypes code, std::string_view bytes)
{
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
    AddCode(cvIntegers);
    AddInteger(list.Count());
    for (int i = 0; i < list.Count(); ++i)
        AddInteger(list.Get(i));
    ++FCount;
}

void TCvParamWIndyCompression::AddDouble(double value)
{
    AddShortText(cvDouble, KroFloatToStr(value));
}

void TCvParamWIndyCompression::AddCurrency(TCurrency value)
{
    AddShortText(cvCurrency, KroFloatToStr(static_cast<double>(value) / 10000.0));
}

void TCvParamWIndyCompression::AddDateTime(TDateTime value)
{
    const TDateTimeParts parts = DecodeDateTime(value);
    if (parts.Year < 1 || parts.Year > 9999)
        throw EConvertError("Date-time out of range to send");
    char digits[18];
    std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d%02d%03d", parts.Year, parts.Month, parts.Day, parts.Hour,
                  parts.Minute, parts.Second, parts.Millisecond);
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
    FCommitted = true;
    if (FPass && std::uncaught_exceptions() > FUncaughtAtCreation)
        throw ECvParamError("RPC Write failed due to the existance of an exception");
    FStream += CvHex8(static_cast<std::uint32_t>(FCount));
    FIndyCompression.TransmitPacketExZip(FStream);
}

void SendErrorReply(TIndyCompression &transport, std::string_view text)
{
    TCvParamWIndyCompression writer(transport, false);
    writer.AddParam(text);
    writer.Commit();
}
