#pragma once

#include "KroShare/uKroClock.h"

#include <atomic>
#include <chrono>

using namespace kroshare;

// A wall clock that stands still until a test moves it. Installing it is
// scoped: the system clock returns when the fake clock goes. Any thread may
// read it; one thread at a time moves it (Advance reads, then writes).
class TFakeClock final : public IKroClock {
public:
    explicit TFakeClock(std::chrono::system_clock::time_point start);
    // Starts at the given local time of the machine.
    explicit TFakeClock(TDateTime localStart);
    ~TFakeClock() override;
    TFakeClock(const TFakeClock &) = delete;
    TFakeClock &operator=(const TFakeClock &) = delete;

    std::chrono::system_clock::time_point Current() const override { return FNow.load(); }
    void Set(std::chrono::system_clock::time_point now) { FNow.store(now); }
    void Advance(std::chrono::system_clock::duration by) { FNow.store(FNow.load() + by); }

private:
    std::atomic<std::chrono::system_clock::time_point> FNow;
};
