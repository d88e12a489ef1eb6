/*
 * A bounded priority queue that hands alarm jobs to worker threads and remembers which are running
 * and which controllers keep failing. A job goes from AddJob through GetNextJob into FRunning and
 * stays there until JobDone reports its end, so each job taken needs that call. FLock guards the
 * list, the running jobs and the failure counts; FSignalLock serves only the waiting. Where both
 * are needed, FSignalLock is taken first.
 */
#include "server/alarms/uCvAlarmMgrWorkerThreadJobs.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroThread.h"

#include <algorithm>
#include <string>

namespace server {

namespace {

// Wildcard for the arguments of JobForMonitorExists and Clear.
constexpr int AnyValue = -2;

// At namespace scope because the list keeps a reference to the flag, which must stay valid as long
// as the list does.
const std::atomic<bool> NoLogging{false};

std::string JobText(const TCvAlarmMgrWorkerThreadJob &job)
{
    return std::to_string(job.FR3300ID) + ", JobType:" + std::to_string(job.FJobType);
}

} // namespace

TCvAlarmMgrWorkerThreadJobs::TCvAlarmMgrWorkerThreadJobs() : TCvAlarmMgrWorkerThreadJobs(NoLogging, false) {}

TCvAlarmMgrWorkerThreadJobs::TCvAlarmMgrWorkerThreadJobs(const std::atomic<bool> &logging, bool threadLogging)
    : FLogging(logging), FThreadLogging(threadLogging)
{
}

void TCvAlarmMgrWorkerThreadJobs::AddJobByDetails(std::uint8_t jobType, int alarmType, int r3300Id, int priority)
{
    AddJob({.FJobType = jobType, .FAlarmType = alarmType, .FR3300ID = r3300Id, .FPriority = priority});
}

void TCvAlarmMgrWorkerThreadJobs::AddJob(const TCvAlarmMgrWorkerThreadJob &job)
{
    {
        const TKrLockGuard guard(FLock, "TCvAlarmMgrWorkerThreadJobs.AddJob");
        // A full list drops the job, and the caller is not told.
        if (FJobsList.size() >= static_cast<std::size_t>(AlarmJobListCapacity)) {
            Log("JobList full. Cant add job for R3300ID:" + JobText(job), ltVerbose);
            return;
        }
        // Only waiting jobs count as duplicates: the same work may be queued again while an
        // earlier run of it is still in FRunning.
        if (std::ranges::any_of(FJobsList, [&](const auto &queued) { return queued.SameWork(job); })) {
            if (FLogging.load())
                Log("Duplicate Job ignored:" + JobText(job), ltVerbose);
            return;
        }
        // After every job of the same or a smaller priority value: the list
        // stays sorted and equal priorities keep their arrival order.
        const auto at =
            std::ranges::upper_bound(FJobsList, job.FPriority, {}, &TCvAlarmMgrWorkerThreadJob::FPriority);
        // With priorities 1, 3, 3, 5 queued, a new 3 goes in just before the 5.
        FJobsList.insert(at, job);
    }
    // Outside FLock on purpose: a waiter holds FSignalLock while AnyTakeable takes FLock, so
    // signalling under FLock could deadlock.
    Signal();
}

void TCvAlarmMgrWorkerThreadJobs::Signal()
{
    // A waiter between its look at the list and its wait holds the signal
    // lock, so the notification cannot fall between the two.
    { const std::lock_guard signal(FSignalLock); }
    FJobAdded.notify_all();
}

bool TCvAlarmMgrWorkerThreadJobs::WaitForJob(std::stop_token stop, std::chrono::milliseconds timeout)
{
    std::unique_lock signal(FSignalLock);
    // Returns true when a job can be taken, false when the timeout or a stop came first. Another
    // worker may still get that job, so GetNextJob can fail after a true. Testing for a takeable
    // job rather than a non-empty list keeps a worker from spinning while the only jobs queued are
    // held back.
    return FJobAdded.wait_for(signal, stop, timeout, [this] { return AnyTakeable(); });
}

bool TCvAlarmMgrWorkerThreadJobs::Takeable(const TCvAlarmMgrWorkerThreadJob &job) const
{
    // Holds back a job that a worker would run itself if its controller's last result was a
    // failure and FFailingRuns names a controller being retried. This keeps unresponsive
    // controllers from tying up the workers; link jobs occupy none and always pass.
    return job.RunsOnItsLink() || FFailingRuns == 0 || !FFailures.contains(job.FR3300ID);
}

bool TCvAlarmMgrWorkerThreadJobs::AnyTakeable()
{
    const TKrLockGuard guard(FLock, "TCvAlarmMgrWorkerThreadJobs.AnyTakeable");
    return std::ranges::any_of(FJobsList, [this](const auto &job) { return Takeable(job); });
}

void TCvAlarmMgrWorkerThreadJobs::JobDone(const TCvAlarmMgrWorkerThreadJob &job, bool failed)
{
    {
        const TKrLockGuard guard(FLock, "TCvAlarmMgrWorkerThreadJobs.JobDone");
        const auto running = std::ranges::find_if(FRunning, [&](const auto &taken) { return taken.SameWork(job); });
        if (running != FRunning.end())
            FRunning.erase(running);
        const auto found = FFailures.find(job.FR3300ID);
        // Ends the retry that GetNextJob marked, whatever its result, so that jobs held back
        // become takeable.
        if (FFailingRuns == job.FR3300ID && !job.RunsOnItsLink())
            FFailingRuns = 0;
        // Two failures count 1, then 2; one success erases the entry, and FailuresInARow is back
        // to 0.
        if (failed)
            ++FFailures[job.FR3300ID];
        else if (found != FFailures.end())
            FFailures.erase(found);
    }
    // Needed even though nothing was queued: a waiter may now be able to take a job that was held
    // back.
    Signal();
}

int TCvAlarmMgrWorkerThreadJobs::FailuresInARow(int r3300Id)
{
    const TKrLockGuard guard(FLock, "TCvAlarmMgrWorkerThreadJobs.FailuresInARow");
    const auto found = FFailures.find(r3300Id);
    return found == FFailures.end() ? 0 : found->second;
}

bool TCvAlarmMgrWorkerThreadJobs::GetNextJob(TCvAlarmMgrWorkerThreadJob &job)
{
    const TKrLockGuard guard(FLock, "TCvAlarmMgrWorkerThreadJobs.GetNextJob");
    if (FJobsList.empty()) {
        if (FThreadLogging)
            Log("[" + ThreadName() + "]--------------------------Empty Alarm Job Queue-----------------------",
                ltVerbose);
        return false;
    }
    // The list is sorted by priority, so the first takeable job is the most urgent one; jobs held
    // back before it keep their places.
    const auto next = std::ranges::find_if(FJobsList, [this](const auto &queued) { return Takeable(queued); });
    if (next == FJobsList.end())
        return false;
    job = *next;
    FJobsList.erase(next);
    // Under the same lock as the erase, so JobForMonitorExists never misses a job on its way from
    // the queue to a worker.
    FRunning.push_back(job);
    if (!job.RunsOnItsLink() && FFailures.contains(job.FR3300ID))
        FFailingRuns = job.FR3300ID;
    if (FThreadLogging) {
        for (std::size_t i = 0; i < FJobsList.size(); ++i) {
            const TCvAlarmMgrWorkerThreadJob &queued = FJobsList[i];
            Log("[" + std::to_string(i) + "]" + std::to_string(queued.FR3300ID) +
                    " alarm type:" + std::to_string(queued.FAlarmType) + ", JobType:" + std::to_string(queued.FJobType),
                ltVerbose);
        }
        Log(FormatDateTime("hh:nn:ss.zzz", Now()) + ":Job Type:" + std::to_string(job.FJobType) +
                " Priority:" + std::to_string(job.FPriority) + " Thread:" + ThreadName(),
            ltError);
    }
    return true;
}

bool TCvAlarmMgrWorkerThreadJobs::JobForMonitorExists(int r3300Id, int alarmType)
{
    const TKrLockGuard guard(FLock, "TCvAlarmMgrWorkerThreadJobs.JobForMonitorExists");
    const auto matches = [&](const TCvAlarmMgrWorkerThreadJob &job) {
        return (r3300Id == AnyValue || job.FR3300ID == r3300Id) &&
               (alarmType == AnyValue || job.FAlarmType == alarmType);
    };
    // A job already taken still counts until its JobDone.
    return std::ranges::any_of(FJobsList, matches) || std::ranges::any_of(FRunning, matches);
}

void TCvAlarmMgrWorkerThreadJobs::Clear(int r3300Id)
{
    const TKrLockGuard guard(FLock, "TCvAlarmMgrWorkerThreadJobs.Clear");
    // Drops waiting jobs only; running ones and the failure counts stay as they are.
    std::erase_if(FJobsList,
                  [&](const TCvAlarmMgrWorkerThreadJob &job) { return r3300Id == AnyValue || job.FR3300ID == r3300Id; });
}

int TCvAlarmMgrWorkerThreadJobs::Count()
{
    const TKrLockGuard guard(FLock, "TCvAlarmMgrWorkerThreadJobs.Count");
    return static_cast<int>(FJobsList.size());
}

} // namespace server
