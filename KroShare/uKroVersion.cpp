#include "KroShare/uKroVersion.h"

#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"
#include "KroShare/uKroVersionInfo.h"

#include <cctype>
#include <string_view>
#include <vector>

namespace kroshare {

namespace {

std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

int Compare(int a, int b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

} // namespace

std::string ProgramVersion()
{
    const std::string_view version = VeltoFileVersion;
    return version.empty() ? "Unknown" : std::string(version);
}

std::string TrimVersionNumber(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return std::string(text.substr(0, text.find('-')));
}

bool ExplodeVersion(std::string_view text, int &major, int &minor, int &build)
{
    major = minor = build = 0;
    const std::string lower = LowerCase(text);
    std::string_view version = lower;
    if (version.starts_with('v'))
        version.remove_prefix(1);
    const auto parts = Split(version, '.');
    if (parts.size() != 3)
        return false;
    return TryStrToInt(parts[0], major) && TryStrToInt(parts[1], minor) &&
           TryStrToInt(parts[2].substr(0, parts[2].find('-')), build);
}

int CompareVersions(std::string_view a, std::string_view b, bool withBuild)
{
    int majorA = 0, minorA = 0, buildA = 0;
    int majorB = 0, minorB = 0, buildB = 0;
    if (!ExplodeVersion(a, majorA, minorA, buildA) || !ExplodeVersion(b, majorB, minorB, buildB))
        return 0;
    if (const int c = Compare(majorA, majorB); c != 0)
        return c;
    if (const int c = Compare(minorA, minorB); c != 0 || !withBuild)
        return c;
    return Compare(buildA, buildB);
}

} // namespace kroshare
