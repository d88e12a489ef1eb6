#pragma once

#include "KroShare/uKrTimer.h"
#include "server/settings/uServerNamespace.h"

#include <chrono>
#include <string>
#include <vector>

namespace kroshare {
class TKrCriticalSection;
} // namespace kroshare

namespace server {

class TCvScheduleItem;

struct TSchedulerOptions {
    // How often the scheduler looks at its schedules.
    std::chrono::milliseconds Tick{800};
};

// The server's scheduler: its timer "TScheduler" looks at every schedule
// each tick, in the order the schedules were made, and starts each one that
// is enabled and due. Schedules add themselves when made and take
// themselves out when freed; the scheduler owns none of them.
//
// Thread-safe: the list is guarded by SchedulerLock(), which the whole tick
// holds. One scheduler exists per process, made by StartScheduler and freed
// by StopScheduler.
class TScheduler {
public:
    explicit TScheduler(TSchedulerOptions options);
    // Stops the timer; a tick in progress completes first.
    ~TScheduler();
    TScheduler(const TScheduler &) = delete;
    TScheduler &operator=(const TScheduler &) = delete;

    // One pass over the schedules on the calling thread.
    void Tick();
    // The schedules' class names in tick order.
    std::vector<std::string> ItemNames() const;

private:
    friend class TCvScheduleItem;

    // Both under SchedulerLock().
    void Add(TCvScheduleItem &item);
    void Remove(TCvScheduleItem &item);

    // Guarded by SchedulerLock().
    std::vector<TCvScheduleItem *> FList;

    // Last: its thread ticks over the list above.
    TKrTimer FTimer;
};

// The process-wide lock "CvScheduler" over the scheduler, its list and the
// schedules' enabled flags; it lives for the whole program.
TKrCriticalSection &SchedulerLock();

// Makes the process-wide scheduler, whose timer runs at once; while one
// exists a second call changes nothing.
void StartScheduler(TSchedulerOptions options = {});
// Frees the scheduler and its timer once a tick in progress is done.
// Schedules that still exist stay, but nothing starts them any more.
void StopScheduler();
bool SchedulerStarted();
// One pass of the process-wide scheduler on the calling thread, beside its
// timer's; nothing when none is started.
void TickScheduler();
// The process-wide scheduler's schedules in tick order; empty when none is
// started.
std::vector<std::string> ScheduledItemNames();

} // namespace server
