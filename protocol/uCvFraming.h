#pragma once

#include "protocol/uCvTransport.h"
#include "protocol/uProtocolNamespace.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace protocol {

// Framed texts: 8 upper-case hexadecimal digits of the length in bytes, then
// the bytes. Login texts, call names and the two texts of a notification
// travel this way, in the 8-bit code page: a text is written as
// Windows-1252 and read as 7-bit ASCII, every byte above 127 becoming "?".

// Writes go out in pieces of at most this many bytes, one write each.
inline constexpr std::size_t CvWritePiece = 1024;

// Caps on the length of a framed text the reader accepts; a longer one fails
// the connection before its bytes are read. The server reads login texts and
// call names under CvMaxLoginText; a client reads the server's login texts
// under it too, and notification texts under CvMaxNotificationText.
inline constexpr std::size_t CvMaxLoginText = 1024;
inline constexpr std::size_t CvMaxNotificationText = 1024 * 1024;

// "0000001A" for 26.
std::string CvHex8(std::uint32_t value);
// Exactly 8 hexadecimal digits of either case; nothing for anything else.
std::optional<std::uint32_t> CvParseHex8(std::string_view text);

// Writes the text as a framed text; a write failure is raised.
void PutDataP(TCvTransport &connection, std::string_view text);
// The same, but a write failure closes the connection and answers false.
bool PutData(TCvTransport &connection, std::string_view text) noexcept;
// The bytes as they stand, with no length in front (the "*" of a
// notification).
void PutString(TCvTransport &connection, std::string_view bytes);

// Reads one framed text. A length field that is no hexadecimal number, or is
// 0 or negative as a 32-bit integer, gives the empty text and nothing more is
// read; a length above maxLength raises ECvProtocolError. Every failure is
// logged and raised.
std::string GetDataP(TCvTransport &connection, std::size_t maxLength);

} // namespace protocol
