/*
 * Checks how the job manager merges, orders, starts, retries, lists and purges jobs, with scripted
 * threads in place of real downloads and readings. A test hands in requests, waits until the
 * listing or the script shows the effect, and calls Settle before asserting that nothing more
 * happened. Time limits are tested to the millisecond by advancing the fake clock. A maximum of
 * zero threads keeps jobs waiting, while a started thread runs on until the script gives it a
 * step. Tests that loop over cases call StopAndForget after each, since manager, script, log and
 * stored queue would otherwise carry over.
 */
#include "server/jobs/tests/JobManagerFixture.h"

#include "KroShare/uIntegerList.h"
#include "model/rules/uDeviceInputUtils.h"
#include "server/settings/uServerParameters.h"

#include <set>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

using JobQueueTest = JobManager;

// The keys as a set, so that checks do not depend on their order. Completed jobs count too until
// they are purged.
std::set<int> KeysOf(TCvJobManager &manager)
{
    TIntegerList keys;
    manager.GetMemoryDownloadKeys(keys);
    const std::vector<int> values = Values(keys);
    return {values.begin(), values.end()};
}

} // namespace

TEST_F(JobQueueTest, IdenticalRequestsMakeOneJobAndACompletedJobKeepsItsTwinOutUntilPurged)
{
    // No free slot: every job waits.
    Start(0, 0);
    Request(FR3300);
    Request(FR3300);
    Request(FR3300, 2, 7); // another memory: another job
    ASSERT_TRUE(WaitForJobs(2));
    // The wait above can end before a wrongly made twin is merged; a further whole cycle would
    // bring it to light.
    Settle();
    ASSERT_EQ(Listing().size(), 2u);
    const int first = Listing()[0].Job;

    // A deleted waiting job is complete until purged, and still keeps its
    // twin out.
    TCvMemoryDownloadQueueItems deleted;
    // A deletion needs no more than the job's number.
    deleted.Add()->SetPrimaryKey(first);
    Manager().DeleteDownloadItems(deleted);
    ASSERT_TRUE(WaitForState(FR3300, 2));
    Request(FR3300);
    Settle();
    EXPECT_EQ(Listing().size(), 2u);
    EXPECT_EQ(StoredStates().at(first), 2);

    // Purged once more than 15 whole seconds have passed since the change.
    FClock.Advance(15s + 999ms);
    Settle();
    EXPECT_EQ(KeysOf(Manager()).count(first), 1u);
    FClock.Advance(1ms);
    ASSERT_TRUE(WaitFor([&] { return KeysOf(Manager()).count(first) == 0; }));
    // The purge removes the stored row as well as the listed job.
    EXPECT_EQ(StoredStates().count(first), 0u);

    // Now the same request makes a new job under a new number.
    Request(FR3300);
    // Two again: the job for memory 7, waiting all along, and the new one.
    ASSERT_TRUE(WaitForJobs(2));
    EXPECT_EQ(KeysOf(Manager()).size(), 2u);
    EXPECT_EQ(KeysOf(Manager()).count(first), 0u);
    EXPECT_EQ(Manager().CountQueueItems(FR3300), 2);
    EXPECT_EQ(Manager().CountQueueItems(FR3302), 0);
}

TEST_F(JobQueueTest, ReadyJobsStartByPriorityWithinTheFreeSlots)
{
    // Handed in in rising priority, on four controllers, and made ready
    // together: the day-long interval holds new jobs back until the clock
    // moves.
    const struct {
        int MaxThreads;
        std::vector<int> FirstStarts; // controllers of the first cycle's starts
    } cases[] = {
        {1, {14}},
        {2, {14, 13}},
        {4, {14, 13, 12, 11}},
        {9, {14, 13, 12, 11}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.MaxThreads);
        Start(86400, c.MaxThreads);
        // Controller 11 gets priority 0 and 14 gets priority 3, so starting in order of arrival
        // would give the reverse of the expected lists.
        for (int priority = 0; priority <= 3; ++priority)
            Request(11 + priority, priority);
        ASSERT_TRUE(WaitForJobs(4));
        Settle();
        EXPECT_TRUE(FScript.Starts().empty());

        // A new job counts as if last examined a day ago. One second more makes 86401 s, which is
        // over the interval of 86400, and all four become ready together.
        FClock.Advance(1s);
        ASSERT_TRUE(FScript.WaitForStarts(c.FirstStarts.size()));
        // Gives the manager time for a start too many, which the exact comparison below would then
        // catch.
        Settle();
        EXPECT_EQ(FScript.StartedControllers(), c.FirstStarts);
        std::set<std::int64_t> cycles;
        for (const TScript::TStart &start : FScript.Starts())
            cycles.insert(start.Cycle);
        // Each start carries the cycle count read when its thread was made. A single distinct
        // value means that one cycle filled all the free slots.
        EXPECT_EQ(cycles.size(), 1u);

        // A slot that comes free goes to the highest priority waiting.
        if (c.MaxThreads == 1) {
            FScript.Give(14, {TCommand::Done});
            ASSERT_TRUE(FScript.WaitForStarts(2));
            // Controller 11 has waited longest, yet 13 is next by priority.
            EXPECT_EQ(FScript.StartedControllers(), (std::vector<int>{14, 13}));
        }
        StopAndForget();
    }
}

