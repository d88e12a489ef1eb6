#include "server/jobs/tests/JobManagerFixture.h"

using namespace server;

namespace {

using JobThreadsTest = JobManager;

void Delete(TCvJobManager &manager, int job)
{
    TCvMemoryDownloadQueueItems jobs;
    jobs.Add()->SetPrimaryKey(job);
    manager.DeleteDownloadItems(jobs);
}

} // namespace

TEST_F(JobThreadsTest, AWorkersProgressAndOutcomeReachTheQueueAndItsEndClearsTheManagersLists)
{
    Start(0, 5);
    Request(FR3300);
    ASSERT_TRUE(FScript.WaitForStarts(1));
    const int job = FScript.Starts()[0].Job;
    EXPECT_EQ(Manager().GetActiveThreadCount(), 1);
    EXPECT_TRUE(Manager().R3300IsBusy(FR3300));
    ASSERT_TRUE(WaitForState(FR3300, 1));

    FClock.Advance(2s);
    const TDateTime progressed = Now();
    FScript.Give(FR3300, {TCommand::Progress, 40});
    ASSERT_TRUE(WaitFor([&] { return JobOf(FR3300).Progress == 40; }));
    EXPECT_EQ(JobOf(FR3300).LastModified, progressed);
    EXPECT_EQ(JobOf(FR3300).State, 1);

    // Deleting a running job changes nothing; a new priority stays with it.
    Delete(Manager(), job);
    TCvMemoryDownloadQueueItems raised;
    auto &change = static_cast<TCvMemoryDownloadQueueItem &>(*raised.Add());
    change.SetCvMemoryDownloadQueueItemID(job);
    change.SetPriority(3);
    change.EndUpdate();
    Manager().UpdateDownloadItems(raised);
    ASSERT_TRUE(WaitFor([&] { return JobOf(FR3300).Priority == 3; }));
    EXPECT_EQ(JobOf(FR3300).State, 1);

    FClock.Advance(1s);
    FScript.Give(FR3300, {TCommand::Done});
    ASSERT_TRUE(WaitForState(FR3300, 2));
    EXPECT_EQ(JobOf(FR3300).LastModified, Now());
    EXPECT_EQ(JobOf(FR3300).Progress, 40);
    EXPECT_EQ(JobOf(FR3300).Priority, 3);
    ASSERT_TRUE(WaitFor([&] { return Manager().GetActiveThreadCount() == 0 && !Manager().R3300IsBusy(FR3300); }));
    EXPECT_EQ(FLog.Containing("BUSY LIST ---> REMOVED: " + std::to_string(FR3300) + " ---> CALLER: *Download").size(),
              1u);
}

TEST_F(JobThreadsTest, ShutdownWaitsForTheJobThreadsAndNamesThoseLeft)
{
    for (const bool ignores : {false, true}) {
        SCOPED_TRACE(ignores);
        TCvJobManagerOptions options = Options();
        options.ShutdownWait = 300ms;
        Start(0, 5, options);
        Request(FR3300);
        ASSERT_TRUE(FScript.WaitForStarts(1));
        if (ignores)
            FScript.Give(FR3300, {TCommand::IgnoreTermination});
        FScript.Give(FR3300, {TCommand::Progress, 10});
        ASSERT_TRUE(WaitFor([&] { return JobOf(FR3300).Progress == 10; }));

        const auto stopping = std::chrono::steady_clock::now();
        Manager().SetActive(false);
        const auto took = std::chrono::steady_clock::now() - stopping;
        EXPECT_EQ(took >= 300ms, ignores);
        EXPECT_EQ(FLog.Containing("Job manager thread count is 1, count should be 0.").size(), ignores ? 1u : 0u);
        EXPECT_FALSE(Manager().Active());

        // The one left behind may still report: its queue is gone, and its
        // outcome is dropped.
        if (ignores) {
            FScript.Give(FR3300, {TCommand::Progress, 50});
            FScript.Give(FR3300, {TCommand::Done});
            ASSERT_TRUE(FLog.WaitFor("TCvJobManager is not active: the outcome of job"));
        }
        EXPECT_TRUE(WaitFor([&] { return Manager().GetActiveThreadCount() == 0; }));
        StopAndForget();
    }
}

TEST_F(JobThreadsTest, AJobWhoseKindHasNoThreadClassWaits)
{
    RegisterMemoryDownloadThreadClass(nullptr);
    RegisterReadingStatusThreadClass(nullptr);
    Start(0, 5);
    Request(FR3300);
    Manager().NewStatusItem(FR3300);
    ASSERT_TRUE(WaitForJobs(1));
    Settle();
    Settle();
    EXPECT_EQ(JobOf(FR3300).State, 0);
    EXPECT_EQ(Manager().GetActiveThreadCount(), 0);
    EXPECT_EQ(FLog.Containing("No memory download thread class is registered: job " +
                              std::to_string(JobOf(FR3300).Job) + " stays waiting.")
                  .size(),
              1u);
    EXPECT_EQ(FLog.Containing("No reading status thread class is registered").size(), 1u);

    RegisterMemoryDownloadThreadClass([this](const TServerServices &services) {
        return std::make_unique<TScriptedDownload>(services, FScript, Cycles());
    });
    ASSERT_TRUE(FScript.WaitForStarts(1));
    EXPECT_NE(FScript.Starts()[0].Job, 0);
    RegisterReadingStatusThreadClass([this](const TServerServices &services) {
        return std::make_unique<TScriptedReading>(services, FScript, Cycles());
    });
    FScript.Give(FR3300, {TCommand::Done});
    ASSERT_TRUE(FScript.WaitForStarts(2));
    EXPECT_EQ(FScript.Starts()[1].Job, 0);
}
