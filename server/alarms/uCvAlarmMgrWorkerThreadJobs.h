#pragma once

#include "KroShare/uKrCriticalSection.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

namespace server {

// What a worker does with a job. Value 3 (reading a controller's clock) is
// reserved: nothing queues it, and a worker drops it.
enum TCvAlarmMgrWorkerThreadJobType : std::uint8_t {
    ALARM_JOB_R3300_STATUS = 0,
    ALARM_JOB_R3300_DETAILS = 1,
    ALARM_JOB_R3300_CLEAR = 2,
    ALARM_JOB_R3302_EVENTS = 4,
};

// The smallest value is taken first.
enum TCvAlarmMgrWorkerThreadJobPirority : std::int32_t {
    ALARM_JOB_PRIORITY_LOW = 0,
    ALARM_JOB_PRIORITY_MEDUIM = 1,
    ALARM_JOB_PRIORITY_HIGH = 2,
};

// One controller round trip for a worker. FAlarmType is the R3300 alarm index
// (1 to 96) of detail and clear jobs, 0 otherwise; FR3300ID the controller's
// key (either model).
struct TCvAlarmMgrWorkerThreadJob {
    std::uint8_t FJobType = ALARM_JOB_R3300_STATUS;
    std::int32_t FAlarmType = 0;
    std::int32_t FR3300ID = 0;
    std::int32_t FPriority = ALARM_JOB_PRIORITY_HIGH;

    // Two jobs are the same work when type, alarm index and controller agree;
    // the priority takes no part.
    bool SameWork(const TCvAlarmMgrWorkerThreadJob &other) const
    {
        return FJobType == other.FJobType && FAlarmType == other.FAlarmType && FR3300ID == other.FR3300ID;
    }
    // An R3300 job runs on its controller's link, which the worker hands it
    // to; an R3302 job holds the worker until the controller answers.
    bool RunsOnItsLink() const
    {
        return FJobType == ALARM_JOB_R3300_STATUS || FJobType == ALARM_JOB_R3300_DETAILS ||
               FJobType == ALARM_JOB_R3300_CLEAR;
    }
};

// The alarm jobs the alarm threads queue for the workers, at most
// AlarmJobListCapacity of them, each piece of work at most once. Jobs leave
// by priority value, smallest first, and in the order they came among equal
// priorities.
//
// Thread-safe: every operation holds the named lock "AlarmMgrWorker"; any
// producer and any worker may call any operation at any time.
class TCvAlarmMgrWorkerThreadJobs {
public:
    static constexpr int AlarmJobListCapacity = 4096;

    // Silent.
    TCvAlarmMgrWorkerThreadJobs();
    // `logging` is the live "LOGGING" switch of section "AUTO CLEAR", which
    // clients turn on and off while the server runs: with it on, a duplicate
    // job that is ignored is logged. It must outlive the list.
    // `threadLogging` ("THREAD_LOGGING"): every take is logged with what
    // remains queued.
    TCvAlarmMgrWorkerThreadJobs(const std::atomic<bool> &logging, bool threadLogging);
    TCvAlarmMgrWorkerThreadJobs(const TCvAlarmMgrWorkerThreadJobs &) = delete;
    TCvAlarmMgrWorkerThreadJobs &operator=(const TCvAlarmMgrWorkerThreadJobs &) = delete;

    void AddJobByDetails(std::uint8_t jobType, int alarmType, int r3300Id, int priority);
    // Queues a copy of the job, unless the list is full (logged at verbose
    // level) or the same work is already queued.
    void AddJob(const TCvAlarmMgrWorkerThreadJob &job);
    // Moves the first job that may be taken into `job`; false when none is.
    // A job that holds its worker (not RunsOnItsLink) of a controller whose
    // last read failed is taken only while no other such job runs:
    // controllers that do not answer hold one worker at most, and the
    // others serve the rest. A taken job runs until it is given back with
    // JobDone.
    bool GetNextJob(TCvAlarmMgrWorkerThreadJob &job);
    // The end of a job taken with GetNextJob: whether its controller's read
    // failed (false for a job not run).
    void JobDone(const TCvAlarmMgrWorkerThreadJob &job, bool failed);
    // Reads of the controller that failed in a row since its last answer.
    int FailuresInARow(int r3300Id);
    // Waits up to `timeout` for a job that may be taken; false when none is
    // at the end, or at once when `stop` is requested.
    bool WaitForJob(std::stop_token stop, std::chrono::milliseconds timeout);
    // Whether a job of the controller for the alarm index is queued or
    // runs; -2 in either argument matches any value.
    bool JobForMonitorExists(int r3300Id, int alarmType);
    // Removes every job of the controller; -2 removes every job.
    void Clear(int r3300Id);
    int Count();

private:
    // Constant after construction.
    const std::atomic<bool> &FLogging;
    bool FThreadLogging;

    TKrCriticalSection FLock{"AlarmMgrWorker"};
    // Whether a job may be taken now; under FLock.
    bool Takeable(const TCvAlarmMgrWorkerThreadJob &job) const;
    bool AnyTakeable();
    void Signal();

    // Guarded by FLock; ordered by priority, then by arrival.
    std::deque<TCvAlarmMgrWorkerThreadJob> FJobsList;
    // Guarded by FLock: jobs taken and not yet done.
    std::vector<TCvAlarmMgrWorkerThreadJob> FRunning;
    // Guarded by FLock: failed reads in a row by controller (none listed:
    // it answered), and the controller of the one such job that runs (0:
    // none).
    std::map<int, int> FFailures;
    int FFailingRuns = 0;
    // A job queued: FJobAdded is notified under FSignalLock, which a waiter
    // holds while it looks at the list (FSignalLock before FLock).
    std::mutex FSignalLock;
    std::condition_variable_any FJobAdded;
};

} // namespace server
