#include "protocol/uCvFraming.h"

#include "KroShare/uKroCodePage.h"
#include "KroShare/uKroLog.h"
#include "protocol/uCvProtocolErrors.h"

#include <algorithm>

namespace protocol {

namespace {

void WriteInPieces(TCvTransport &connection, std::string_view bytes)
{
    for (std::size_t at = 0; at < bytes.size(); at += CvWritePiece)
        connection.Write(bytes.substr(at, CvWritePiece));
}

void WriteFramed(TCvTransport &connection, std::string_view text)
{
    const std::string ansi = Utf8ToAnsi(text);
    connection.Write(CvHex8(static_cast<std::uint32_t>(ansi.size())));
    WriteInPieces(connection, ansi);
}

} // namespace

std::string CvHex8(std::uint32_t value)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text(8, '0');
    for (int i = 7; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = Digits[value & 0xF];
    return text;
}

std::optional<std::uint32_t> CvParseHex8(std::string_view text)
{
    if (text.size() != 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return std::nullopt;
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return value;
}

void PutDataP(TCvTransport &connection, std::string_view text)
{
    WriteFramed(connection, text);
}

bool PutData(TCvTransport &connection, std::string_view text) noexcept
{
    try {
        WriteFramed(connection, text);
        return true;
    } catch (const std::exception &) {
        connection.Close();
        return false;
    }
}

void PutString(TCvTransport &connection, std::string_view bytes)
{
    WriteInPieces(connection, bytes);
}

std::string GetDataP(TCvTransport &connection, std::size_t maxLength)
{
    std::string lengthField;
    try {
        char field[8];
        connection.Read(field, sizeof field);
        lengthField.assign(field, sizeof field);
        const std::optional<std::uint32_t> length = CvParseHex8(lengthField);
        // The length is a signed 32-bit number on the wire.
        if (!length || static_cast<std::int32_t>(*length) <= 0)
            return {};
        if (*length > maxLength)
            throw ECvProtocolError("Framed text of " + std::to_string(*length) + " bytes exceeds the limit of " +
                                   std::to_string(maxLength));
        std::string text(*length, '\0');
        connection.Read(text.data(), text.size());
        std::replace_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 127; }, '?');
        return text;
    } catch (const std::exception &e) {
        KroLog("GetDataP for data:" + lengthField + " from remote host:" + connection.PeerAddress() +
                   " exception:" + e.what() + " class:" + CvExceptionClassName(e),
               kltNormal);
        throw;
    }
}

} // namespace protocol
