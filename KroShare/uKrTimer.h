#pragma once

#include "KroShare/uKroThread.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace kroshare {

// Runs a callback on a thread of its own each time the interval has passed
// since the previous run ended. Created not ticking: configure it, then
// enable it. A callback that raises is logged and the timer goes on.
//
// Thread-safe: any thread may configure, enable and read it, the callback
// too; only the owner destroys it. Whatever the callback uses must
// outlive the timer.
class TKrTimer {
public:
    using TOnTimer = std::function<void(TKrTimer &sender)>;

    TKrTimer();
    // Stops the thread; a run in progress completes first.
    ~TKrTimer();
    TKrTimer(const TKrTimer &) = delete;
    TKrTimer &operator=(const TKrTimer &) = delete;

    void SetInterval(int milliseconds);
    void SetOnTimer(TOnTimer onTimer);
    void SetTimerName(std::string name);
    // Enabling restarts the interval, so the first run comes one interval
    // later. Disabling lets a run in progress finish. Ignored when called
    // from the timer's own callback.
    void SetEnabled(bool enabled);

    int Interval() const;
    std::string TimerName() const;
    bool Enabled() const;

private:
    void Execute();
    void Run(const TOnTimer &onTimer, const std::string &name);
    // Under FLock: wakes the thread to look at the settings again.
    void Changed();

    mutable std::mutex FLock;
    // Notified under FLock when a field below changes.
    std::condition_variable FChanged;
    // Guarded by FLock.
    std::uint64_t FChanges = 0;
    std::chrono::milliseconds FInterval{1000};
    TOnTimer FOnTimer;
    std::string FTimerName;
    bool FEnabled = false;
    bool FInternalRun = false;
    bool FTerminated = false;
    std::chrono::steady_clock::time_point FLastExecute;

    // Started by the first SetEnabled(true); declared last, so it is joined
    // before the fields above go.
    TKroThread FThread;
};

} // namespace kroshare
