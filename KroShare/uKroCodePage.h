#pragma once

#include <string>
#include <string_view>

namespace kroshare {

// Windows-1252 <-> UTF-8, for peers and files that speak 8-bit text. The
// five bytes 1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for
// the control characters of the same number, so every byte survives a round
// trip.

std::string AnsiToUtf8(std::string_view ansi);

// A character 1252 cannot show becomes "?", and so does every byte that is
// not part of a valid UTF-8 sequence.
std::string Utf8ToAnsi(std::string_view utf8);

} // namespace kroshare
