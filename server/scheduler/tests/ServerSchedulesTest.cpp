#include "server/engine/tests/OwnSettings.h"
#include "server/scheduler/tests/ScheduleDatabase.h"
#include "server/state/uCommStatMgr.h"
#include "server/actions/uCvActionQueue.h"
#include "server/actions/uServerActions.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "server/scheduler/uServerSchedules.h"
#include "testing/uLogCapture.h"
#include "testing/uScopedZone.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

using namespace server;

using namespace std::chrono_literals;

namespace {

class ServerSchedulesTest : protected OwnSettings, public ScheduleDatabase {
protected:
    ServerSchedulesTest() : ScheduleDatabase(EncodeDateTime(2024, 7, 1, 10, 0, 0, 0), FSettings)
    {
        FSchedule.NotifyClient = &FNotify;
        FSchedule.LogDashboard = &FLogDashboard;
        FSchedule.DownloadMemories.LogFolder = FFolder.Path();
        FSchedule.Queue = FQueued.Queue();
    }

    // Every schedule that may be switched off, switched on.
    void SwitchAllOn()
    {
        FSchedule.DiskSpaceEnabled = FSchedule.LogCleanEnabled = FSchedule.TransactionCountEnabled =
            FSchedule.HeartbeatEnabled = FSchedule.CheckLimitsEnabled = FSchedule.DownloadMemoriesEnabled =
                FSchedule.MemoryCheckEnabled = FSchedule.CheckConnectionsEnabled = FSchedule.ReadingStatusEnabled =
                    true;
    }

    TTempFolder FFolder;
    std::atomic<bool> FNotify{true};
    std::atomic<bool> FLogDashboard{false};
    TServerScheduleSettings FSchedule;
};

const std::vector<std::string> AllInStartOrder = {
    "TCvScheduleGetEvents",        "TCvScheduleMonitorTimeSync", "TCvScheduleDiskSpace",
    "TCvScheduleLogClean",         "TCvScheduleTransactionCount", "TCvScheduleHeartbeat",
    "TCvScheduleCheckLimits",      "TCvScheduleDownloadMemories", "TCvScheduleMemoryCheck",
    "TCvScheduleCheckConnections", "TCvScheduleReadingStatus",
};

} // namespace

TEST_F(ServerSchedulesTest, TheSchedulesAreMadeInTheStartOrderEachInAThreadOfItsOwn)
{
    SwitchAllOn();
    FSchedule.CheckMailServerInterval = 45;
    FSchedule.TimeSyncInterval = 120;
    FSchedule.DiskSpaceInterval = 301;
    FSchedule.LogCleanInterval = 14401;
    FSchedule.CheckLimitsInterval = 3601;
    TLogCapture log;
    TServerSchedules schedules(Services(), FSchedule);
    EXPECT_EQ(ScheduledItemNames(), AllInStartOrder);

    const struct {
        TServerSchedule Which;
        int Seconds;
        bool Enabled;
    } expected[] = {
        {TServerSchedule::GetEvents, 45, true},       {TServerSchedule::MonitorTimeSync, 120, false},
        {TServerSchedule::DiskSpace, 301, true},      {TServerSchedule::LogClean, 14401, true},
        {TServerSchedule::TransactionCount, 10, true}, {TServerSchedule::Heartbeat, 3600, true},
        {TServerSchedule::CheckLimits, 3601, true},   {TServerSchedule::DownloadMemories, 15, true},
        {TServerSchedule::MemoryCheck, 60, true},     {TServerSchedule::CheckConnections, 60, true},
        {TServerSchedule::ReadingStatus, 60, true},
    };
    for (const auto &e : expected) {
        const TCvScheduleItem *schedule = schedules.Get(e.Which);
        ASSERT_NE(schedule, nullptr);
        SCOPED_TRACE(schedule->ClassName());
        EXPECT_EQ(schedule->Seconds(), e.Seconds);
        EXPECT_EQ(schedule->Enabled(), e.Enabled);
        EXPECT_TRUE(schedule->ExecuteInThread());
    }

    const std::string prefix = "---[TCvVeltoServerMgr.Start.StartPrimaryServices]";
    std::vector<std::string> lines;
    for (const TLogCapture::TLine &line : TLogCapture::Containing(prefix))
        lines.push_back(line.Message.substr(prefix.size()));
    EXPECT_EQ(lines, (std::vector<std::string>{"FScheduleGetEvents", "FScheduleMonitorTimeSync", "FDiskSpace",
                                               "FLogClean", "FScheduleTransactionCount", "FScheduleHeartbeat",
                                               "FScheduleDownloadMemories", "FScheduleDataCheck",
                                               "FScheduleCheckConnections", "FScheduleReadingStatus"}));
}

