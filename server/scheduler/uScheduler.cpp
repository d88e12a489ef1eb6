/*
 * Holds the process-wide scheduler and the list of schedules that its timer walks. The base
 * constructor of a schedule puts it on the list and the base destructor takes it off, both under
 * SchedulerLock, which a tick holds for its whole pass. StartScheduler must therefore come before
 * the first schedule is made, while StopScheduler may come earlier than the last schedule's end,
 * as the destructor looks whether a scheduler is still there.
 */
#include "server/scheduler/uScheduler.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKrCriticalSection.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "server/scheduler/uCvScheduleItem.h"

#include <algorithm>
#include <memory>

namespace server {

namespace {

// Guarded by SchedulerLock().
std::unique_ptr<TScheduler> &ProcessScheduler()
{
    static std::unique_ptr<TScheduler> scheduler;
    return scheduler;
}

} // namespace

TKrCriticalSection &SchedulerLock()
{
    // One thread may enter this lock twice: TickScheduler holds it and calls Tick, which takes it
    // again, and ScheduledItemNames does the same with ItemNames.
    static TKrCriticalSection lock("CvScheduler", true);
    return lock;
}

TScheduler::TScheduler(TSchedulerOptions options)
{
    FTimer.SetInterval(static_cast<int>(options.Tick.count()));
    FTimer.SetTimerName("TScheduler");
    FTimer.SetOnTimer([this](TKrTimer &) { Tick(); });
    // Enabled after the interval and the callback are set, as a tick may come once the timer runs.
    FTimer.SetEnabled(true);
}

TScheduler::~TScheduler() = default;

void TScheduler::Tick()
{
    TKrLockGuard guard(SchedulerLock(), "TScheduler.Tick");
    for (TCvScheduleItem *item : FList) {
        if (!item->FEnabled || !item->ReadyToExecute())
            continue;
        // A schedule that cannot start must not keep the ones after it
        // from theirs.
        try {
            item->Execute();
        } catch (const std::exception &e) {
            Log("Timer:TScheduler-" + item->ClassName() + " " + ExceptionClassName(e) + " " + e.what(),
                ltException);
        }
    }
}

std::vector<std::string> TScheduler::ItemNames() const
{
    TKrLockGuard guard(SchedulerLock(), "TScheduler.ItemNames");
    std::vector<std::string> names;
    for (const TCvScheduleItem *item : FList)
        names.push_back(item->ClassName());
    return names;
}

void TScheduler::Add(TCvScheduleItem &item)
{
    FList.push_back(&item);
}

void TScheduler::Remove(TCvScheduleItem &item)
{
    std::erase(FList, &item);
}

void StartScheduler(TSchedulerOptions options)
{
    TKrLockGuard guard(SchedulerLock(), "StartScheduler");
    if (!ProcessScheduler())
        ProcessScheduler() = std::make_unique<TScheduler>(options);
}

void StopScheduler()
{
    std::unique_ptr<TScheduler> stopping;
    {
        TKrLockGuard guard(SchedulerLock(), "StopScheduler");
        // Moving it out leaves a null pointer behind, so from here SchedulerStarted returns false
        // and a new schedule is refused, even while the old timer finishes a tick.
        stopping = std::move(ProcessScheduler());
    }
    // Outside the lock: the tick the timer may be running needs it.
    stopping.reset();
}

bool SchedulerStarted()
{
    TKrLockGuard guard(SchedulerLock(), "SchedulerStarted");
    return ProcessScheduler() != nullptr;
}

void TickScheduler()
{
    TKrLockGuard guard(SchedulerLock(), "TickScheduler");
    if (ProcessScheduler())
        ProcessScheduler()->Tick();
}

std::vector<std::string> ScheduledItemNames()
{
    TKrLockGuard guard(SchedulerLock(), "ScheduledItemNames");
    return ProcessScheduler() ? ProcessScheduler()->ItemNames() : std::vector<std::string>();
}

// ---- the schedules' side of the list ----

TCvScheduleItem::TCvScheduleItem(std::string className) : FClassName(std::move(className)), FLastExecuted(Now())
{
    TKrLockGuard guard(SchedulerLock(), "TCvScheduleItem.Create");
    // Thrown before Add, so the list gets no pointer to an object whose construction failed.
    if (!ProcessScheduler())
        throw EAssertionFailed(FClassName + ": the scheduler is not started");
    ProcessScheduler()->Add(*this);
}

TCvScheduleItem::~TCvScheduleItem()
{
    // Ends the runs before the lock is taken, so ticks and other schedules are not held up while a
    // run finishes.
    StopRuns();
    TKrLockGuard guard(SchedulerLock(), "TCvScheduleItem.Destroy");
    if (ProcessScheduler())
        ProcessScheduler()->Remove(*this);
}

} // namespace server
