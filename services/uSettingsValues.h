#pragma once

#include "KroShare/uIniFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <string>
#include <type_traits>

using namespace kroshare;

// How the services read the values of their settings files (import, export,
// controller backup): a value that does not read keeps its default.
namespace SettingsValues {

// Absolute as written, else relative to the base folder; "\" separators of
// older files read as "/".
inline std::filesystem::path FolderOf(std::string value, const std::filesystem::path &baseFolder)
{
    std::replace(value.begin(), value.end(), '\\', '/');
    const std::filesystem::path path(value);
    return (path.is_absolute() ? path : baseFolder / path).lexically_normal();
}

// The key's text, or `fallback` when it is missing or empty.
inline std::string TextOr(const TIniFile &file, const char *section, const char *key, const std::string &fallback)
{
    const std::string text = file.ReadString(section, key, "");
    return text.empty() ? fallback : text;
}

// A whole number not below `minimum`, else `fallback`.
template <typename TNumber>
TNumber NumberOr(const TIniFile &file, const char *section, const char *key, TNumber fallback,
                 std::type_identity_t<TNumber> minimum)
{
    const std::string text = file.ReadString(section, key, "");
    TNumber value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value >= minimum ? value : fallback;
}

// "1"/"0" as the old program wrote them, and "true"/"false" in any case.
inline bool BoolOr(const TIniFile &file, const char *section, const char *key, bool fallback)
{
    std::string text = file.ReadString(section, key, "");
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    if (text == "true" || text == "1")
        return true;
    if (text == "false" || text == "0")
        return false;
    return fallback;
}

} // namespace SettingsValues
