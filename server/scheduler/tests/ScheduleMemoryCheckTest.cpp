#include "server/scheduler/tests/ScheduleTesting.h"
#include "server/scheduler/uCvScheduleMemoryCheck.h"
#include "testing/uFakeClock.h"
#include "testing/uLogCapture.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace server;

using namespace std::chrono_literals;

TEST(ScheduleMemoryCheckTest, TheResidentSizeIsTheStatusFilesVmRSSInBytes)
{
    TTempFolder folder;
    const struct {
        const char *Content;
        std::int64_t Bytes;
    } cases[] = {
        {"Name:\tserver\nVmPeak:\t  900 kB\nVmRSS:\t   1234 kB\nVmData:\t 77 kB\n", 1234 * 1024},
        {"VmRSS:0 kB\n", 0},
        {"Name:\tserver\n", 0},
        {"VmRSS:\t  12 MB\n", 0},
        {"VmRSS:\t  -5 kB\n", 0},
        {"VmRSS:\t  99999999999999999999 kB\n", 0},
        // The largest size a 64-bit number holds in bytes, and one more.
        {"VmRSS:\t  9007199254740991 kB\n", 9007199254740991 * 1024},
        {"VmRSS:\t  9007199254740992 kB\n", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Content);
        WriteWholeFile(folder / "status", c.Content);
        EXPECT_EQ(TCvScheduleMemoryCheck::ResidentBytes(folder / "status"), c.Bytes);
    }
    EXPECT_EQ(TCvScheduleMemoryCheck::ResidentBytes(folder / "missing"), 0);
    EXPECT_GT(TCvScheduleMemoryCheck::ResidentBytes("/proc/self/status"), 0);
}

TEST(ScheduleMemoryCheckTest, EachRunLogsTheSizeAndItsGrowth)
{
    TFakeClock clock(EncodeDateTime(2024, 7, 1, 10, 0, 0, 0));
    TTestScheduler scheduler;
    TTempFolder folder;
    WriteWholeFile(folder / "status", "VmRSS:\t 1000 kB\n");
    TLogCapture log;
    TCvScheduleMemoryCheck check(folder / "status");
    check.SetSeconds(60);
    check.SetExecuteInThread(true);
    check.SetEnabled(true);
    PassTime(clock, check, 60s, 60s);
    WriteWholeFile(folder / "status", "VmRSS:\t 900 kB\n");
    PassTime(clock, check, 60s, 60s);

    std::vector<std::string> lines;
    for (const TLogCapture::TLine &line : TLogCapture::Containing("[MemoryUsage]")) {
        EXPECT_EQ(line.Level, kltDebug);
        lines.push_back(line.Message);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"[MemoryUsage]Usage:1024000", "[MemoryUsage]Increase:1024000",
                                               "[MemoryUsage]Usage:921600", "[MemoryUsage]Increase:-102400"}));
}
