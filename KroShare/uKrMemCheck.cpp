#include "KroShare/uKrMemCheck.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroLog.h"
#include "platform/uProgramFolder.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <malloc.h>

namespace kroshare {

namespace {

constexpr std::array<std::uint64_t, 10> Ladder{20, 50, 100, 200, 300, 400, 500, 700, 900, 1250};
constexpr std::uint64_t LadderStep = 200;

// Fixed two decimals, then trailing zeros and a bare point dropped.
std::string TwoDecimals(double value)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    std::string text(buffer, end);
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text;
}

} // namespace

TKrMemCheck::TKrMemCheck(TKrMemCheckTimings timings)
    : FTimings(timings), FThread("KrMemCheck", [this](TKroThread &thread) { Execute(thread); })
{
    FThread.Start();
}

std::uint64_t TKrMemCheck::NextThreshold(std::uint64_t threshold)
{
    for (std::uint64_t rung : Ladder)
        if (rung > threshold)
            return rung;
    return threshold + LadderStep;
}

std::string TKrMemCheck::SizeText(std::uint64_t bytes)
{
    constexpr std::uint64_t KiB = 1024;
    constexpr std::uint64_t MiB = KiB * 1024;
    constexpr std::uint64_t GiB = MiB * 1024;
    const auto value = static_cast<double>(bytes);
    if (bytes > GiB)
        return TwoDecimals(value / GiB) + " GB";
    if (bytes > MiB)
        return TwoDecimals(value / MiB) + " MB";
    if (bytes <= KiB)
        return std::to_string(bytes) + " bytes";
    return TwoDecimals(value / KiB) + " KB";
}

std::uint64_t TKrMemCheck::WorkingSetSize()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (!line.starts_with("VmRSS:"))
            continue;
        const auto digits = line.find_first_of("0123456789");
        std::uint64_t kib = 0;
        if (digits == std::string::npos ||
            std::from_chars(line.data() + digits, line.data() + line.size(), kib).ec != std::errc())
            return 0;
        return kib * 1024;
    }
    return 0;
}

void TKrMemCheck::WriteReport(const char *kind, std::uint64_t size)
{
    const std::string fileName = platform::ProgramFolder() + "/" + platform::ProgramName() + kind + "(" +
                                 SizeText(size) + ")_" + FormatDateTime("yymmddhhnnss", Now()) + ".log";
    std::FILE *file = std::fopen(fileName.c_str(), "w");
    if (!file) {
        KroLog("KrMemCheck: cannot write " + fileName, kltError);
        return;
    }
    malloc_info(0, file);
    std::fclose(file);
}

void TKrMemCheck::Execute(TKroThread &thread)
{
    using clock = std::chrono::steady_clock;
    std::uint64_t threshold = Ladder.front();
    auto nextTimeReport = clock::now();
    while (thread.Sleep(FTimings.PollInterval)) {
        const std::uint64_t size = WorkingSetSize();
        if (FFastMMLogStepEnabled.load() && size >= threshold * Unit) {
            threshold = NextThreshold(threshold);
            WriteReport("_size_memlog", size);
        }
        if (FFastMMLogTimeEnabled.load() && clock::now() >= nextTimeReport) {
            WriteReport("_time_memlog", size);
            nextTimeReport = clock::now() + FTimings.ReportPeriod;
        }
    }
}

} // namespace kroshare
