#pragma once

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"
#include "protocol/uCvParamTypes.h"
#include "protocol/uIndyCompression.h"
#include "protocol/uProtocolNamespace.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kroshare {
class TItem;
class TItems;
} // namespace kroshare

namespace protocol {

// Misuse of a parameter packet: a value read with the wrong type, a writer
// committed twice.
KRO_DECLARE_EXCEPTION(ECvParamError, Exception);

// One received parameter packet, handing out its values in order; each read
// checks the type code. An error packet raises ERPCServerException with the
// sender's text as soon as it is received.
//
// Bounded: every length is checked against the bytes the packet holds before
// anything is allocated; reading past the values raises EReadError.
// Belongs to the thread that created it.
class TCvParamRIndyCompression {
public:
    // Receives one packet from the transport at once. Receive failures but a
    // time-out are logged and raised.
    explicit TCvParamRIndyCompression(TIndyCompression &transport);
    // Reads the packet from its uncompressed bytes.
    static TCvParamRIndyCompression FromPacket(std::string packet);

    std::int32_t ParamCount() const { return FCount; }
    std::int32_t ParamsRead() const { return FPCount; }

    // A text, converted from Windows-1252.
    std::string GetParam();
    // A string parameter's bytes unconverted (file contents).
    std::string GetBytes();
    std::int32_t GetInteger();
    // Appends the elements to the list.
    void GetIntegers(TIntegerList &list);
    double GetDouble();
    // Rounded to the nearest ten-thousandth, halves to even.
    TCurrency GetCurrency();
    TDateTime GetDateTime();
    bool GetBoolean();
    std::vector<bool> GetBooleans();
    // The bytes of one BMP file.
    std::string GetBitmap();
    // nullptr for a missing record.
    std::unique_ptr<TItem> GetItem();
    // The record is appended to the owner list, which owns it.
    TItem *GetItem(TItems &owner);
    // Appends the records to the list.
    void GetItems(TItems &list);

private:
    TCvParamRIndyCompression() = default;
    // Checks the flag and reads the count; raises for an error packet.
    void Parse();
    std::size_t Left() const { return FEnd - FPosition; }
    void Need(std::size_t count) const;
    // Takes the code byte when it is the expected one; otherwise raises and
    // leaves the position on it.
    void ReadCode(TCvTypes expected);
    std::string_view Take(std::size_t count);
    // One length byte, then that many bytes.
    std::string ReadShortText();
    // 8 hexadecimal digits of length, then that many bytes.
    std::string ReadLongText();
    // The record XML of a cvItem or cvItems parameter, in UTF-8.
    std::string ReadXml(TCvTypes code);

    std::string FStream;
    std::size_t FPosition = 0;
    // Where the values end and the count begins.
    std::size_t FEnd = 0;
    bool FPass = false;
    std::int32_t FCount = 0;
    std::int32_t FPCount = 0;
};

} // namespace protocol
