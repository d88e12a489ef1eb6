#include "KroShare/uKroUtils.h"
#include "server/engine/tests/BusRecorder.h"
#include "server/scheduler/tests/ScheduleDatabase.h"
#include "server/scheduler/uCvScheduleDownloadMemories.h"
#include "testing/uLogCapture.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

using namespace kroshare;
using namespace server;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

TDateTime July(int day, int hour, int minute = 0, int second = 0)
{
    return EncodeDateTime(2024, 7, day, hour, minute, second, 0);
}

class ScheduleDownloadMemoriesTest : public ScheduleDatabase {
protected:
    explicit ScheduleDownloadMemoriesTest(TDateTime start = July(1, 10)) : ScheduleDatabase(start)
    {
        FOptions.LogFolder = FFolder.Path();
    }

    // The schedule as the start of the primary services makes it.
    std::unique_ptr<TCvScheduleDownloadMemories> Schedule()
    {
        auto schedule = std::make_unique<TCvScheduleDownloadMemories>(Services(), FOptions, FNotify, FQueued.Queue());
        schedule->SetSeconds(15);
        schedule->SetExecuteInThread(true);
        schedule->SetEnabled(true);
        return schedule;
    }

    // The countdowns broadcast so far.
    std::vector<std::string> Countdowns() const { return FBus.Messages(); }

    fs::path Downloads() const { return FFolder.Path() / "Downloads"; }

    TTempFolder FFolder;
    TDownloadMemoriesOptions FOptions;
    std::atomic<bool> FNotify{true};
    TBusRecorder FBus{[](const std::string &name) { return name == "MLEVENT_DOWNLOAD_COUNTDOWN"; }};
};

std::vector<std::string> CountdownsOf(std::initializer_list<int> seconds)
{
    std::vector<std::string> messages;
    for (int s : seconds)
        messages.push_back("MLEVENT_DOWNLOAD_COUNTDOWN:" + std::to_string(s));
    return messages;
}

struct TStartCase {
    int Hour;
    std::vector<std::string> Runs;
};

void PrintTo(const TStartCase &c, std::ostream *out)
{
    *out << "started at " << c.Hour << ":00";
}

class ScheduleDownloadMemoriesStartTest : public ScheduleDownloadMemoriesTest,
                                          public ::testing::WithParamInterface<TStartCase> {
protected:
    ScheduleDownloadMemoriesStartTest() : ScheduleDownloadMemoriesTest(July(1, GetParam().Hour)) {}
};

} // namespace

// After the two-minute delay, with its countdown every 15 s, the schedule
// polls every 15 minutes and runs once a day, at the first poll after 03:00:
// at once when started later in the day.
TEST_P(ScheduleDownloadMemoriesStartTest, OneRunADayAtTheFirstPollAfterTheTimeOfDay)
{
    const int id = AddController("A", true);
    TLogCapture log;
    const auto schedule = Schedule();
    PassTime(FClock, *schedule, std::chrono::hours(28 - GetParam().Hour), 15s);
    EXPECT_EQ(Countdowns(), CountdownsOf({105, 90, 75, 60, 45, 30, 15}));
    EXPECT_EQ(FQueued.Times(), GetParam().Runs);
    for (const std::string &text : FQueued.Texts())
        EXPECT_EQ(text, "ACTION_START_DOWNLOADS:" + std::to_string(id) + ",-2,Y,0.1.2.4.3");
    EXPECT_EQ(schedule->Seconds(), 900);
    EXPECT_EQ(TLogCapture::Containing("[TCvScheduleDownloadMemories][Memories]Put memory download jobs on queue:"
                                      "01/07/2024 03:00:00 - 01/07/2024 23:59:59 not HasRunToday IsInsideWindow")
                  .size(),
              1u);
}

INSTANTIATE_TEST_SUITE_P(StartedAt, ScheduleDownloadMemoriesStartTest,
                         ::testing::Values(TStartCase{1, {"01 03:02:00", "02 03:02:00"}},
                                           TStartCase{10, {"01 10:02:00", "02 03:02:00"}}),
                         [](const auto &info) { return std::to_string(info.param.Hour) + "h00"; });

// What RPC_POSTPONE_STARTUP_MEMORY_DOWNLOADS does: the next countdown is 0,
// the delay is over and today's run counts as done.
TEST_F(ScheduleDownloadMemoriesTest, SwitchingTheNotificationOffDuringTheDelayPostponesTheRunToTheNextDay)
{
    AddController("A", true);
    const auto schedule = Schedule();
    PassTime(FClock, *schedule, 20s, 5s);
    FNotify = false;
    PassTime(FClock, *schedule, 18h, 15s);
    EXPECT_EQ(Countdowns(), CountdownsOf({105, 0}));
    EXPECT_EQ(FQueued.Times(), std::vector<std::string>{"02 03:00:50"});
}

TEST_F(ScheduleDownloadMemoriesTest, NoCountdownWithoutAControllerToReachOrWithTheNotificationOff)
{
    for (const bool reachable : {false, true}) {
        SCOPED_TRACE(reachable);
        FBus.Clear();
        FQueued.Clear();
        AddController("A", reachable);
        FServices.CloseControllers();
        FNotify = !reachable;
        const auto schedule = Schedule();
        PassTime(FClock, *schedule, 3min, 15s);
        EXPECT_TRUE(Countdowns().empty());
        EXPECT_EQ(FQueued.Texts().size(), reachable ? 1u : 0u);
    }
}

