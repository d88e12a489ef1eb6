#pragma once

#include "KroShare/uKroThread.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace kroshare {

struct TKrMemCheckTimings {
    std::chrono::milliseconds PollInterval{100};
    std::chrono::milliseconds ReportPeriod{std::chrono::hours(1)};
};

// Writes the memory manager's usage report beside the program when the
// working set first reaches each rung of a ladder of sizes, and once every
// report period. Runs from creation to destruction; both reports are off
// until switched on. Thread-safe: any thread may switch the reports.
class TKrMemCheck {
public:
    static constexpr std::uint64_t Unit = 1048576;

    explicit TKrMemCheck(TKrMemCheckTimings timings = {});
    TKrMemCheck(const TKrMemCheck &) = delete;
    TKrMemCheck &operator=(const TKrMemCheck &) = delete;

    void SetFastMMLogStepEnabled(bool enabled) { FFastMMLogStepEnabled.store(enabled); }
    void SetFastMMLogTimeEnabled(bool enabled) { FFastMMLogTimeEnabled.store(enabled); }
    bool FastMMLogStepEnabled() const { return FFastMMLogStepEnabled.load(); }
    bool FastMMLogTimeEnabled() const { return FFastMMLogTimeEnabled.load(); }

    // The rung after the given one, in units: 20, 50, 100, 200, 300, 400,
    // 500, 700, 900, 1250, then 200 more each.
    static std::uint64_t NextThreshold(std::uint64_t threshold);
    // "1.5 GB", "20 MB", "1 KB", "512 bytes": at most two decimals.
    static std::string SizeText(std::uint64_t bytes);
    // The process's resident set in bytes; 0 when it cannot be read.
    static std::uint64_t WorkingSetSize();

private:
    void Execute(TKroThread &thread);
    static void WriteReport(const char *kind, std::uint64_t size);

    // Constant after construction.
    TKrMemCheckTimings FTimings;
    // Any thread.
    std::atomic<bool> FFastMMLogStepEnabled{false};
    std::atomic<bool> FFastMMLogTimeEnabled{false};
    // Declared last: joined before the fields above go.
    TKroThread FThread;
};

} // namespace kroshare