TEST_F(JobQueueTest, WithOneSlotAStatusReadingAndADownloadHoldEachOtherBack)
{
    Start(0, 1);
    Manager().NewStatusItem(FR3300);
    ASSERT_TRUE(FScript.WaitForStarts(1));
    EXPECT_TRUE(Manager().StatusReadingRunning(FR3300));
    EXPECT_TRUE(Manager().StatusReadingRunning());
    Request(21);
    ASSERT_TRUE(WaitForJobs(1));
    // The download is ready and listed, so only the taken slot can keep it from starting within
    // this cycle.
    Settle();
    EXPECT_EQ(FScript.Starts().size(), 1u);
    EXPECT_EQ(Manager().GetActiveThreadCount(), 1);

    FScript.Give(FR3300, {TCommand::Done});
    ASSERT_TRUE(FScript.WaitForStarts(2));
    // The slot is shared by both kinds of job: the end of the reading lets the download in.
    EXPECT_EQ(FScript.Starts()[1].R3300, 21);
    EXPECT_FALSE(Manager().StatusReadingRunning());

    // And the running download holds every status reading back.
    Manager().NewStatusItem(FR3300);
    // The request for a reading is kept, not refused; it starts as soon as the download below is
    // done.
    Settle();
    EXPECT_EQ(FScript.Starts().size(), 2u);
    FScript.Give(21, {TCommand::Done});
    ASSERT_TRUE(FScript.WaitForStarts(3));
    EXPECT_EQ(FScript.Starts()[2].R3300, FR3300);
}

TEST_F(JobQueueTest, AControllerRunsOneJobAtATimeOfEitherKind)
{
    // Five slots for three jobs, so it is the controller that holds them back and not the number
    // of threads.
    Start(0, 5);
    // Different memories, because a second identical request would be dropped as a twin.
    Request(FR3300, 0, 1);
    Request(FR3300, 0, 2);
    ASSERT_TRUE(FScript.WaitForStarts(1));
    Manager().NewStatusItem(FR3300);
    Settle();
    EXPECT_EQ(FScript.Starts().size(), 1u);
    EXPECT_TRUE(Manager().R3300IsBusy(FR3300));
    EXPECT_TRUE(Manager().MemoryDownloadRunning(FR3300));
    EXPECT_FALSE(Manager().StatusReadingRunning(FR3300));

    // Then the second download and the reading, one at a time, in either
    // order.
    for (std::size_t started = 2; started <= 3; ++started) {
        FScript.Give(FR3300, {TCommand::Done});
        ASSERT_TRUE(FScript.WaitForStarts(started));
        Settle();
        ASSERT_EQ(FScript.Starts().size(), started);
    }
    // A start with job number 0 is a status reading, so a sum of 1 means that one of the two was
    // the reading and the other the download.
    EXPECT_EQ((FScript.Starts()[1].Job == 0) + (FScript.Starts()[2].Job == 0), 1);
    FScript.Give(FR3300, {TCommand::Done});
    // Waits for the controller to be free, so that the next part starts with no job running on it.
    ASSERT_TRUE(WaitFor([&] { return !Manager().R3300IsBusy(FR3300); }));

    // While a reading runs no download of the controller starts.
    Manager().NewStatusItem(FR3300);
    ASSERT_TRUE(FScript.WaitForStarts(4));
    EXPECT_TRUE(WaitFor([&] { return Manager().StatusReadingRunning(FR3300); }));
    Request(FR3300, 0, 3);
    Settle();
    EXPECT_EQ(FScript.Starts().size(), 4u);
    TIntegerList working;
    Manager().GetReadingStatusWorkQueueIds(working);
    EXPECT_EQ(Values(working), std::vector<int>{FR3300});
    FScript.Give(FR3300, {TCommand::Done});
    ASSERT_TRUE(FScript.WaitForStarts(5));
    // A number other than 0 marks the fifth start as the download that had to wait.
    EXPECT_NE(FScript.Starts()[4].Job, 0);
    EXPECT_FALSE(Manager().StatusReadingRunning(FR3300));
}

