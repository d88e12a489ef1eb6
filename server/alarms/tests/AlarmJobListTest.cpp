/*
 * Checks the queue that hands alarm jobs to worker threads, driving it from a single thread so
 * that each order is predictable. Jobs enter through AddJobByDetails, leave through GetNextJob and
 * end with JobDone; the tests cover capacity, duplicates, priority, wildcard queries, logging and
 * the holding back of failing controllers. Log lines are part of the expected behaviour and are
 * read through TLogCapture.
 */
#include "server/alarms/uCvAlarmMgrWorkerThreadJobs.h"
#include "testing/uLogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

using namespace server;

namespace {

using TJob = TCvAlarmMgrWorkerThreadJob;
using TJobs = TCvAlarmMgrWorkerThreadJobs;

// Every queued job, in the order the workers would take them.
std::vector<TJob> TakeAll(TJobs &jobs)
{
    // Empties the queue but never calls JobDone, so to the list the jobs returned here are still
    // running.
    std::vector<TJob> taken;
    TJob job;
    while (jobs.GetNextJob(job))
        taken.push_back(job);
    return taken;
}

std::string Describe(const TJob &job)
{
    // Controller, job type, alarm type: "5/1/12" is a details job (type 1) for controller 5 and
    // alarm type 12. The priority is left out, so an expected list shows it only through the
    // order.
    return std::to_string(job.FR3300ID) + "/" + std::to_string(job.FJobType) + "/" + std::to_string(job.FAlarmType);
}

std::vector<std::string> Describe(const std::vector<TJob> &jobs)
{
    std::vector<std::string> texts;
    for (const TJob &job : jobs)
        texts.push_back(Describe(job));
    return texts;
}

TEST(AlarmJobList, TheJobBeyondTheCapacityIsRefusedUntilOneIsTaken)
{
    TJobs jobs;
    // Each job has its own controller id, so none is dropped as a duplicate and the count reaches
    // exactly 4096. Id 5000, used below, lies outside this range.
    for (int r3300 = 1; r3300 <= TJobs::AlarmJobListCapacity; ++r3300)
        jobs.AddJobByDetails(ALARM_JOB_R3300_STATUS, 0, r3300, ALARM_JOB_PRIORITY_HIGH);
    ASSERT_EQ(jobs.Count(), 4096);

    TLogCapture log;
    jobs.AddJobByDetails(ALARM_JOB_R3300_DETAILS, 7, 5000, ALARM_JOB_PRIORITY_HIGH);
    EXPECT_EQ(jobs.Count(), 4096);
    EXPECT_FALSE(jobs.JobForMonitorExists(5000, -2));
    const std::vector<TLogCapture::TLine> lines = TLogCapture::Containing("JobList full");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Message, "JobList full. Cant add job for R3300ID:5000, JobType:1");
    EXPECT_EQ(lines[0].Level, kltVerbose);

    TJob taken;
    ASSERT_TRUE(jobs.GetNextJob(taken));
    EXPECT_EQ(taken.FR3300ID, 1);
    jobs.AddJobByDetails(ALARM_JOB_R3300_DETAILS, 7, 5000, ALARM_JOB_PRIORITY_HIGH);
    EXPECT_EQ(jobs.Count(), 4096);
    EXPECT_TRUE(jobs.JobForMonitorExists(5000, 7));
    // Still the one line from the refusal above: the capture was not cleared, so a second refusal
    // would make it two.
    EXPECT_EQ(TLogCapture::Containing("JobList full").size(), 1u);
}

