#include "KroShare/uKrTimer.h"

#include "KroShare/uFbClient.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroLog.h"

#include <optional>

namespace kroshare {

using namespace std::chrono;

TKrTimer::TKrTimer() : FThread("KrTimer", [this](TKroThread &) { Execute(); })
{
}

TKrTimer::~TKrTimer()
{
    {
        std::lock_guard guard(FLock);
        FTerminated = true;
        Changed();
    }
    FThread.Stop();
}

void TKrTimer::SetInterval(int milliseconds)
{
    std::lock_guard guard(FLock);
    FInterval = std::chrono::milliseconds(milliseconds);
    Changed();
}

void TKrTimer::SetOnTimer(TOnTimer onTimer)
{
    std::lock_guard guard(FLock);
    FOnTimer = std::move(onTimer);
}

void TKrTimer::SetTimerName(std::string name)
{
    std::lock_guard guard(FLock);
    FTimerName = std::move(name);
}

void TKrTimer::SetEnabled(bool enabled)
{
    {
        std::lock_guard guard(FLock);
        if (FInternalRun && FThread.IsCurrentThread())
            return;
        FEnabled = enabled;
        if (enabled)
            FLastExecute = steady_clock::now();
        Changed();
    }
    if (enabled)
        FThread.Start();
}

int TKrTimer::Interval() const
{
    std::lock_guard guard(FLock);
    return static_cast<int>(FInterval.count());
}

std::string TKrTimer::TimerName() const
{
    std::lock_guard guard(FLock);
    return FTimerName;
}

bool TKrTimer::Enabled() const
{
    std::lock_guard guard(FLock);
    return FEnabled;
}

void TKrTimer::Changed()
{
    ++FChanges;
    FChanged.notify_all();
}

void TKrTimer::Execute()
{
    // Like every long-running thread, the timer keeps its database
    // connection for its whole life; each run's own Lock is one transaction.
    std::optional<TKroItemAccessLock> database;
    if (DBAccessInitialized()) {
        try {
            database.emplace(true);
        } catch (const std::exception &e) {
            KroLogExcept(e, "Timer:" + TimerName());
        }
    }
    std::unique_lock lock(FLock);
    if (!FTimerName.empty())
        SetThreadName(FTimerName);
    while (!FTerminated) {
        const std::uint64_t seen = FChanges;
        const auto changed = [&] { return FChanges != seen; };
        if (!FEnabled) {
            FChanged.wait(lock, changed);
            continue;
        }
        const auto due = FLastExecute + FInterval;
        if (steady_clock::now() < due) {
            FChanged.wait_until(lock, due, changed);
            continue;
        }
        FInternalRun = true;
        const TOnTimer onTimer = FOnTimer;
        const std::string name = FTimerName;
        lock.unlock();
        Run(onTimer, name);
        lock.lock();
        FInternalRun = false;
        FLastExecute = steady_clock::now();
    }
}

void TKrTimer::Run(const TOnTimer &onTimer, const std::string &name)
{
    if (!onTimer)
        return;
    try {
        onTimer(*this);
    } catch (const EDatabaseConnectionLost &) {
        // The outage is logged once where it was met.
    } catch (const std::exception &e) {
        KroLog("Timer:" + name + " " + ExceptionClassName(e) + " " + e.what(), kltException);
    }
}

} // namespace kroshare
