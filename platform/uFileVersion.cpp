#include "platform/uFileVersion.h"

#include "platform/uPlatformError.h"

#include <charconv>
#include <fstream>
#include <string_view>

namespace platform {

namespace {

// Whether `text` is four dot-separated decimal numbers.
bool IsFourPartVersion(std::string_view text)
{
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (text.empty() || text.front() != '.')
                return false;
            text.remove_prefix(1);
        }
        unsigned long value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end == text.data())
            return false;
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    }
    return text.empty();
}

} // namespace

std::string GetExternalExeVersion(const std::string &programPath)
{
    const std::string versionPath = programPath + ".version";
    std::ifstream file(versionPath, std::ios::binary);
    if (!file)
        throw EPlatformError("No version information for " + programPath + ": " + versionPath + " cannot be read");
    // The first line, and no more than a version's worth of the file.
    constexpr std::size_t kLongest = 256;
    char buffer[kLongest + 1];
    file.read(buffer, sizeof buffer);
    std::string_view text(buffer, static_cast<std::size_t>(file.gcount()));
    text = text.substr(0, text.find('\n'));
    if (text.size() > kLongest)
        text = {};
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    if (!IsFourPartVersion(text))
        throw EPlatformError("No version information for " + programPath + ": " + versionPath +
                             " holds no version \"major.minor.release.build\"");
    return std::string(text);
}

} // namespace platform