TEST(AlarmJobList, TheSameWorkIsQueuedOnceWhateverItsPriority)
{
    // Declared before the list, which goes on reading the switch: turning it off further down
    // takes effect without telling the list.
    std::atomic<bool> logging{true};
    TJobs jobs(logging, false);
    TLogCapture log;
    jobs.AddJobByDetails(ALARM_JOB_R3300_DETAILS, 12, 5, ALARM_JOB_PRIORITY_HIGH);
    jobs.AddJobByDetails(ALARM_JOB_R3300_STATUS, 0, 5, ALARM_JOB_PRIORITY_HIGH);
    // The same status work again, also at another priority: ignored.
    jobs.AddJobByDetails(ALARM_JOB_R3300_STATUS, 0, 5, ALARM_JOB_PRIORITY_HIGH);
    // A low priority job would be taken first, yet 5/0/0 comes out second below: the duplicate
    // neither moves the queued job nor changes its priority.
    jobs.AddJobByDetails(ALARM_JOB_R3300_STATUS, 0, 5, ALARM_JOB_PRIORITY_LOW);
    // Another index, another controller, another type: each queued.
    jobs.AddJobByDetails(ALARM_JOB_R3300_DETAILS, 13, 5, ALARM_JOB_PRIORITY_HIGH);
    jobs.AddJobByDetails(ALARM_JOB_R3300_STATUS, 0, 6, ALARM_JOB_PRIORITY_HIGH);
    jobs.AddJobByDetails(ALARM_JOB_R3302_EVENTS, 0, 5, ALARM_JOB_PRIORITY_HIGH);

    EXPECT_EQ(Describe(TakeAll(jobs)), (std::vector<std::string>{"5/1/12", "5/0/0", "5/1/13", "6/0/0", "5/4/0"}));
    const std::vector<TLogCapture::TLine> lines = TLogCapture::Containing("Duplicate Job ignored");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Message, "Duplicate Job ignored:5, JobType:0");
    EXPECT_EQ(lines[0].Level, kltVerbose);

    // With the switch turned off while the list lives, a duplicate is
    // ignored silently.
    logging = false;
    TLogCapture::Clear();
    // The same status job was taken by TakeAll and never reported done, yet this first call queues
    // it again: duplicates are looked for among waiting jobs only. The second call is the
    // duplicate, hence a count of 1.
    jobs.AddJobByDetails(ALARM_JOB_R3300_STATUS, 0, 5, ALARM_JOB_PRIORITY_HIGH);
    jobs.AddJobByDetails(ALARM_JOB_R3300_STATUS, 0, 5, ALARM_JOB_PRIORITY_HIGH);
    EXPECT_EQ(jobs.Count(), 1);
    EXPECT_TRUE(TLogCapture::Containing("Duplicate").empty());
}

TEST(AlarmJobList, SmallerPriorityValuesFirstAndArrivalOrderAmongEquals)
{
    TJobs jobs;
    for (int r3300 = 1; r3300 <= 10; ++r3300)
        jobs.AddJobByDetails(ALARM_JOB_R3300_STATUS, 0, r3300, ALARM_JOB_PRIORITY_HIGH);
    jobs.AddJobByDetails(ALARM_JOB_R3300_CLEAR, 4, 7, ALARM_JOB_PRIORITY_MEDUIM);
    jobs.AddJobByDetails(ALARM_JOB_R3300_DETAILS, 9, 3, ALARM_JOB_PRIORITY_HIGH);
    jobs.AddJobByDetails(ALARM_JOB_R3300_CLEAR, 5, 2, ALARM_JOB_PRIORITY_MEDUIM);
    jobs.AddJobByDetails(ALARM_JOB_R3300_STATUS, 0, 11, ALARM_JOB_PRIORITY_LOW);

    // ALARM_JOB_PRIORITY_LOW has the smallest value, so controller 11 leads although it was added
    // last. The two clear jobs follow in the order they came, then the high ones; 3/1/9 arrived
    // after the ten status jobs and so ends the list.
    EXPECT_EQ(Describe(TakeAll(jobs)),
              (std::vector<std::string>{"11/0/0", "7/2/4", "2/2/5", "1/0/0", "2/0/0", "3/0/0", "4/0/0", "5/0/0",
                                        "6/0/0", "7/0/0", "8/0/0", "9/0/0", "10/0/0", "3/1/9"}));
    TJob none;
    EXPECT_FALSE(jobs.GetNextJob(none));
}