// One download request per controller whose communication is enabled: the
// memories of every string, limits for an R3300 and a lead-acid R3302, ohmic
// values for an R3300 only.
TEST_F(ScheduleDownloadMemoriesTest, TheRunAsksForTheDownloadsOfEachControllerItCanReach)
{
    const int r3300 = AddController("R3300", true);
    const int leadAcid = AddController("Lead-acid", true, 2);
    const int lithium = AddController("Lithium", true, 2, [](TCvR3300 &r) { r.SetMonitorSubType(1); });
    AddController("Off", false);
    for (const bool deleteMemories : {true, false}) {
        SCOPED_TRACE(deleteMemories);
        FQueued.Clear();
        FOptions.StartDelay = 0;
        FOptions.DeleteMemories = deleteMemories;
        const auto schedule = Schedule();
        PassTime(FClock, *schedule, 15s, 15s);
        const std::string yes = deleteMemories ? "Y" : "N";
        const auto request = [&](int id, const std::string &types) {
            return "ACTION_START_DOWNLOADS:" + std::to_string(id) + ",-2," + yes + "," + types;
        };
        EXPECT_EQ(FQueued.Texts(), (std::vector<std::string>{request(r3300, "0.1.2.4.3"),
                                                             request(leadAcid, "0.1.2.4"), request(lithium, "0.1.2")}));
        for (const TQueuedActions::TAction &action : FQueued.Actions())
            EXPECT_FALSE(action.AllowDuplicates);
    }
}

// Every controller's site file for the e-mail dispatcher, rewritten whole.
TEST_F(ScheduleDownloadMemoriesTest, TheRunWritesASiteFilePerControllerIntoTheDownloadsFolder)
{
    const int north = AddController("N\xC3\xB6rd\r\nSite", true);
    const int bare = AddController("Bare", false);
    AddInput(north, 1, 0, 2, 3);
    AddInput(north, 1, 1, 3, 1);
    AddInput(north, 1, 3, 3, 1);
    AddInput(north, 2, 0, 2, 3);
    AddInput(north, 2, 2, 3, 1);
    LoadStore();
    ASSERT_FALSE(fs::exists(Downloads()));
    FOptions.StartDelay = 0;
    const auto schedule = Schedule();
    PassTime(FClock, *schedule, 15s, 15s);

    const std::string n = std::to_string(north);
    EXPECT_EQ(ReadWholeFile(Downloads() / ("R3300_" + n + ".site")),
              "[Site]\r\nR3300ID=" + n + "\r\nSiteName=N\xF6rdSite\r\n"
              "String1.Exists=true\r\nString1.FirstMonoblock=1\r\nString1.LastMonoblock=3\r\n"
              "String2.Exists=true\r\nString2.FirstMonoblock=2\r\nString2.LastMonoblock=2\r\n");
    const std::string b = std::to_string(bare);
    EXPECT_EQ(ReadWholeFile(Downloads() / ("R3300_" + b + ".site")), "[Site]\r\nR3300ID=" + b + "\r\nSiteName=Bare\r\n");
}

// Download logs more than 24 whole hours away from now, either side, go;
// so does one without a readable time.
TEST_F(ScheduleDownloadMemoriesTest, TheRunDeletesTheDownloadLogsOlderThanADay)
{
    fs::create_directories(Downloads() / "Folder.log");
    const TDateTime now = July(1, 10, 0, 15);
    const auto log = [&](const std::string &name, const std::string &content) {
        WriteWholeFile(Downloads() / name, "[Download]\r\nR3300ID=1\r\n" + content);
    };
    const auto at = [](TDateTime time) { return "LogTime=" + KroFloatToStr(time.Value) + "\r\n"; };
    log("Download2.log", at(now - 25.0 / 24));
    log("Download3.log", at(now - 1 - (3599.0 / 86400)));
    log("Download4.log", at(now - 1));
    log("Download5.log", at(now + 25.0 / 24));
    log("Download6.log", "");
    log("Download7.log", "LogTime=yesterday\r\n");
    log("DOWNLOAD8.LOG", at(now - 2));
    log("Download9.txt", at(now - 2));
    FOptions.StartDelay = 0;
    const auto schedule = Schedule();
    PassTime(FClock, *schedule, 15s, 15s);

    std::vector<std::string> left;
    for (const fs::directory_entry &entry : fs::directory_iterator(Downloads()))
        if (!entry.path().string().ends_with(".site"))
            left.push_back(entry.path().filename().string());
    std::ranges::sort(left);
    EXPECT_EQ(left, (std::vector<std::string>{"Download3.log", "Download4.log", "Download9.txt", "Folder.log"}));
}

// A step that fails is logged; the others still run and the day's run
// counts as done.
TEST_F(ScheduleDownloadMemoriesTest, AFailingStepLeavesTheOthersToRun)
{
    const int id = AddController("A", true);
    WriteWholeFile(FFolder / "NotAFolder", "");
    FOptions.LogFolder = FFolder / "NotAFolder";
    FOptions.StartDelay = 0;
    TLogCapture log;
    const auto schedule = Schedule();
    PassTime(FClock, *schedule, 1h, 15s);
    EXPECT_EQ(FQueued.Texts(), std::vector<std::string>{"ACTION_START_DOWNLOADS:" + std::to_string(id) + ",-2,Y,0.1.2.4.3"});
    const auto failed = TLogCapture::Containing("[TCvScheduleDownloadMemories][Memories]UpdateSiteLogs Exception:");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed.front().Level, kltDebug);
}
