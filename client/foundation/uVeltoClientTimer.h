#pragma once

#include "KroShare/uKroExceptions.h"

#include <chrono>
#include <cstdint>
#include <functional>

using namespace kroshare;

// Raised to end an action silently: the timer pass drops it unreported.
KRO_DECLARE_EXCEPTION(EAbort, Exception);

class TVCTimer;
using TVCTimerEvent = std::function<void(TVCTimer &sender)>;

// A soft timer: processtimers, run by the main window's 50 ms timer, runs
// its handler on the window thread once its interval has passed since it
// was enabled, disabled or last ran. Times are the process's clock
// (KroClockNow). Timers are made, set and destroyed on the window thread;
// a handler may make or destroy timers, its own included.
class TVCTimer {
public:
    TVCTimer();
    ~TVCTimer();
    TVCTimer(const TVCTimer &) = delete;
    TVCTimer &operator=(const TVCTimer &) = delete;

    bool Enabled() const { return FEnabled; }
    // Restarts the interval from now, also when disabling.
    void SetEnabled(bool enabled);
    std::uint32_t Interval() const { return FInterval; }
    // In ms; 0 becomes 1000.
    void SetInterval(std::uint32_t interval);
    void SetOnTimer(TVCTimerEvent handler) { FOnTimer = std::move(handler); }

    // Enabled and the interval has passed.
    bool Ready() const;
    // Runs the handler when ready; the interval restarts once it has run,
    // also when it raises.
    void Execute();

private:
    std::chrono::system_clock::time_point FLastExectuteTime;
    bool FEnabled = true;
    TVCTimerEvent FOnTimer;
    std::uint32_t FInterval = 1000;
    // Tells this timer from a later one made at the same address.
    const std::uint64_t FSerial;

    friend void processtimers();
};

// One pass over the soft timers, newest first, running each that is ready.
// A handler's failure goes to the application's exception report (EAbort is
// dropped) and ends the pass; the older timers run in the next one. The
// pass does nothing while an exception is being handled or while a call on
// the main connection waits on the time-out prompt. Window thread.
void processtimers();