TEST_F(JobQueueTest, AJobWaitsForMoreThanThePollIntervalAfterARetryOrAFailure)
{
    // A retry hands back a copy with the attempt raised by one. A failure puts the job back to
    // waiting by ResetToWaiting and then throws, which leaves the attempt at 0.
    const struct {
        TCommand::TStep Step;
        int Attempt;
    } cases[] = {{TCommand::Retry, 1}, {TCommand::Raise, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Step);
        Start(900, 5);
        Request(FR3300);
        ASSERT_TRUE(FScript.WaitForStarts(1));
        // Moves the time of failure away from the time of the start, so the check of
        // LastExamination proves that the wait counts from the failure.
        FClock.Advance(10s);
        const TDateTime failed = Now();
        FScript.Give(FR3300, {c.Step});
        ASSERT_TRUE(WaitForState(FR3300, 0));
        // The job can be listed as waiting before its controller is released; a start held back by
        // a busy controller would prove nothing about the interval.
        ASSERT_TRUE(WaitFor([&] { return !Manager().R3300IsBusy(FR3300); }));
        EXPECT_EQ(JobOf(FR3300).Attempt, c.Attempt);
        EXPECT_EQ(JobOf(FR3300).LastExamination, failed);

        // 900.999 s are 900 whole seconds, not more than the interval of 900. The next millisecond
        // makes 901 and the job starts.
        FClock.Advance(900s + 999ms);
        Settle();
        EXPECT_EQ(FScript.Starts().size(), 1u);
        FClock.Advance(1ms);
        ASSERT_TRUE(FScript.WaitForStarts(2));
        EXPECT_EQ(FLog.Containing("MemoryDownloadThread: Exception:scripted download failure").size(),
                  c.Step == TCommand::Raise ? 1u : 0u);
        StopAndForget();
    }
}

TEST_F(JobQueueTest, ANewJobIsReadyAtOnceUnlessTheIntervalIsADayOrMore)
{
    // A new job counts as if last examined 86400 s ago and must have waited longer than the
    // interval: 86400 is more than 86399 but not more than 86400.
    const struct {
        int Interval;
        bool Starts;
    } cases[] = {{0, true}, {86399, true}, {86400, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Interval);
        Start(c.Interval, 5);
        Request(FR3300);
        ASSERT_TRUE(WaitForJobs(1));
        Settle();
        EXPECT_EQ(FScript.Starts().size(), c.Starts ? 1u : 0u);
        StopAndForget();
    }
}

TEST_F(JobQueueTest, PrioritiesAreKeptToZeroToThreeAndAChangeClearsTheDeleteFlag)
{
    Start(0, 0);
    // Priorities outside the range go to its nearest end: 7 becomes 3 and -1 becomes 0. The delete
    // flag is packed into the same number, so the stored value is compared with an encoded one.
    const struct {
        int R3300;
        int Priority;
        bool DeleteAfter;
        int Stored;
    } requests[] = {
        {61, 2, true, EncodePriorityAndDelete(2, true)},
        {62, 7, true, EncodePriorityAndDelete(3, true)},
        {63, -1, false, 0},
        {64, 3, false, 3},
    };
    for (const auto &r : requests)
        Request(r.R3300, r.Priority, 0, Download, r.DeleteAfter);
    ASSERT_TRUE(WaitForJobs(4));
    for (const auto &r : requests)
        EXPECT_EQ(JobOf(r.R3300).Priority, r.Stored) << r.R3300;

    // Sets the time of the update apart from that of the requests, so LastModified tells which
    // jobs were really changed.
    FClock.Advance(1min);
    const struct {
        int R3300;
        int Packed;   // handed in
        int Expected; // queued afterwards
    } updates[] = {
        {61, EncodePriorityAndDelete(1, true), 1},
        {62, 3, 3}, // the delete flag alone changes
        {63, 9, 3},
        {64, EncodePriorityAndDelete(3, false), 3}, // unchanged: left alone
    };
    TCvMemoryDownloadQueueItems changes;
    for (const auto &u : updates) {
        auto &change = static_cast<TCvMemoryDownloadQueueItem &>(*changes.Add());
        // The change names its job by number and carries just the new packed priority.
        change.SetCvMemoryDownloadQueueItemID(JobOf(u.R3300).Job);
        change.SetPriority(u.Packed);
        change.EndUpdate();
    }
    Manager().UpdateDownloadItems(changes);
    // Job 63 goes from 0 to 3, a visible sign that the list, handed in by one call, has been
    // merged.
    ASSERT_TRUE(WaitFor([&] { return JobOf(63).Priority == 3; }));
    for (const auto &u : updates) {
        SCOPED_TRACE(u.R3300);
        const TListedJob job = JobOf(u.R3300);
        EXPECT_EQ(job.Priority, u.Expected);
        // Job 64 got the value it already had, so it keeps its old time. Job 62 keeps priority 3
        // but loses the flag, which counts as a change.
        EXPECT_EQ(job.LastModified == Now(), u.R3300 != 64);
    }

    // Every one of them runs.
    Manager().SetMaxThreadCount(9);
    EXPECT_TRUE(FScript.WaitForStarts(4));
}

