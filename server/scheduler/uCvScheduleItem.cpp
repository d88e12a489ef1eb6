#include "server/scheduler/uCvScheduleItem.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKrCriticalSection.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroStopWatch.h"
#include "KroShare/uKroThread.h"
#include "platform/uOSThread.h"
#include "server/actions/uCvActionQueue.h"
#include "server/scheduler/uScheduler.h"

#include <cmath>
#include <optional>

namespace server {

namespace {

long long WholeSecondsBetween(TDateTime a, TDateTime b)
{
    return std::llround(std::fabs(a - b) * MSecsPerDay) / 1000;
}

} // namespace

TScheduleActionQueue CommonActionQueue()
{
    return [](std::string_view identifier, bool allowDuplicates, std::string_view data) {
        AddActionToCommonQueue(identifier, allowDuplicates, data);
    };
}

bool TCvScheduleItem::Enabled() const
{
    TKrLockGuard guard(SchedulerLock(), "TCvScheduleItem.Enabled");
    return FEnabled;
}

void TCvScheduleItem::SetEnabled(bool enabled)
{
    TKrLockGuard guard(SchedulerLock(), "TCvScheduleItem.SetEnabled");
    FEnabled = enabled;
}

bool TCvScheduleItem::Running() const
{
    const std::lock_guard guard(FRunLock);
    return FRunning;
}

TDateTime TCvScheduleItem::LastExecuted() const
{
    const std::lock_guard guard(FRunLock);
    return FLastExecuted;
}

void TCvScheduleItem::StopRuns()
{
    std::unique_ptr<TKroThread> run;
    {
        TKrLockGuard guard(SchedulerLock(), "TCvScheduleItem.StopRuns");
        FEnabled = false;
        run = std::move(FThread);
    }
    // Joins the run, whose end-of-run handler is its thread's last work;
    // outside the lock, which the tick holds.
    run.reset();
}

bool TCvScheduleItem::ReadyToExecute() const
{
    const std::lock_guard guard(FRunLock);
    return !FRunning && WholeSecondsBetween(FLastExecuted, Now()) >= FSeconds.load();
}

void TCvScheduleItem::Execute()
{
    if (!FExecuteInThread.load()) {
        try {
            DoExecute();
        } catch (const std::exception &e) {
            // The last run stays as it was, so the schedule runs again at
            // the next tick.
            Log(FClassName + ":" + e.what(), ltException);
            return;
        }
        const std::lock_guard guard(FRunLock);
        FLastExecuted = Now();
        return;
    }
    // The last run's thread has done its work; joining it frees it.
    FThread.reset();
    {
        const std::lock_guard guard(FRunLock);
        FRunning = true;
    }
    try {
        FThread = std::make_unique<TKroThread>("TCvScheduleBackGround", [this](TKroThread &) { RunInBackground(); });
        FThread->Start();
    } catch (...) {
        FThread.reset();
        const std::lock_guard guard(FRunLock);
        FRunning = false;
        throw;
    }
}

void TCvScheduleItem::RunInBackground()
{
    try {
        // A long-running thread's access: each engine operation of the run
        // is a transaction of its own.
        std::optional<TKroItemAccessLock> database;
        if (DBAccessInitialized())
            database.emplace(true);
        SetThreadName("TCvScheduleBackGround-" + std::to_string(platform::CurrentThreadId()));
        try {
            TKroStopWatch watch("Timing ScheduleBackground:" + FClassName);
            DoExecute();
        } catch (const std::exception &e) {
            Log(std::string("TCvScheduleBackGround:") + e.what(), ltException);
        }
        database.reset();
    } catch (const std::exception &e) {
        Log(std::string("TCvScheduleBackGround:") + e.what(), ltException);
    }
    UnsetThreadName();
    ThreadTerminate();
}

void TCvScheduleItem::ThreadTerminate()
{
    // The next run comes one interval after this one ended, whether it
    // failed or not.
    const std::lock_guard guard(FRunLock);
    FLastExecuted = Now();
    FRunning = false;
}

} // namespace server
