#include "server/jobs/tests/JobManagerFixture.h"

#include "KroShare/uIntegerList.h"
#include "server/alarms/uDeviceInputUtils.h"

#include <gmock/gmock.h>

#include <set>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

using JobQueueTest = JobManager;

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
    Settle();
    ASSERT_EQ(Listing().size(), 2u);
    const int first = Listing()[0].Job;

    // A deleted waiting job is complete until purged, and still keeps its
    // twin out.
    TCvMemoryDownloadQueueItems deleted;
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
    EXPECT_EQ(StoredStates().count(first), 0u);

    // Now the same request makes a new job under a new number.
    Request(FR3300);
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
        FScript.Reset();
        Start(86400, c.MaxThreads);
        for (int priority = 0; priority <= 3; ++priority)
            Request(11 + priority, priority);
        ASSERT_TRUE(WaitForJobs(4));
        Settle();
        EXPECT_TRUE(FScript.Starts().empty());

        FClock.Advance(1s);
        ASSERT_TRUE(FScript.WaitForStarts(c.FirstStarts.size()));
        Settle();
        EXPECT_EQ(FScript.StartedControllers(), c.FirstStarts);
        std::set<std::int64_t> cycles;
        for (const TScript::TStart &start : FScript.Starts())
            cycles.insert(start.Cycle);
        EXPECT_EQ(cycles.size(), 1u);

        // A slot that comes free goes to the highest priority waiting.
        if (c.MaxThreads == 1) {
            FScript.Give(14, {TCommand::Done});
            ASSERT_TRUE(FScript.WaitForStarts(2));
            EXPECT_EQ(FScript.StartedControllers(), (std::vector<int>{14, 13}));
        }
        FScript.Release();
        FManager.reset();
        TKroItemAccessLock access;
        access->ExecSQLUpdate("DELETE FROM " + access->ClassNameToTable(&TCvMemoryDownloadQueueItem::StaticClass()));
    }
}
