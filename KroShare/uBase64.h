#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kroshare {

// Standard Base64 with padding, the form enciphered values take in this
// system's INI files.

std::string Base64Encode(std::string_view bytes);
// Nothing when the text is not standard Base64 with its padding.
std::optional<std::string> Base64Decode(std::string_view text);

} // namespace kroshare
