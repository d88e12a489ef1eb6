// What the controller backup reads from outside: the configuration answer's
// "system_info" (its name then cleaned into a file name) and a line of the
// extra controller list. The first byte chooses the reader. Each either
// fails with its own exception or keeps its promises.

#include "fuzz/FuzzSupport.h"
#include "tools/controllerbackup/uControllerAPI.h"
#include "tools/controllerbackup/uControllerBackup.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view Replaced = "\t\n\r \"*/:<>?\\|";

void CheckFileName(const std::string &name)
{
    std::string cleaned;
    try {
        cleaned = CleanFileName(name);
    } catch (const EControllerBackup &) {
        return;
    }
    Require(!cleaned.empty() && cleaned.front() != ' ' && cleaned.back() != ' ', "no blank at either end");
    Require(cleaned.find("  ") == std::string::npos, "a run of blanks is one");
    for (const char c : cleaned)
        Require(c == ' ' || Replaced.find(c) == std::string_view::npos, "no character a file name may not hold");
}

void CheckMonitorInfo(std::string_view text)
{
    TMonitorInfo info;
    try {
        info = ReadMonitorInfo(text);
    } catch (const EControllerAPI &) {
        return;
    }
    const std::string &version = info.SoftwareVersion;
    Require(version.empty() || (version.front() != ' ' && version.back() != ' '), "the version is trimmed");
    CheckFileName(info.Name);
}

void CheckLine(std::string_view line)
{
    TControllerAddress address;
    try {
        address = SplitControllerLine(line, 443);
    } catch (const EControllerAPI &) {
        Require(line.find(':') != std::string_view::npos, "only a port can be refused");
        return;
    }
    Require(address.Host.find(':') == std::string::npos, "the host ends at the first colon");
    Require(line.starts_with(address.Host), "the host is the line's start");
    if (address.Host.size() == line.size())
        Require(address.Port == 443, "a host alone takes the default port");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char *>(data) + 1, size - 1);
    if (data[0] % 2 == 0)
        CheckMonitorInfo(text);
    else
        CheckLine(text);
    return 0;
}
