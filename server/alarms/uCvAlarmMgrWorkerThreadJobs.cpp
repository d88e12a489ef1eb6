#include "server/alarms/uCvAlarmMgrWorkerThreadJobs.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroThread.h"

#include <algorithm>
#include <string>

namespace {

constexpr int AnyValue = -2;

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
        if (FJobsList.size() >= static_cast<std::size_t>(AlarmJobListCapacity)) {
            Log("JobList full. Cant add job for R3300ID:" + JobText(job), ltVerbose);
            return;
        }
        if (std::ranges::any_of(FJobsList, [&](const auto &queued) { return queued.SameWork(job); })) {
            if (FLogging.load())
                Log("Duplicate Job ignored:" + JobText(job), ltVerbose);
            return;
        }
        // After every job of the same or a smaller priority value: the list
        // stays sorted and equal priorities keep their arrival order.
        const auto at =
            std::ranges::upper_bound(FJobsList, job.FPriority, {}, &TCvAlarmMgrWorkerThreadJob::FPriority);
        FJobsList.insert(at, job);
    }
    // A waiter between its look at the list and its wait holds the signal
    // lock, so the notification cannot fall between the two.
    { const std::lock_guard signal(FSignalLock); }
    FJobAdded.notify_one();
}

bool TCvAlarmMgrWorkerThreadJobs::WaitForJob(std::stop_token stop, std::chrono::milliseconds timeout)
{
    std::unique_lock signal(FSignalLock);
    return FJobAdded.wait_for(signal, stop, timeout, [this] { return Count() > 0; });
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
    job = FJobsList.front();
    FJobsList.pop_front();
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
    return std::ranges::any_of(FJobsList, [&](const TCvAlarmMgrWorkerThreadJob &job) {
        return (r3300Id == AnyValue || job.FR3300ID == r3300Id) &&
               (alarmType == AnyValue || job.FAlarmType == alarmType);
    });
}

void TCvAlarmMgrWorkerThreadJobs::Clear(int r3300Id)
{
    const TKrLockGuard guard(FLock, "TCvAlarmMgrWorkerThreadJobs.Clear");
    std::erase_if(FJobsList,
                  [&](const TCvAlarmMgrWorkerThreadJob &job) { return r3300Id == AnyValue || job.FR3300ID == r3300Id; });
}

int TCvAlarmMgrWorkerThreadJobs::Count()
{
    const TKrLockGuard guard(FLock, "TCvAlarmMgrWorkerThreadJobs.Count");
    return static_cast<int>(FJobsList.size());
}
