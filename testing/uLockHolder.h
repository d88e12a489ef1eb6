#pragma once

#include "platform/uOSThread.h"

#include <functional>
#include <future>
#include <thread>

// Holds a lock on a thread of its own from construction until Release (or
// the holder goes), so that a test can show what a second taker meets.
// Not thread-safe: the test's thread makes and releases it; lock and unlock
// run on the holder's own thread.
class TLockHolder {
public:
    // Whatever lock and unlock use must outlive the holder.
    TLockHolder(std::function<void()> lock, std::function<void()> unlock)
    {
        std::promise<int> entered;
        std::future<int> id = entered.get_future();
        FThread = std::jthread([lock = std::move(lock), unlock = std::move(unlock), entered = std::move(entered),
                                released = FRelease.get_future()]() mutable {
            lock();
            entered.set_value(platform::CurrentThreadId());
            released.wait();
            unlock();
        });
        FThreadId = id.get();
    }
    ~TLockHolder() { Release(); }
    TLockHolder(const TLockHolder &) = delete;
    TLockHolder &operator=(const TLockHolder &) = delete;

    // The holding thread's number, as lock time-outs name it.
    int ThreadId() const { return FThreadId; }

    void Release()
    {
        if (!FReleased) {
            FReleased = true;
            FRelease.set_value();
        }
        if (FThread.joinable())
            FThread.join();
    }

private:
    // The test thread's.
    std::promise<void> FRelease;
    bool FReleased = false;
    // Constant after construction.
    int FThreadId = 0;
    // Declared last: joined before the fields above go.
    std::jthread FThread;
};

// Holds a container's list (LockList ... UnlockList) elsewhere; `container`
// must outlive the holder.
template <typename TContainer>
TLockHolder HoldList(TContainer &container)
{
    return TLockHolder([&container] { container.LockList(); }, [&container] { container.UnlockList(); });
}
