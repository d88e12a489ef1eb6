/*
 * Runs download jobs through a started job manager and judges each run from outside, by the listed
 * job's state and attempt number and by the captured log lines. State 2 means done, 0 means
 * waiting again. The tests cover jobs finished at once without a retry, a failure after a job was
 * handed back as done, and a job whose runs keep failing.
 */
#include "server/jobs/tests/R3300DownloadFixture.h"

using namespace server;

namespace {

using DownloadWorkerFrame = DownloadWorker;
using DownloadWorkerRuns = R3300Download;

// Download type numbers as Request takes them; the impedance case expects its 3 back in the log
// line.
constexpr int Charge = 0, Impedance = 3, Mapping = 5;

} // namespace

TEST_F(DownloadWorkerFrame, AJobOfAnUnknownControllerAndAnR3302MappingJobAreDoneAtOnce)
{
    const struct {
        const char *Name;
        bool R3302; // else a controller the registry does not know
        int Type;
        bool LogMemories;
        std::vector<std::string> Lines;
        std::vector<std::string> Absent;
    } cases[] = {
        {"unknown controller", false, Charge, true,
         {"Could not download memory for unknown monitor:999 of type:-1",
          "[Memory]Charge memory. String 1. Memory download queue item completed duration 00:00:00"},
         {}},
        {"R3302 mapping with LogMemories", true, Mapping, true,
         {"[ProcessItem][DURATION][MEMORYDOWNLOADMODE_MAPPING]Duration=",
          "[Memory]Mapping memory. String 1. Memory download queue item completed duration 00:00:00"},
         {}},
        {"R3302 mapping without LogMemories", true, Mapping, false,
         {"Memory download queue item completed duration 00:00:00"},
         {"[ProcessItem][DURATION]"}},
        // No R3302 download reads ohmic values.
        {"R3302 impedance", true, Impedance, false,
         {"[Memory]Impedance memory. String 1. This monitor has no memory download of type 3. Item removed from "
          "the download queue.",
          "Memory download queue item completed duration 00:00:00"},
         {}},
    };
    // One manager per case. It is stopped before the rows are deleted, so it cannot work on the
    // table meanwhile; a row left behind would be loaded by the next case's manager.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        FLogMemories = c.LogMemories;
        Start();
        Request(c.Type, c.R3302 ? FR3302 : 999);
        const std::optional<TListedJob> job = Outcome(2);
        ASSERT_TRUE(job);
        // Finished at the first run: no retry was counted.
        EXPECT_EQ(job->Attempt, 0);
        for (const std::string &line : c.Lines)
            EXPECT_EQ(Logged(line), 1u) << line;
        for (const std::string &line : c.Absent)
            EXPECT_EQ(Logged(line), 0u) << line;
        // The controller leaves the busy list exactly once, even though nothing was downloaded.
        EXPECT_EQ(Logged("BUSY LIST ---> REMOVED: "), 1u);
        FManager.reset();
        ClearLog();
        TKroItemAccessLock access;
        access->ExecSQLUpdate("DELETE FROM " + access->ClassNameToTable(&TCvMemoryDownloadQueueItem::StaticClass()));
    }
}

// The done copy reaches the manager although it could not be stored, and
// the failure does not turn the job back to waiting.
TEST_F(DownloadWorkerFrame, AnExceptionAfterTheJobWasHandedBackAsDoneLeavesItDone)
{
    const TItemClass queue = &TCvMemoryDownloadQueueItem::StaticClass();
    // Rows must meet DownloadState <> 2, so the waiting and running states can still be stored and
    // only the done state is refused.
    const TRefusedRows refused(queue, TRefusedRows::Column(queue, "DownloadState") + " <> 2");
    Start();
    Request(Mapping, FR3302);
    const std::optional<TListedJob> job = Outcome(2);
    ASSERT_TRUE(job);
    ASSERT_TRUE(FLog.WaitFor("DeviceInputDownLoadManager.ProcessItem, Exception "));
    EXPECT_EQ(Logged("Memory download queue item completed duration"), 1u);
    EXPECT_EQ(Logged("Update Queue Item"), 0u);
    // A wrong reset would show up with a delay, so at least six further cycles pass before the
    // single job is checked to be still in state 2.
    const std::int64_t cycles = Manager().CycleCount();
    ASSERT_TRUE(WaitFor([&] { return Manager().CycleCount() > cycles + 5; }));
    ASSERT_EQ(Listing().size(), 1u);
    EXPECT_EQ(Listing()[0].State, 2);
}

// A controller clock inside the refused window fails every run.
TEST_F(DownloadWorkerRuns, AJobFailingThreeRunsIsRetriedTwiceThenRemoved)
{
    CreateInputs();
    FSimulator.SetClock(Slave, "2024-03-01 00:05:00");
    Start();
    Request(LongTerm);
    const std::string retried = "Memory download item changed to IDLE. Failed to download R3300 Item Attempt=";
    // The log names the attempt that failed, the listing the next one: the first failure logs 0
    // and lists 1, the second logs 1 and lists 2.
    std::optional<TListedJob> job = Outcome(0);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->Attempt, 1);
    EXPECT_EQ(Logged(retried + "0"), 1u);
    job = Retried(0);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->Attempt, 2);
    EXPECT_EQ(Logged(retried + "1"), 1u);
    job = Retried(2);
    ASSERT_TRUE(job);
    // The third failure ends the job instead of counting another retry, so the attempt stays at 2
    // while the state goes to 2.
    EXPECT_EQ(job->Attempt, 2);
    EXPECT_EQ(Logged("Memory download item removed. Failed to download R3300 Item"), 1u);
    EXPECT_EQ(Logged("Memory download item changed to IDLE."), 2u);
}
