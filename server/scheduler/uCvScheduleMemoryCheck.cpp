/*
 * Logs the resident size that ResidentBytes parses from the status file, together with the
 * difference from the previous run, which DoExecute keeps in FLastValue.
 */
#include "server/scheduler/uCvScheduleMemoryCheck.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKroStrings.h"

#include <charconv>
#include <fstream>
#include <limits>
#include <string>

namespace server {

TCvScheduleMemoryCheck::TCvScheduleMemoryCheck(std::filesystem::path statusFile)
    : TCvScheduleItem("TCvScheduleMemoryCheck"), FStatusFile(std::move(statusFile))
{
}

TCvScheduleMemoryCheck::~TCvScheduleMemoryCheck()
{
    // A run calls this class's DoExecute and reads FStatusFile, so it must be over before the
    // derived part is gone; the base destructor's own StopRuns comes too late for that.
    StopRuns();
}

std::int64_t TCvScheduleMemoryCheck::ResidentBytes(const std::filesystem::path &statusFile)
{
    std::ifstream in(statusFile);
    std::string line;
    constexpr std::string_view key = "VmRSS:";
    while (std::getline(in, line)) {
        if (!line.starts_with(key))
            continue;
        // "VmRSS:" blanks, the size, " kB".
        const std::string_view rest = Trim(std::string_view(line).substr(key.size()));
        std::int64_t kilobytes = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), kilobytes);
        // "2048 kB" parses to 2048, leaves " kB" and yields 2097152 bytes. The upper limit keeps
        // the multiplication by 1024 from overflowing.
        if (error != std::errc() || kilobytes < 0 || kilobytes > std::numeric_limits<std::int64_t>::max() / 1024 ||
            Trim(std::string_view(end, rest.data() + rest.size())) != "kB")
            return 0;
        return kilobytes * 1024;
    }
    return 0;
}

void TCvScheduleMemoryCheck::DoExecute()
{
    const std::int64_t size = ResidentBytes(FStatusFile);
    Log("[MemoryUsage]Usage:" + std::to_string(size), ltDebug);
    // FLastValue starts at 0, so the first run logs the whole size as its increase.
    Log("[MemoryUsage]Increase:" + std::to_string(size - FLastValue), ltDebug);
    FLastValue = size;
}

} // namespace server
