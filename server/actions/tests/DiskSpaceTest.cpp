#include "server/actions/uCvActionDiskSpace.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroLog.h"
#include "server/actions/tests/HousekeepingDatabase.h"
#include "server/settings/uServerParameters.h"
#include "testing/uLogCapture.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

using namespace kroshare;
using namespace server;

namespace {

constexpr std::uint64_t MB = 1024 * 1024;
constexpr int LowDiskSpace = 1012;
constexpr double Millisecond = 1.0 / 86400000;

// The watch with the default thresholds (1000 and 2000 MB) over a free
// space the test sets, in a program run of its own.
class DiskSpace : public HousekeepingDatabase {
protected:
    DiskSpace() { FOptions.FreeBytes = [this] { return FFreeBytes.load(); }; }
    ~DiskSpace() override
    {
        KroLogSetEnabled(true);
        VeltoLogSetEnabled(true);
    }

    // One run as the queue runs it, once the alarm manager has saved what
    // earlier runs handed over, as the schedule's interval lets it.
    void Run(std::uint64_t freeBytes)
    {
        FFreeBytes = freeBytes;
        TCvActionDiskSpace action(FServices, FOptions);
        ASSERT_TRUE(action.AcceptDataPacket("0,-1"));
        EXPECT_TRUE(action.TryAction());
        Saved();
    }

    static bool LoggingOn()
    {
        EXPECT_EQ(KroLogEnabled(), VeltoLogEnabled()) << "the switches move together";
        return KroLogEnabled();
    }

    // The current states of the stored low-disk-space events.
    std::vector<std::string> Alarms()
    {
        TCvEvents events;
        StoredEvents(LowDiskSpace, events);
        std::vector<std::string> modes;
        for (const TCvEvent *event : events.Records())
            modes.push_back(event->GetCurrentEventStateMode());
        return modes;
    }

    std::atomic<std::uint64_t> FFreeBytes{0};
    TCvActionDiskSpaceOptions FOptions;
};

TEST_F(DiskSpace, LowSpaceStopsLoggingAndRaisesOneAlarmUntilSpaceIsRegained)
{
    TLogCapture log;
    Run(999 * MB);
    EXPECT_FALSE(LoggingOn());
    EXPECT_TRUE(Alarms().empty()) << "the first finding only stops logging";

    FClock.Advance(std::chrono::minutes(5));
    Run(999 * MB);
    ASSERT_EQ(Alarms(), std::vector<std::string>{"L  "});
    TCvEvents events;
    StoredEvents(LowDiskSpace, events);
    const TCvEvent &alarm = *events.GetItem(0);
    EXPECT_EQ(alarm.GetR3300ID(), 0);
    EXPECT_NEAR(alarm.GetEventTime().Value, Now().Value, Millisecond);
    ASSERT_EQ(alarm.GetEventStates().Count(), 1);
    EXPECT_EQ(alarm.GetEventStates().GetItem(0)->GetMode(), "L  ");
    EXPECT_EQ(alarm.GetReadingLimitLow(), -1000000);
    EXPECT_EQ(alarm.GetReadingLimitHigh(), -1000000);

    Run(999 * MB);
    Run(2000 * MB - 1);
    EXPECT_EQ(Alarms(), std::vector<std::string>{"L  "}) << "no second alarm, and 1999 MB clear nothing";
    EXPECT_FALSE(LoggingOn());

    // While the switches are off no thread's line reaches the log.
    std::jthread([] {
        Log("product line", ltError);
        KroLog("central line", kltException);
    }).join();
    EXPECT_TRUE(TLogCapture::Containing("line").empty());

    Run(2000 * MB);
    EXPECT_TRUE(LoggingOn());
    EXPECT_EQ(Alarms(), std::vector<std::string>{"B  "}) << "auto-cleared";
    EXPECT_EQ(TLogCapture::Containing("[DiskSpace]Space=").size(), 1u) << "the first run's line only";
    EXPECT_EQ(TLogCapture::Containing("[DiskSpace]Renabled Logging. Auto Cleared event.").size(), 1u);
    EXPECT_TRUE(TLogCapture::Containing("[DiskSpace]Disabled logging").empty());

    Run(2000 * MB);
    EXPECT_EQ(Alarms(), std::vector<std::string>{"B  "});
}

TEST_F(DiskSpace, SpaceIsLowAtAndBelowTheTriggerInWholeMegabytes)
{
    const struct {
        const char *Name;
        std::uint64_t FreeBytes;
        bool Low;
    } cases[] = {
        {"1000 MB and a bit", 1001 * MB - 1, true},
        {"1001 MB", 1001 * MB, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        FOptions.State = std::make_shared<TDiskSpaceWatchState>();
        KroLogSetEnabled(true);
        VeltoLogSetEnabled(true);
        Run(c.FreeBytes);
        EXPECT_EQ(LoggingOn(), !c.Low);
    }
}

// The first low finding raises no alarm, so no alarm's clearing would ever
// switch logging on again.
TEST_F(DiskSpace, SpaceRegainedAfterTheFirstFindingBringsLoggingBack)
{
    Run(999 * MB);
    ASSERT_FALSE(LoggingOn());
    Run(2000 * MB - 1);
    EXPECT_FALSE(LoggingOn());
    Run(2000 * MB);
    EXPECT_TRUE(LoggingOn());
    EXPECT_TRUE(Alarms().empty());
}

// A low-disk-space alarm of an earlier program run is still in "L  ": the
// first finding of this run stops logging, and regained space clears it.
TEST_F(DiskSpace, AnAlarmOfAnEarlierRunIsClearedOnceSpaceIsRegained)
{
    Run(999 * MB);
    Run(999 * MB);
    ASSERT_EQ(Alarms(), std::vector<std::string>{"L  "});
    KroLogSetEnabled(true);
    VeltoLogSetEnabled(true);

    FOptions.State = std::make_shared<TDiskSpaceWatchState>();
    Run(999 * MB);
    EXPECT_FALSE(LoggingOn());
    EXPECT_EQ(Alarms(), std::vector<std::string>{"L  "});
    Run(3000 * MB);
    EXPECT_TRUE(LoggingOn());
    EXPECT_EQ(Alarms(), std::vector<std::string>{"B  "});
}

TEST(DiskSpaceSource, TheFolderOfTheServerIsAskedAndAMissingOneRaises)
{
    const TTempFolder folder;
    EXPECT_GT(FreeBytesOfFolder(folder.Path().string()), 0u);
    EXPECT_THROW(FreeBytesOfFolder((folder / "missing").string()), EOSError);

    TServerParameters parameters;
    parameters.ProgramFolder = (folder / "missing").string() + "/";
    parameters.DiskSpace.DiskSpaceThresholdTrigger = 10;
    parameters.DiskSpace.DiskSpaceThresholdClear = 20;
    const TCvActionDiskSpaceOptions options = DiskSpaceOptionsFromServerParameters(parameters);
    EXPECT_EQ(options.ThresholdTriggerMB, 10);
    EXPECT_EQ(options.ThresholdClearMB, 20);
    EXPECT_THROW(options.FreeBytes(), EOSError) << "the base folder's file system";
    EXPECT_EQ(options.State, DiskSpaceOptionsFromServerParameters(parameters).State) << "one state per program run";
}

} // namespace