TEST(AlarmJobList, AnyValueMatchesInQueriesAndClears)
{
    TJobs jobs;
    jobs.AddJobByDetails(ALARM_JOB_R3300_DETAILS, 12, 5, ALARM_JOB_PRIORITY_HIGH);
    jobs.AddJobByDetails(ALARM_JOB_R3300_CLEAR, 30, 6, ALARM_JOB_PRIORITY_MEDUIM);
    jobs.AddJobByDetails(ALARM_JOB_R3302_EVENTS, 0, 8, ALARM_JOB_PRIORITY_HIGH);

    // -2 matches any controller or any alarm type. 0 is an ordinary value: {5, 0} finds nothing
    // because controller 5 only has alarm type 12, while {8, 0} matches exactly.
    const struct {
        int R3300, AlarmType;
        bool Exists;
    } cases[] = {{5, -2, true},  {5, 12, true}, {5, 13, false}, {5, 0, false}, {6, -2, true},  {7, -2, false},
                 {-2, 30, true}, {-2, 31, false}, {-2, -2, true}, {8, 0, true}, {-2, 0, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.R3300) + "," + std::to_string(c.AlarmType));
        EXPECT_EQ(jobs.JobForMonitorExists(c.R3300, c.AlarmType), c.Exists);
    }

    jobs.Clear(6);
    EXPECT_FALSE(jobs.JobForMonitorExists(6, -2));
    EXPECT_EQ(jobs.Count(), 2);
    jobs.Clear(-2);
    EXPECT_EQ(jobs.Count(), 0);
    // Even the full wildcard needs a job to match, so an empty list answers false.
    EXPECT_FALSE(jobs.JobForMonitorExists(-2, -2));
    // An emptied list queues again.
    jobs.AddJobByDetails(ALARM_JOB_R3300_DETAILS, 12, 5, ALARM_JOB_PRIORITY_HIGH);
    EXPECT_EQ(jobs.Count(), 1);
}

TEST(AlarmJobList, ThreadLoggingShowsEachTakeAndWhatRemains)
{
    const std::atomic<bool> logging{false};
    TJobs jobs(logging, true);
    jobs.AddJobByDetails(ALARM_JOB_R3300_STATUS, 0, 5, ALARM_JOB_PRIORITY_HIGH);
    jobs.AddJobByDetails(ALARM_JOB_R3300_DETAILS, 40, 6, ALARM_JOB_PRIORITY_HIGH);
    // Created after the jobs are queued, so that only lines written while taking are counted.
    TLogCapture log;
    TJob job;
    ASSERT_TRUE(jobs.GetNextJob(job));
    ASSERT_TRUE(jobs.GetNextJob(job));
    EXPECT_FALSE(jobs.GetNextJob(job));

    // After the first take one job remains and is listed; after the second none does. The text
    // therefore appears once, and the third, failing take adds the "Empty Alarm Job Queue" line.
    EXPECT_EQ(TLogCapture::Containing("[0]6 alarm type:40, JobType:1").size(), 1u);
    const std::vector<TLogCapture::TLine> takes = TLogCapture::Containing(":Job Type:");
    ASSERT_EQ(takes.size(), 2u);
    EXPECT_NE(takes[0].Message.find(":Job Type:0 Priority:2 Thread:"), std::string::npos);
    EXPECT_EQ(takes[0].Level, kltError);
    EXPECT_EQ(TLogCapture::Containing("Empty Alarm Job Queue").size(), 1u);
}

} // namespace

