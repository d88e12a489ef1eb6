/*
 * Makes the job manager's database work fail and checks what becomes of the jobs, the callers'
 * requests and the worker slots. The faults are set in the database itself: a spoiled class index,
 * uncommitted rows on another connection, or a locked row. Each test first waits for log lines
 * that prove the failure took place, then takes the fault away and expects the manager to carry on
 * without a restart. The first test differs: its manager is simply never switched on at the start.
 */
#include "server/engine/tests/QueryDatabase.h"
#include "server/jobs/tests/JobManagerFixture.h"

#include "KroShare/uIntegerList.h"

#include <gmock/gmock.h>

using namespace kroshare;
using namespace server;

using ::testing::HasSubstr;

namespace {

using JobManagerFailuresTest = JobManager;

std::string QueueTable()
{
    TKroItemAccessLock access;
    return access->ClassNameToTable(&TCvMemoryDownloadQueueItem::StaticClass());
}

// Changes the stored class index directly in the table. A test that spoils it must read the old
// value with DerivedClass beforehand, to be able to put it back.
void SetDerivedClass(int job, int index)
{
    TKroItemAccessLock access;
    access->ExecSQLUpdate("UPDATE " + QueueTable() + " SET Derived_ = :D WHERE PKEY = :K", {{"D", index}, {"K", job}});
}

int DerivedClass(int job)
{
    TKroItemAccessLock access;
    return static_cast<int>(
        access->ExecSQLAggregate("SELECT Derived_ FROM " + QueueTable() + " WHERE PKEY = :K", {{"K", job}}).AsInteger());
}

// Stored jobs under the numbers, uncommitted on a connection of their own
// until the holder goes: a save of those numbers elsewhere fails at once.
class TUncommittedJobs {
public:
    // The first callback takes the rows, the second ends the transaction. The numbers are captured
    // by copy, so Take does not depend on the caller's vector. The rows do not stay: the test that
    // uses this class later finds none of them stored.
    explicit TUncommittedJobs(std::vector<int> numbers)
        : FHolder([this, numbers] { Take(numbers); }, [this] { FOODB.CommitAndEnd(true); })
    {
    }

private:
    void Take(const std::vector<int> &numbers)
    {
        FOODB.StartTransaction();
        for (int number : numbers) {
            auto job = TCvMemoryDownloadQueueItem::Create();
            job->SetCvMemoryDownloadQueueItemID(number);
            job->EndUpdate();
            FOODB.SaveMemoryDownloadQueueItem(*job);
        }
    }

    // Destroyed after FHolder, whose second callback still needs it to end the transaction.
    TVeltoServerOODB FOODB;
    TLockHolder FHolder; // last: it takes the rows once the rest exists
};

} // namespace

TEST_F(JobManagerFailuresTest, WhileInactiveRequestsAreDroppedAndTheListingsAreEmpty)
{
    // Built without SetActive, unlike in Start, so the calls below meet an inactive manager.
    FManager = std::make_unique<TCvJobManager>(FServices, Options());
    Request(FR3300);
    Manager().NewStatusItem(FR3300);
    // Even an empty list is logged as dropped, with a count of 0.
    Manager().DeleteDownloadItems(TCvMemoryDownloadQueueItems());
    EXPECT_EQ(FLog.Containing("TCvJobManager is not active: the download request for R3300ID=" +
                              std::to_string(FR3300) + " dropped")
                  .size(),
              1u);
    EXPECT_EQ(FLog.Containing("TCvJobManager is not active: the status reading of R3300ID=").size(), 1u);
    EXPECT_EQ(FLog.Containing("TCvJobManager is not active: the deletion of 0 jobs dropped").size(), 1u);
    EXPECT_TRUE(Listing().empty());
    TIntegerList keys;
    Manager().GetMemoryDownloadKeys(keys);
    EXPECT_EQ(keys.Count(), 0);
    EXPECT_EQ(Manager().CountQueueItems(FR3300), 0);
    EXPECT_EQ(Manager().ReadingStatusQueue().GetCount(), 0);
    EXPECT_EQ(Manager().GetLastCopyPermanentStatusLog(), TDateTime());

    // Replaces the inactive manager with an active one; the time stays unset because no copy has
    // been made yet.
    Start();
    EXPECT_EQ(Manager().GetLastCopyPermanentStatusLog(), TDateTime());
}

