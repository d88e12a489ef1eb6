#pragma once

#include "KroShare/uKroDateTime.h"

#include <chrono>

namespace kroshare {

// The wall clock that time-dependent rules read. Programs use the system
// clock; tests install a clock of their own so that a rule about hours or
// days runs in milliseconds.
class IKroClock {
public:
    virtual ~IKroClock() = default;
    virtual std::chrono::system_clock::time_point Current() const = 0;
};

// Installs a clock for the whole process; nullptr restores the system clock.
// Thread-safe: the installed clock is one atomic pointer, and every thread
// calls its Current. The clock must outlive its installation, and the calls
// of threads that read it just before it was replaced.
void SetKroClock(const IKroClock *clock);

std::chrono::system_clock::time_point KroClockNow();

// The current local time and UTC time by the installed clock.
TDateTime Now();
TDateTime NowUTC();

} // namespace kroshare