// A controller whose last read failed holds one worker at most: its jobs
// that hold a worker are taken one at a time, the other controllers' jobs
// go past them, and an answer ends it. Jobs that run on their controller's
// link hold no worker, so they are taken whatever their controller's past.
TEST(AlarmJobList, AFailingControllersWorkerJobsRunOneAtATime)
{
    TCvAlarmMgrWorkerThreadJobs jobs;
    TCvAlarmMgrWorkerThreadJob job;
    // One taken job is reported as failed twice, which is enough to bring each controller to two
    // failures in a row. Controller 8 is never reported and stays at 0.
    for (const int controller : {7, 9}) {
        jobs.AddJobByDetails(ALARM_JOB_R3302_EVENTS, 0, controller, ALARM_JOB_PRIORITY_HIGH);
        ASSERT_TRUE(jobs.GetNextJob(job));
        jobs.JobDone(job, true);
        jobs.JobDone(job, true);
    }
    EXPECT_EQ(jobs.FailuresInARow(7), 2);
    EXPECT_EQ(jobs.FailuresInARow(8), 0);

    jobs.AddJobByDetails(ALARM_JOB_R3302_EVENTS, 0, 7, ALARM_JOB_PRIORITY_HIGH);
    jobs.AddJobByDetails(ALARM_JOB_R3302_EVENTS, 0, 9, ALARM_JOB_PRIORITY_HIGH);
    jobs.AddJobByDetails(ALARM_JOB_R3302_EVENTS, 0, 8, ALARM_JOB_PRIORITY_HIGH);
    jobs.AddJobByDetails(ALARM_JOB_R3300_STATUS, 0, 9, ALARM_JOB_PRIORITY_HIGH);
    TCvAlarmMgrWorkerThreadJob failing, other, onLink;
    // Controller 7 is failing too, but no other failing controller's worker job is out, so its job
    // may go. From then on the events job of 9 waits, although 9 has none running itself: the
    // failing controllers share one place.
    ASSERT_TRUE(jobs.GetNextJob(failing));
    EXPECT_EQ(failing.FR3300ID, 7);
    ASSERT_TRUE(jobs.GetNextJob(other));
    EXPECT_EQ(other.FR3300ID, 8) << "the other failing controller's job waits";
    ASSERT_TRUE(jobs.GetNextJob(onLink));
    EXPECT_EQ(onLink.FR3300ID, 9);
    EXPECT_EQ(onLink.FJobType, ALARM_JOB_R3300_STATUS);
    EXPECT_FALSE(jobs.GetNextJob(job));
    // One job is still queued, but waiting counts only jobs that may be taken now. A default
    // stop_token never asks to stop, so the wait ends by its 1 ms timeout.
    EXPECT_FALSE(jobs.WaitForJob(std::stop_token(), std::chrono::milliseconds(1)));
    // Ending these two frees nothing: neither the healthy controller's job nor the one on its link
    // occupied the shared place.
    jobs.JobDone(other, false);
    jobs.JobDone(onLink, true);
    EXPECT_FALSE(jobs.GetNextJob(job));

    // The end of this job gives the place back, and its success sets the count of 7 to 0.
    // Controller 9 still has failures against it, but its waiting job can now be taken.
    jobs.JobDone(failing, false);
    EXPECT_EQ(jobs.FailuresInARow(7), 0);
    ASSERT_TRUE(jobs.GetNextJob(job));
    EXPECT_EQ(job.FR3300ID, 9);
    EXPECT_EQ(job.FJobType, ALARM_JOB_R3302_EVENTS);
}

// A job counts as there from its queuing to its end, so that a controller
// whose read still runs on its link is not asked again meanwhile.
TEST(AlarmJobList, AJobExistsUntilItIsDone)
{
    TCvAlarmMgrWorkerThreadJobs jobs;
    jobs.AddJobByDetails(ALARM_JOB_R3300_DETAILS, 3, 7, ALARM_JOB_PRIORITY_MEDUIM);
    TCvAlarmMgrWorkerThreadJob job;
    ASSERT_TRUE(jobs.GetNextJob(job));
    // Count covers waiting jobs only, while JobForMonitorExists also sees those taken and not yet
    // done. The two therefore disagree between GetNextJob and JobDone.
    EXPECT_EQ(jobs.Count(), 0);
    EXPECT_TRUE(jobs.JobForMonitorExists(7, -2));
    EXPECT_TRUE(jobs.JobForMonitorExists(7, 3));
    EXPECT_FALSE(jobs.JobForMonitorExists(7, 4));
    jobs.JobDone(job, false);
    EXPECT_FALSE(jobs.JobForMonitorExists(7, -2));
    EXPECT_FALSE(jobs.JobForMonitorExists(-2, -2));
}