TEST_F(JobQueueTest, AfterARestartActiveAndCompletedJobsWaitAgain)
{
    for (const bool laptop : {false, true}) {
        SCOPED_TRACE(laptop);
        // Stored as running, completed and waiting before any manager exists. No worker is left
        // for the running one, so it has to wait again like the others.
        const int active = StoreJob(71, 1);
        const int complete = StoreJob(72, 2);
        // Priority 5 is brought down to 3 on loading, but the delete flag stays, unlike after an
        // update.
        const int outOfRange = StoreJob(73, 0, EncodePriorityAndDelete(5, true));
        TCvJobManagerOptions options = Options();
        options.LaptopMode = laptop;
        // No slots, so the states set by the load can be read before a job starts.
        Start(0, 0, options);
        ASSERT_TRUE(WaitForJobs(3));
        for (const TListedJob &job : Listing()) {
            EXPECT_EQ(job.State, 0) << job.Job;
            EXPECT_EQ(job.Priority, job.Job == outOfRange ? EncodePriorityAndDelete(3, true) : 0) << job.Job;
        }
        // In laptop mode the stored queue goes: only this run's copy is left.
        const std::map<int, int> stored = StoredStates();
        if (laptop)
            EXPECT_TRUE(stored.empty());
        else
            EXPECT_EQ(stored, (std::map<int, int>{{active, 0}, {complete, 0}, {outOfRange, 0}}));

        // An identical request stays out; every job runs.
        Request(71);
        // Gives a twin of the job for 71 time to appear; the count must stay at three.
        Settle();
        EXPECT_EQ(Listing().size(), 3u);
        // The three jobs belong to different controllers, so all can run side by side, in laptop
        // mode too, where their rows are gone.
        Manager().SetMaxThreadCount(5);
        ASSERT_TRUE(FScript.WaitForStarts(3));
        StopAndForget();
    }
}

TEST_F(JobQueueTest, AListingSinceTheLastOneShowsOnlyWhatChanged)
{
    Start(0, 0);
    Request(81);
    Request(82);
    ASSERT_TRUE(WaitForJobs(2));
    const int first = JobOf(81).Job;
    const int second = JobOf(82).Job;

    // A change at the very time of the last listing appears again.
    FClock.Advance(1s);
    TCvMemoryDownloadQueueItems all;
    // An unset time asks for the whole queue. Each call takes the time of the caller's last
    // listing and moves it on for the next one.
    TDateTime since;
    Manager().AssignCurrentQueueItems(all, since);
    EXPECT_EQ(all.Count(), 2);
    EXPECT_EQ(since, Now());

    FClock.Advance(1s);
    TCvMemoryDownloadQueueItems none;
    // Both jobs were last changed before the first listing, so nothing is new.
    Manager().AssignCurrentQueueItems(none, since);
    EXPECT_EQ(none.Count(), 0);

    TCvMemoryDownloadQueueItems deleted;
    deleted.Add()->SetPrimaryKey(first);
    // The clock has not moved since the empty listing, so the deletion bears the very time of that
    // listing. A comparison that left out equal times would lose it.
    Manager().DeleteDownloadItems(deleted);
    ASSERT_TRUE(WaitForState(81, 2));
    FClock.Advance(1s);
    TCvMemoryDownloadQueueItems changed;
    Manager().AssignCurrentQueueItems(changed, since);
    ASSERT_EQ(changed.Count(), 1);
    EXPECT_EQ(changed.GetItem(0)->GetPrimaryKey(), first);

    // A purged job just stops appearing; the keys tell which remain.
    FClock.Advance(16s);
    ASSERT_TRUE(WaitFor([&] { return KeysOf(Manager()) == std::set<int>{second}; }));
    TCvMemoryDownloadQueueItems after;
    Manager().AssignCurrentQueueItems(after, since);
    // Empty although a job has gone: a caller who relied on these listings alone would keep the
    // purged job forever.
    EXPECT_EQ(after.Count(), 0);
}

