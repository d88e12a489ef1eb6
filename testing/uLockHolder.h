#pragma once

#include "platform/uOSThread.h"

#include <functional>
#include <future>
#include <thread>

// Holds a lock on a thread of its own from construction until Release (or
// the holder goes), so that a test can show what a second taker meets.
class TLockHolder {
public:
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
    std::promise<void> FRelease;
    bool FReleased = false;
    int FThreadId = 0;
    std::jthread FThread;
};

// Holds a container's list (LockList ... UnlockList) elsewhere.
template <typename TContainer>
TLockHolder HoldList(TContainer &container)
{
    return TLockHolder([&container] { container.LockList(); }, [&container] { container.UnlockList(); });
}
