#pragma once

#include "KroShare/uKroClock.h"
#include "server/scheduler/uCvScheduleItem.h"
#include "server/scheduler/uScheduler.h"
#include "testing/uFakeClock.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

using namespace kroshare;
using namespace server;

// The process-wide scheduler for one test, its timer too slow to tick: the
// test ticks it (see PassTime), so what runs when follows the fake clock
// alone.
class TTestScheduler {
public:
    explicit TTestScheduler(TSchedulerOptions options = {std::chrono::hours(1)}) { StartScheduler(options); }
    ~TTestScheduler() { StopScheduler(); }
    TTestScheduler(const TTestScheduler &) = delete;
    TTestScheduler &operator=(const TTestScheduler &) = delete;
};

// Moves the clock on by `span`, `step` at a time, ticking after each step
// and waiting until the run a tick started has ended, so that a run sees the
// clock as it was at its tick.
inline void PassTime(TFakeClock &clock, const TCvScheduleItem &item, std::chrono::seconds span,
                     std::chrono::seconds step = std::chrono::seconds(1))
{
    for (std::chrono::seconds passed{0}; passed < span; passed += step) {
        clock.Advance(step);
        TickScheduler();
        ASSERT_TRUE(WaitFor([&] { return !item.Running(); })) << item.ClassName() << " runs on";
    }
}

// The actions schedules queue, with the time by the clock.
//
// Thread-safe: runs queue from their own threads.
class TQueuedActions {
public:
    struct TAction {
        std::string Identifier;
        bool AllowDuplicates = false;
        std::string Data;
        TDateTime At;
    };

    TScheduleActionQueue Queue()
    {
        return [this](std::string_view identifier, bool allowDuplicates, std::string_view data) {
            const std::lock_guard guard(FLock);
            FActions.push_back({std::string(identifier), allowDuplicates, std::string(data), Now()});
        };
    }

    std::vector<TAction> Actions() const
    {
        const std::lock_guard guard(FLock);
        return FActions;
    }

    // "IDENTIFIER:data" of each, in order.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const TAction &action : Actions())
            texts.push_back(action.Identifier + ":" + action.Data);
        return texts;
    }

    // The clock's times of the queued actions, as "dd hh:nn:ss".
    std::vector<std::string> Times() const
    {
        std::vector<std::string> times;
        for (const TAction &action : Actions())
            times.push_back(FormatDateTime("dd hh:nn:ss", action.At));
        return times;
    }

    void Clear()
    {
        const std::lock_guard guard(FLock);
        FActions.clear();
    }

private:
    mutable std::mutex FLock;
    std::vector<TAction> FActions; // guarded by FLock
};
