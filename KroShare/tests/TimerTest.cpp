#include "KroShare/uKrMemCheck.h"
#include "KroShare/uKrTimer.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroMessageHook.h"
#include "KroShare/uKroStopWatch.h"
#include "KroShare/uKroThread.h"
#include "platform/uProgramFolder.h"
#include "testing/uLogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <unistd.h>

using namespace kroshare;

using namespace std::chrono;
using namespace std::chrono_literals;

namespace fs = std::filesystem;

TEST(TimerTest, FirstRunComesOneIntervalAfterEnabling)
{
    std::promise<steady_clock::time_point> firstRun;
    bool ran = false;
    TKrTimer timer;
    timer.SetInterval(200);
    timer.SetOnTimer([&](TKrTimer &) {
        if (!std::exchange(ran, true))
            firstRun.set_value(steady_clock::now());
    });
    const auto enabledAt = steady_clock::now();
    timer.SetEnabled(true);

    auto first = firstRun.get_future();
    ASSERT_EQ(first.wait_for(10s), std::future_status::ready);
    EXPECT_GE(first.get() - enabledAt, 200ms);
}

TEST(TimerTest, IntervalRunsFromTheEndOfARunAndTheCallbackCannotStopItsTimer)
{
    struct TRun {
        steady_clock::time_point Start, End;
        std::string ThreadName;
    };
    std::vector<TRun> runs;
    std::promise<void> threeRuns;
    {
        TKrTimer timer;
        timer.SetInterval(50);
        timer.SetTimerName("TScheduler");
        timer.SetOnTimer([&](TKrTimer &self) {
            const auto start = steady_clock::now();
            self.SetEnabled(false);
            std::this_thread::sleep_for(80ms);
            runs.push_back({start, steady_clock::now(), ThreadName()});
            if (runs.size() == 3)
                threeRuns.set_value();
        });
        timer.SetEnabled(true);
        ASSERT_EQ(threeRuns.get_future().wait_for(10s), std::future_status::ready);
    }
    for (std::size_t i = 1; i < runs.size(); ++i)
        EXPECT_GE(runs[i].Start - runs[i - 1].End, 50ms) << "run " << i;
    EXPECT_EQ(runs[0].ThreadName, "TScheduler");
}

TEST(TimerTest, FailingCallbackIsLoggedAndTheTimerGoesOn)
{
    TLogCapture log;
    int calls = 0;
    std::promise<void> secondCall;
    {
        TKrTimer timer;
        timer.SetInterval(10);
        timer.SetTimerName("TCommStatMgr");
        timer.SetOnTimer([&](TKrTimer &) {
            if (++calls == 2)
                secondCall.set_value();
            throw EConvertError("'x' is not a valid integer value");
        });
        timer.SetEnabled(true);
        ASSERT_EQ(secondCall.get_future().wait_for(10s), std::future_status::ready);
    }
    const auto lines = log.Containing("Timer:");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].Message, "Timer:TCommStatMgr EConvertError 'x' is not a valid integer value");
    EXPECT_EQ(lines[0].Level, kltException);
}

TEST(TimerTest, NothingRunsUntilEnabledOrAfterDisabling)
{
    std::atomic<int> calls{0};
    std::promise<void> firstCall;
    TKrTimer timer;
    timer.SetInterval(1);
    timer.SetOnTimer([&](TKrTimer &) {
        if (++calls == 1)
            firstCall.set_value();
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(calls.load(), 0);

    timer.SetEnabled(true);
    ASSERT_EQ(firstCall.get_future().wait_for(10s), std::future_status::ready);
    timer.SetEnabled(false);
    const int afterDisabling = calls.load();
    std::this_thread::sleep_for(50ms);
    // A run that had begun may still count once.
    EXPECT_LE(calls.load(), afterDisabling + 1);
}

namespace {

std::mutex DisplayedLock;
std::vector<std::string> Displayed;

void RecordDisplay(const std::string &text)
{
    std::lock_guard guard(DisplayedLock);
    Displayed.push_back(text);
}

} // namespace

TEST(StopWatchTest, ReportsOnceInItsStyle)
{
    EXPECT_EQ(TKroStopWatch::DefaultStyle(), swDisplay);
    TLogCapture log;
    KroSetMessageHandler(RecordDisplay);
    const struct {
        TKroStopWatchStyle Style, Default;
        std::size_t Logged, Shown;
    } cases[] = {
        {swSilent, swDisplay, 0, 0}, {swLog, swDisplay, 1, 0},  {swDisplay, swLog, 0, 1},
        {swDebug, swDisplay, 0, 0},  {swdefault, swLog, 1, 0}, {swdefault, swDisplay, 0, 1},
    };
    const std::regex report(R"(\d+ms for Timing ScheduleBackground:TCvJob)");
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Style << " default " << c.Default);
        log.Clear();
        Displayed.clear();
        TKroStopWatch::SetStyle(c.Default);
        {
            auto watch = TKroStopWatch::Start("Timing ScheduleBackground:TCvJob", c.Style);
            TKroStopWatch moved(std::move(watch));
            moved.Stop();
        }
        const auto lines = log.Containing("ms for ");
        ASSERT_EQ(lines.size(), c.Logged);
        ASSERT_EQ(Displayed.size(), c.Shown);
        if (c.Logged) {
            EXPECT_TRUE(std::regex_match(lines[0].Message, report)) << lines[0].Message;
            EXPECT_EQ(lines[0].Level, kltDebug);
        }
        if (c.Shown) {
            EXPECT_TRUE(std::regex_match(Displayed[0], report)) << Displayed[0];
        }
    }
    KroSetMessageHandler(nullptr);
    TKroStopWatch::SetStyle(swDisplay);
}

