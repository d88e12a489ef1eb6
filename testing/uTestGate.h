#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// Holds whoever passes it until the test opens it, and tells the test once
// someone has come. Thread-safe: other threads pass while the test waits and
// opens. The waits give up after 10 s, so that a failing test ends.
class TTestGate {
public:
    void Pass()
    {
        std::unique_lock lock(FLock);
        FEntered = true;
        FChanged.notify_all();
        FChanged.wait_for(lock, std::chrono::seconds(10), [&] { return FOpen; });
    }

    // Whether someone came to the gate in time.
    bool WaitUntilEntered()
    {
        std::unique_lock lock(FLock);
        return FChanged.wait_for(lock, std::chrono::seconds(10), [&] { return FEntered; });
    }

    void Open()
    {
        const std::lock_guard guard(FLock);
        FOpen = true;
        FChanged.notify_all();
    }

    // Closed again, no one come yet.
    void Reset()
    {
        const std::lock_guard guard(FLock);
        FEntered = false;
        FOpen = false;
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FEntered = false; // guarded by FLock
    bool FOpen = false;    // guarded by FLock
};