TEST_F(JobManagerFailuresTest, AQueueThatCannotBeLoadedIsTriedAgainWhileTheManagerStaysInactive)
{
    const int stored = StoreJob(FR3300, 0);
    const int derived = DerivedClass(stored);
    // An index of 9999 makes the load of the whole queue fail, not just of this job.
    SetDerivedClass(stored, 9999);

    TCvJobManagerOptions options = Options();
    options.LoadRetryFirst = 20ms;
    options.LoadRetryLongest = 40ms;
    // Start cannot be used here, as it expects the manager to become active.
    FManager = std::make_unique<TCvJobManager>(FServices, options);
    Manager().SetThreadPollInterval(0);
    Manager().SetActive(true);
    ASSERT_TRUE(FLog.WaitFor("the memory download queue could not be loaded", 3));
    EXPECT_FALSE(Manager().Active());
    Request(FR3302);
    EXPECT_EQ(FLog.Containing("TCvJobManager is not active: the download request").size(), 1u);
    const std::vector<TLogCapture::TLine> failures = FLog.Containing("could not be loaded");
    // The wait grows from LoadRetryFirst up to LoadRetryLongest and stays there: 20, 40, 40 ms.
    EXPECT_THAT(failures[0].Message, HasSubstr("Errors we logged during this process); next try in 20 ms"));
    EXPECT_THAT(failures[1].Message, HasSubstr("; next try in 40 ms"));
    EXPECT_THAT(failures[2].Message, HasSubstr("; next try in 40 ms"));

    // With the old index back, the next try loads the queue and activates the manager by itself.
    // One job is listed, since the request for FR3302 was dropped and not kept for later.
    SetDerivedClass(stored, derived);
    ASSERT_TRUE(WaitFor([&] { return Manager().Active(); }));
    ASSERT_TRUE(WaitForJobs(1));
    EXPECT_EQ(Listing()[0].Job, stored);
    ASSERT_TRUE(FScript.WaitForStarts(1));
}

TEST_F(JobManagerFailuresTest, AJobThatCannotBeSavedIsDroppedAndTheDeletionsTakenWithItWait)
{
    const int stored = StoreJob(FR3300, 0);
    // Without slots the stored job stays waiting, so its later change to state 2 can come only
    // from the deletion.
    Start(0, 0);
    ASSERT_TRUE(WaitForJobs(1));
    {
        // Each cycle's merge fails at its first new job, one after another.
        const TUncommittedJobs held({stored + 1, stored + 2, stored + 3, stored + 4, stored + 5});
        // New jobs take the numbers right after the stored one, so these five requests run into
        // the five held numbers in turn.
        for (int r3300 = 101; r3300 <= 105; ++r3300)
            Request(r3300);
        TCvMemoryDownloadQueueItems deleted;
        deleted.Add()->SetPrimaryKey(stored);
        Manager().DeleteDownloadItems(deleted);
        // Five failures must be logged while the rows are still held; released earlier, some of
        // the jobs could be saved.
        ASSERT_TRUE(FLog.WaitFor("TCvJobManager Clone failed exception", 5));
    }
    const std::vector<TLogCapture::TLine> failures = FLog.Containing("TCvJobManager Clone failed exception");
    ASSERT_EQ(failures.size(), 5u);
    EXPECT_THAT(failures[0].Message,
                HasSubstr(". Key=" + std::to_string(stored + 1) + " R3300ID= 101, StringNum=1 DownloadType=0"));
    EXPECT_EQ(failures[0].Level, kltNormal);
    EXPECT_THAT(failures[4].Message, HasSubstr(". Key=" + std::to_string(stored + 5) + " R3300ID= 105,"));

    // The deletion was handed in during the failures and still takes effect afterwards. The five
    // failed jobs are gone for good, which leaves one listed job.
    ASSERT_TRUE(WaitForState(FR3300, 2));
    EXPECT_EQ(Listing().size(), 1u);
    Request(106);
    ASSERT_TRUE(WaitForJobs(2));
    // The numbers of the dropped jobs are not used again: 106 gets stored + 6.
    EXPECT_EQ(JobOf(106).Job, stored + 6);
    EXPECT_EQ(StoredStates(), (std::map<int, int>{{stored, 2}, {stored + 6, 0}}));
}

TEST_F(JobManagerFailuresTest, AJobWhoseStartCannotBeSavedStaysWaiting)
{
    const int stored = StoreJob(FR3300, 0);
    Start(0, 0);
    ASSERT_TRUE(WaitForJobs(1));
    {
        const TRowLock locked(&TCvMemoryDownloadQueueItem::StaticClass(), stored);
        // Opens slots while the row is locked, so the manager tries to start the job but cannot
        // store its running state.
        Manager().SetMaxThreadCount(5);
        // Two such lines show that the start is tried again in a later cycle.
        ASSERT_TRUE(FLog.WaitFor("TCvJobManagerThread.Execute ", 2));
        Settle();
        // A failed start leaves nothing behind: no running state, no counted thread, no busy
        // controller. Otherwise the controller would stay blocked after the lock goes.
        EXPECT_EQ(JobOf(FR3300).State, 0);
        EXPECT_EQ(Manager().GetActiveThreadCount(), 0);
        EXPECT_FALSE(Manager().R3300IsBusy(FR3300));
    }
    ASSERT_TRUE(FScript.WaitForStarts(1));
    EXPECT_EQ(FScript.Starts()[0].Job, stored);
    // The script gives the worker no step, so the job is still running, state 1, when the rows are
    // read.
    EXPECT_EQ(StoredStates().at(stored), 1);
}
