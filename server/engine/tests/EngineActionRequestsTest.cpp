/*
 * Checks what the engine's command calls leave behind: entries in the common action queue, log
 * lines and the job manager's status reading queue. The queue tests block the queue thread with a
 * holding action, issue commands while it is blocked, count what waits, then open it and compare
 * the texts of the actions that ran. The failure cases shut the queue down or take it away and
 * look at the error or log line that results. The status test bypasses the action queue and reads
 * the job manager's own counts.
 */
#include "server/engine/tests/EngineControllersFixture.h"

#include "server/engine/tests/OwnSettings.h"
#include "testing/uLogCapture.h"

#include <gtest/gtest.h>

using namespace server;

namespace {

// OwnSettings stands first because bases are built in the order they are declared, and the
// constructor hands FSettings to EngineControllers. In the other order that base would be given
// settings not yet constructed.
class EngineActionRequests : protected OwnSettings, public EngineControllers {
protected:
    EngineActionRequests() : EngineControllers(FSettings) {}

    // Keeps the queue thread busy, so that what the engine queues waits.
    void HoldTheQueue()
    {
        FQueue->AddActionToQueue("ACTION_TEST_ENGINE_HOLD", false, "");
        // Waits until the holding action is running: while still queued it would be counted by
        // ActionCount along with the actions under test.
        ASSERT_TRUE(TActionRuns::Instance().WaitUntilHolding());
    }

    // The level must match exactly, so a message logged at another level makes a count fail
    // instead of passing unnoticed.
    static std::vector<TLogCapture::TLine> Lines(TKroLogType level, const std::string &text)
    {
        std::vector<TLogCapture::TLine> found;
        for (TLogCapture::TLine &line : TLogCapture::Containing(text))
            if (line.Level == level)
                found.push_back(std::move(line));
        return found;
    }
};

TEST_F(EngineActionRequests, AMemoryCheckIsQueuedOnceWhileItWaits)
{
    TLogCapture log;
    std::atomic<bool> &logMemories = FSettings.Log.LogMemories;
    logMemories = true;
    // Held before the first command. With a free thread the first request could have run before
    // its twin arrives, and both would then be queued.
    HoldTheQueue();
    FEngine.Commands().ForceSiteMemoryCheck(12, 3, List({0, 1, 2}), false);
    FEngine.Commands().ForceSiteMemoryCheck(12, 3, List({0, 1, 2}), false);
    // Differs from the two before in string, types and the delete flag, so it gets an entry of its
    // own: three requests, two waiting.
    FEngine.Commands().ForceSiteMemoryCheck(12, -2, List({5}), true);
    logMemories = false;
    EXPECT_EQ(FQueue->ActionCount(), 2);
    TActionRuns::Instance().Open();
    // The encoded form is controller, string, delete flag as Y or N, then the types. The types are
    // joined by dots because commas separate the fields: 0, 1 and 2 become 0.1.2.
    EXPECT_EQ(TActionRuns::Instance().WaitForRuns(2),
              (std::vector<std::string>{"ACTION_START_DOWNLOADS12,3,N,0.1.2", "ACTION_START_DOWNLOADS12,-2,Y,5"}));

    const std::vector<TLogCapture::TLine> lines = Lines(kltDebug, "[MemoryDownload]Add memory download job");
    // Three lines for two queued actions: the repeated request is logged as well, although it adds
    // nothing to the queue.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].Message, "[MemoryDownload]Add memory download job to queue. R3300ID:12 String:3 Types:0,1,2 "
                                "Delete Memories:false Encoded:12,3,N,0.1.2");
    EXPECT_EQ(lines[2].Message, "[MemoryDownload]Add memory download job to queue. R3300ID:12 String:-2 Types:5 "
                                "Delete Memories:true Encoded:12,-2,Y,5");
    // Only with the setting.
    FEngine.Commands().ForceSiteMemoryCheck(13, 3, List({0}), false);
    EXPECT_EQ(Lines(kltDebug, "[MemoryDownload]Add memory download job").size(), 3u);
}

// The operator is answered that downloads were asked for only when they were.
TEST_F(EngineActionRequests, AMemoryCheckThatIsNotQueuedIsAFailureOfTheCall)
{
    // The order of the cases matters: the first shuts down the queue while it is still the common
    // one, the second then removes it from there.
    const struct {
        const char *Name;
        std::function<void()> Prepare;
        const char *Reason;
    } cases[] = {
        {"a queue shutting down", [&] { FQueue->Shutdown(); }, "The action queue is shutting down"},
        {"no queue", [] { SetCommonActionQueue(nullptr); }, "There is no action queue"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TLogCapture log;
        c.Prepare();
        const std::string message =
            std::string("[MemoryDownload]Failed to add memory download jobs for site:12. ") + c.Reason;
        // The exception and the error line carry the same text; ErrorOf puts the class name in
        // front of it.
        EXPECT_EQ(ErrorOf([&] { FEngine.Commands().ForceSiteMemoryCheck(12, 3, List({0}), false); }),
                  "EVeltoServerEngine: " + message);
        const std::vector<TLogCapture::TLine> lines = Lines(kltError, "[MemoryDownload]Failed");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].Message, message);
    }
}