TEST(StopWatchTest, MeasuresUntilStopped)
{
    TKroStopWatch watch("sleep", swSilent);
    std::this_thread::sleep_for(30ms);
    watch.Stop();
    const auto total = watch.TotalMilliseconds();
    EXPECT_GE(total, 30);
    watch.Stop();
    EXPECT_EQ(watch.TotalMilliseconds(), total);
}

TEST(MemCheckTest, SizeLadder)
{
    const std::uint64_t ladder[] = {20, 50, 100, 200, 300, 400, 500, 700, 900, 1250, 1450, 1650, 1850};
    for (std::size_t i = 0; i + 1 < std::size(ladder); ++i)
        EXPECT_EQ(TKrMemCheck::NextThreshold(ladder[i]), ladder[i + 1]) << ladder[i];
}

TEST(MemCheckTest, SizeText)
{
    const struct {
        std::uint64_t Bytes;
        const char *Text;
    } cases[] = {
        {0, "0 bytes"},
        {1024, "1024 bytes"},
        {1025, "1 KB"},
        {1536, "1.5 KB"},
        {1048576, "1024 KB"},
        {1048577, "1 MB"},
        {20 * 1048576 + 1048576 / 4, "20.25 MB"},
        {1073741824, "1024 MB"},
        {1234567890, "1.15 GB"},
        {3 * 1073741824ull, "3 GB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TKrMemCheck::SizeText(c.Bytes), c.Text) << c.Bytes;
}

TEST(MemCheckTest, WritesStepAndTimedReportsBesideTheProgram)
{
    const fs::path folder = fs::temp_directory_path() / ("velto-memcheck-" + std::to_string(getpid()));
    fs::create_directories(folder);
    ASSERT_EQ(setenv("VELTO_HOME", folder.c_str(), 1), 0);
    // Above the first rung whatever else the process holds.
    std::vector<char> ballast(25 * TKrMemCheck::Unit, 1);
    ASSERT_GT(TKrMemCheck::WorkingSetSize(), 20 * TKrMemCheck::Unit);

    const std::string name = platform::ProgramName();
    const std::regex sizeFile(name + R"(_size_memlog\(\d+(\.\d\d?)? MB\)_\d{12}\.log)");
    const std::regex timeFile(name + R"(_time_memlog\(\d+(\.\d\d?)? MB\)_\d{12}\.log)");
    const auto found = [&](const std::regex &pattern) {
        for (const auto &entry : fs::directory_iterator(folder))
            if (std::regex_match(entry.path().filename().string(), pattern))
                return entry.path();
        return fs::path();
    };
    {
        TKrMemCheck check({10ms, 50ms});
        check.SetFastMMLogStepEnabled(true);
        check.SetFastMMLogTimeEnabled(true);
        const auto limit = steady_clock::now() + 10s;
        while ((found(sizeFile).empty() || found(timeFile).empty()) && steady_clock::now() < limit)
            std::this_thread::sleep_for(10ms);
    }
    const fs::path report = found(sizeFile);
    EXPECT_FALSE(report.empty());
    EXPECT_FALSE(found(timeFile).empty());
    if (!report.empty()) {
        std::ifstream in(report);
        std::string first;
        std::getline(in, first);
        EXPECT_TRUE(first.starts_with("<malloc")) << first;
    }
    unsetenv("VELTO_HOME");
    fs::remove_all(folder);
}