// The mail-server check and the time sync always exist; the others as
// their settings say. Time sync and, in laptop mode, the reading status
// stay disabled.
TEST_F(ServerSchedulesTest, WhatIsMadeAndEnabledFollowsTheSettings)
{
    const struct {
        const char *Name;
        std::function<void(TServerScheduleSettings &)> Change;
        std::vector<std::string> Made;
    } cases[] = {
        {"defaults",
         [](TServerScheduleSettings &) {},
         {"TCvScheduleGetEvents", "TCvScheduleMonitorTimeSync", "TCvScheduleLogClean", "TCvScheduleTransactionCount",
          "TCvScheduleHeartbeat", "TCvScheduleCheckLimits", "TCvScheduleDownloadMemories",
          "TCvScheduleCheckConnections", "TCvScheduleReadingStatus"}},
        {"all off",
         [](TServerScheduleSettings &s) {
             s.LogCleanEnabled = s.TransactionCountEnabled = s.HeartbeatEnabled = s.CheckLimitsEnabled =
                 s.DownloadMemoriesEnabled = s.CheckConnectionsEnabled = s.ReadingStatusEnabled = false;
         },
         {"TCvScheduleGetEvents", "TCvScheduleMonitorTimeSync"}},
        {"disk space and memory check",
         [](TServerScheduleSettings &s) {
             s.LogCleanEnabled = s.TransactionCountEnabled = s.HeartbeatEnabled = s.CheckLimitsEnabled =
                 s.DownloadMemoriesEnabled = s.CheckConnectionsEnabled = s.ReadingStatusEnabled = false;
             s.DiskSpaceEnabled = s.MemoryCheckEnabled = true;
         },
         {"TCvScheduleGetEvents", "TCvScheduleMonitorTimeSync", "TCvScheduleDiskSpace", "TCvScheduleMemoryCheck"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TServerScheduleSettings settings = FSchedule;
        c.Change(settings);
        TServerSchedules schedules(Services(), settings);
        EXPECT_EQ(ScheduledItemNames(), c.Made);
    }

    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        TServerScheduleSettings settings = FSchedule;
        settings.TimeSyncEnabled = on;
        settings.LaptopMode = on;
        TServerSchedules schedules(Services(), settings);
        EXPECT_EQ(schedules.Get(TServerSchedule::MonitorTimeSync)->Enabled(), on);
        EXPECT_EQ(schedules.Get(TServerSchedule::ReadingStatus)->Enabled(), !on);
    }
}

TEST_F(ServerSchedulesTest, FreeingTakesEachScheduleOffTheScheduler)
{
    SwitchAllOn();
    {
        TServerSchedules schedules(Services(), FSchedule);
        schedules.Free(TServerSchedule::Heartbeat);
        EXPECT_EQ(schedules.Get(TServerSchedule::Heartbeat), nullptr);
        std::vector<std::string> left = AllInStartOrder;
        std::erase(left, "TCvScheduleHeartbeat");
        EXPECT_EQ(ScheduledItemNames(), left);
        schedules.Free(TServerSchedule::Heartbeat);
    }
    EXPECT_TRUE(ScheduledItemNames().empty());

    std::vector<std::string> labels;
    for (TServerSchedule which : TServerSchedules::StopOrder)
        labels.push_back(TServerSchedules::Label(which));
    EXPECT_EQ(labels, (std::vector<std::string>{"FScheduleCheckLimits", "FScheduleMemoryCheck",
                                                "FScheduleCheckConnections", "FScheduleGetEvents",
                                                "FScheduleMonitorTimeSync", "FScheduleHeartbeat",
                                                "FScheduleDownloadMemories", "FScheduleReadingStatus",
                                                "FScheduleTransactionCount", "FScheduleLogClean",
                                                "FScheduleDiskSpace"}));
}

TEST_F(ServerSchedulesTest, TheSettingsComeFromTheServerParameters)
{
    TServerParameters params;
    params.Communications.CheckR3kLinkInterval = 61;
    params.TimeSync.Enabled = true;
    params.TimeSync.TestInterval = 180;
    params.DiskSpace.DiskSpaceEnabled = true;
    params.DiskSpace.DiskSpaceInterval = 302;
    params.LogClean.LogCleanEnabled = false;
    params.LogClean.LogCleanInterval = 7;
    params.LogClean.LogCleanAge = 8;
    params.LogClean.LogCleanFilter = "*.txt";
    params.TransactionCountSchedule.TransactionCountScheduleEnabled = false;
    params.Heartbeat.HeartbeatEnabled = false;
    params.DownloadSchedule.CheckLimits = false;
    params.DownloadSchedule.CheckLimitsInterval = 9;
    params.DownloadSchedule.Enabled = false;
    params.DownloadSchedule.TimeOfDay = EncodeTime(4, 30, 0, 0);
    params.DownloadSchedule.PollInterval = 16;
    params.DownloadSchedule.MemoryDownloadScheduleDelay = 3;
    params.Monitor.DeleteMemories = false;
    params.Directories.Log = "/var/log/velto";
    params.Debugging.MemoryCheckSchedule = true;
    params.Debugging.ScheduleCheckConnections = false;
    params.StatusSchedule.ReadingStatusEnabled = false;
    params.Server.LaptopMode = true;

    // Controllers without a zone get the machine's, by its Windows name.
    const TScopedZone zone("Europe/Berlin");
    const TServerScheduleSettings s = ServerScheduleSettings(params);
    EXPECT_EQ(s.CheckMailServerInterval, 61);
    EXPECT_TRUE(s.TimeSyncEnabled);
    EXPECT_EQ(s.TimeSyncInterval, 180);
    EXPECT_EQ(s.DefaultTimeZone, "W. Europe Standard Time");
    EXPECT_TRUE(s.DiskSpaceEnabled);
    EXPECT_EQ(s.DiskSpaceInterval, 302);
    EXPECT_FALSE(s.LogCleanEnabled);
    EXPECT_EQ(s.LogCleanInterval, 7);
    EXPECT_EQ(s.LogCleanAge, 8);
    EXPECT_EQ(s.LogCleanFilter, "*.txt");
    EXPECT_FALSE(s.TransactionCountEnabled);
    EXPECT_FALSE(s.HeartbeatEnabled);
    EXPECT_FALSE(s.CheckLimitsEnabled);
    EXPECT_EQ(s.CheckLimitsInterval, 9);
    EXPECT_FALSE(s.DownloadMemoriesEnabled);
    EXPECT_EQ(s.DownloadMemories.TimeOfDay, EncodeTime(4, 30, 0, 0));
    EXPECT_EQ(s.DownloadMemories.PollInterval, 16);
    EXPECT_EQ(s.DownloadMemories.StartDelay, 3);
    EXPECT_FALSE(s.DownloadMemories.DeleteMemories);
    EXPECT_EQ(s.DownloadMemories.LogFolder, std::filesystem::path("/var/log/velto"));
    EXPECT_TRUE(s.MemoryCheckEnabled);
    EXPECT_FALSE(s.CheckConnectionsEnabled);
    EXPECT_FALSE(s.ReadingStatusEnabled);
    EXPECT_TRUE(s.LaptopMode);
    // The live switches, not copies of them.
    EXPECT_EQ(s.NotifyClient, &params.DownloadSchedule.MemoryDownloadScheduleNotifyClient);
    EXPECT_EQ(s.LogDashboard, &params.Log.LogDashboard);
}

// Without a queue of their own the schedules queue on the server's common
// action queue, where the real actions run.
TEST_F(ServerSchedulesTest, ByDefaultTheActionsGoToTheCommonQueue)
{
    FSettings.ProgramFolder = FFolder.Path().string() + "/";
    RegisterServerActions();
    {
        TCvActionQueue queue(Services());
        SetCommonActionQueue(&queue);
        TServerScheduleSettings settings = FSchedule;
        settings.Queue = CommonActionQueue();
        TServerSchedules schedules(Services(), settings);
        PassTime(FClock, *schedules.Get(TServerSchedule::Heartbeat), 1h, 60s);
        EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(FFolder / "Emails/Interval/Sites.dat"); }));
        SetCommonActionQueue(nullptr);
    }
}
