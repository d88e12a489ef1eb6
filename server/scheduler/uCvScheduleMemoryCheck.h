#pragma once

#include "server/scheduler/uCvScheduleItem.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>
#include <filesystem>

namespace server {

// A debugging aid: each run logs the server's resident size in bytes and
// how much it grew since the last run.
//
// Thread-safe like every schedule: only its runs, one at a time, touch the
// last size.
class TCvScheduleMemoryCheck final : public TCvScheduleItem {
public:
    // The size is the "VmRSS" line of the process status file.
    explicit TCvScheduleMemoryCheck(std::filesystem::path statusFile = "/proc/self/status");
    ~TCvScheduleMemoryCheck() override;

    // The status file's resident size in bytes; 0 when it cannot be read.
    static std::int64_t ResidentBytes(const std::filesystem::path &statusFile);

protected:
    void DoExecute() override;

private:
    // Constant after construction.
    const std::filesystem::path FStatusFile;
    // The runs'.
    std::int64_t FLastValue = 0;
};

} // namespace server
