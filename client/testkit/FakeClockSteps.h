#pragma once

#include "client/foundation/uVeltoClientTimer.h"
#include "testing/uFakeClock.h"

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <thread>

// The steps that bring a window's answers in on a fake clock: each moves the
// clock 50 ms on, runs the window thread's events and the soft timers, and
// gives the queues' threads a moment. The test thread's only; the clock must
// outlive it.
class TFakeClockSteps {
public:
    explicit TFakeClockSteps(TFakeClock &clock) : FClock(clock) {}

    // Steps until done holds; false once the limit of real time has passed.
    bool RunUntil(const std::function<bool()> &done, std::chrono::seconds limit = std::chrono::seconds(40))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            Step();
        }
        return true;
    }
    void Step()
    {
        FClock.Advance(std::chrono::milliseconds(50));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        processtimers();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (OnStep)
            OnStep();
    }
    // Steps through the time on the fake clock.
    void RunFor(std::chrono::milliseconds time)
    {
        for (auto passed = std::chrono::milliseconds(0); passed < time; passed += std::chrono::milliseconds(50))
            Step();
    }

    // Runs after every step.
    std::function<void()> OnStep;

private:
    TFakeClock &FClock;
};