TEST_F(EngineActionRequests, ConnectionChecksAndNotificationSwitchOffsAreQueuedOnce)
{
    HoldTheQueue();
    for (int twice = 0; twice < 2; ++twice) {
        FEngine.Commands().ForceCommsCheck(12);
        FEngine.Commands().AddDisableNotificationsJob(12);
    }
    FEngine.Commands().ForceCommsCheck(13);
    // Five requests leave three entries, as the second round of the loop repeats the first.
    EXPECT_EQ(FQueue->ActionCount(), 3);
    TActionRuns::Instance().Open();
    EXPECT_EQ(TActionRuns::Instance().WaitForRuns(3),
              (std::vector<std::string>{"ACTION_CHECK_CONNECTIONS12", "ACTION_DISABLE_MONITOR_NOTIFICATION12,0",
                                        "ACTION_CHECK_CONNECTIONS13"}));

    // Without a queue they are logged, and the caller goes on.
    TLogCapture log;
    SetCommonActionQueue(nullptr);
    // Unlike the memory check, these two commands throw nothing without a queue; each leaves one
    // error line.
    EXPECT_EQ(ErrorOf([&] {
                  FEngine.Commands().ForceCommsCheck(12);
                  FEngine.Commands().AddDisableNotificationsJob(12);
              }),
              "no error");
    EXPECT_EQ(Lines(kltError, "Common Queue not Assigned").size(), 2u);
}

TEST_F(EngineActionRequests, AllSitesMemoryCheckIsNotSupported)
{
    TLogCapture log;
    FEngine.Commands().ForceAllSitesMemoryCheck();
    EXPECT_EQ(Lines(kltNormal, "ForceAllSitesMemoryCheck is not supported").size(), 1u);
    EXPECT_EQ(FQueue->ActionCount(), 0);
}

TEST_F(EngineActionRequests, StatusReadingsForR3300sOnly)
{
    const int first = AddController("First", 1, "10.0.0.1", 10001);
    const int second = AddController("Second", 1, "10.0.0.2", 10001);
    const int r3302 = AddController("Third", 2, "10.0.0.3", 80);
    // A deleted controller of the same monitor type as the first two.
    Stored<TCvR3300>([](TCvR3300 &r3300) {
        r3300.SetSiteName("Gone");
        r3300.SetMonitorType(1);
        r3300.SetDeleted(true);
    });
    TCvJobManager &jobs = FServices.Jobs();
    FEngine.Commands().ForceSiteStatusCheck(r3302);
    EXPECT_EQ(jobs.ReadingStatusQueue().GetCount(), 0);
    FEngine.Commands().ForceSiteStatusCheck(second);
    // No controller has this key; the call neither throws nor adds to the count, which stays at
    // the one entry for the second controller.
    FEngine.Commands().ForceSiteStatusCheck(999);
    EXPECT_EQ(jobs.ReadingStatusQueue().GetCount(), 1);

    StartJobManager();
    TLogCapture log;
    // With -2 the call takes in more than one site: of four stored controllers three are
    // retrieved, and the queue ends with two.
    FEngine.Commands().ForceSiteStatusCheck(-2);
    EXPECT_EQ(FServices.Jobs().ReadingStatusQueue().GetCount(), 2);
    EXPECT_EQ(Lines(kltVerbose, "TVeltoServerEngine.ForceSiteStatusCheck retrieved R3300s count=3").size(), 1u);

    // A running reading hides a running download.
    FServices.Jobs().ReadingStatusQueue().AddToWorkingList(first);
    // Both flags start as the opposite of what is expected, so the call has to write both to pass.
    bool status = false;
    bool download = true;
    FEngine.Measurements().CheckStatusMemDownloadRunning(first, status, download);
    EXPECT_TRUE(status);
    EXPECT_FALSE(download);
    FEngine.Measurements().CheckStatusMemDownloadRunning(second, status, download);
    EXPECT_FALSE(status);
    EXPECT_TRUE(FEngine.Measurements().ReadingStatusRunning());
    TIntegerList running;
    FEngine.Measurements().GetReadingStatusWorkQueueIds(running);
    EXPECT_EQ(Values(running), std::vector<int>{first});
}

} // namespace