TEST_F(JobQueueTest, AnR3302IsNeverGivenAStatusReadingAndWaitsUntilTheQueueIsEmptied)
{
    // Switched on before the readings run, as the Dashboard lines checked below depend on it.
    FSettings.Log.LogDashboard = true;
    Start(0, 5);
    Manager().NewStatusItem(FR3302);
    Manager().NewStatusItem(FR3300);
    Manager().NewStatusItem(FR3300);
    ASSERT_TRUE(FScript.WaitForStarts(1));
    EXPECT_EQ(FScript.Starts()[0].R3300, FR3300);
    // Three requests make two entries: the second one for FR3300 is a twin, and a running reading
    // keeps its entry until it removes it at its end.
    EXPECT_EQ(Manager().ReadingStatusQueue().GetCount(), 2);
    EXPECT_EQ(FLog.Containing("[Dashboard]Created dashboard job for R3300ID:" + std::to_string(FR3300)).size(), 1u);

    FScript.Give(FR3300, {TCommand::Done});
    ASSERT_TRUE(WaitFor([&] { return Manager().ReadingStatusQueue().GetCount() == 1; }));
    // Five slots are free and FR3302 alone is queued, yet no second reading starts.
    Settle();
    EXPECT_EQ(FScript.Starts().size(), 1u);
    EXPECT_EQ(FLog.Containing("BUSY LIST ---> REMOVED: " + std::to_string(FR3300) + " ---> CALLER: Dashboard").size(),
              1u);
    Manager().StopStatusReading();
    EXPECT_EQ(Manager().ReadingStatusQueue().GetCount(), 0);
}

TEST_F(JobQueueTest, TheQueueLengthIsBroadcastAtMostEverySixSeconds)
{
    // Declared before the listener, so that both outlive it; its handler uses them.
    std::mutex lock;
    std::vector<std::string> heard;
    TCVLocalMessage listener;
    listener.SetOnMessage([&](TCVLocalMessage &, const std::string &, const std::string &data) {
        const std::lock_guard guard(lock);
        heard.push_back(data);
    });
    listener.Messages().Add("MLEVENT_DOWNLOAD_COUNT");
    // Takes the lock itself, so it must not be called while the test holds it.
    auto count = [&] {
        const std::lock_guard guard(lock);
        return heard.size();
    };

    Start(0, 0);
    Request(91);
    Request(92);
    ASSERT_TRUE(WaitForJobs(2));
    // The first message also keeps the distance: nothing after 5.999 s, one at 6 s. The second
    // round repeats this from the first message on.
    FClock.Advance(5s + 999ms);
    Settle();
    EXPECT_EQ(count(), 0u);
    FClock.Advance(1ms);
    ASSERT_TRUE(WaitFor([&] { return count() == 1; }));
    FClock.Advance(5s + 999ms);
    Settle();
    EXPECT_EQ(count(), 1u);
    FClock.Advance(1ms);
    ASSERT_TRUE(WaitFor([&] { return count() == 2; }));
    const std::lock_guard guard(lock);
    // The length is sent as text, and sent again although it has not changed.
    EXPECT_EQ(heard, (std::vector<std::string>{"2", "2"}));
}

TEST_F(JobQueueTest, TheReadersCopyIsRebuiltOnceHalfASecondOld)
{
    TCvJobManagerOptions options = Options();
    // The other tests keep the fixture's 0 ms, with which a listing shows a change after the next
    // cycle.
    options.CacheRefresh = 500ms;
    Start(0, 0, options);
    // The first cycle builds the copy.
    Settle();
    Request(95);
    // The job is merged by now, but the clock has stood still, so readers still get the empty
    // copy.
    Settle();
    FClock.Advance(499ms);
    Settle();
    // At 499 ms the copy is still too young to be rebuilt; the next millisecond makes it 500 and
    // the job appears.
    EXPECT_TRUE(Listing().empty());
    FClock.Advance(1ms);
    EXPECT_TRUE(WaitForJobs(1));
}
