/*
 * Keeps a published verifier set fresh: callers only set a flag under the lock, and the store's
 * thread wakes, loads the accounts and swaps in the new set. CurrentSet and LoginFailed go through
 * a rate limit, Rebuild does not. Serve keeps the requested and running flags in step so that
 * WaitIdle can tell when nothing is pending.
 */
#include "protocol/uSrpVerifierStore.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKroClock.h"

namespace protocol {

namespace {

// Whether the interval has passed since the time. A clock set back counts as
// passed: the rules must not stall until it has caught up again.
bool Passed(std::chrono::system_clock::time_point since, std::chrono::system_clock::time_point now,
            std::chrono::milliseconds interval)
{
    // With an interval of 2000 ms, 1999 ms is not enough and 2000 ms is.
    return now - since >= interval || now < since;
}

} // namespace

TSrpVerifierStore::TSrpVerifierStore(TLoader loader, std::optional<TSrpAccount> watchdog)
    : FLoader(std::move(loader)), FWatchdog(std::move(watchdog)), FThread("SRP accounts", [this](TKroThread &thread) {
          Serve(thread);
      })
{
    // Counts the first load as a request, so even after a failed one the next limited rebuild
    // waits MinRebuildInterval. FSetLoadedAt then still holds the clock's epoch, which makes the
    // empty set outdated.
    FLastRequest = KroClockNow();
    if (!Load())
        FSet = std::make_shared<const TSrpVerifierSet>(std::vector<TSrpAccount>{});
    FThread.Start();
}

TSrpVerifierStore::~TSrpVerifierStore()
{
    {
        const std::lock_guard guard(FLock);
        FStopping = true;
    }
    FChanged.notify_all();
    FThread.Stop();
}

bool TSrpVerifierStore::Load()
{
    // Taken before the loader runs, because a change made during a slow load may be absent from
    // its result; the set's age has to cover that time too.
    const TTime startedAt = KroClockNow();
    try {
        // Loading and computing happen without FLock, which is held just for the swap, so
        // handshakes can go on fetching the previous set.
        std::vector<TSrpAccount> accounts = FLoader();
        if (FWatchdog)
            accounts.push_back(*FWatchdog);
        auto set = std::make_shared<const TSrpVerifierSet>(accounts);
        Log("Login accounts loaded: " + std::to_string(set->Size()), ltDebug);
        const std::lock_guard guard(FLock);
        FSet = std::move(set);
        FSetLoadedAt = startedAt;
        return true;
    } catch (const std::exception &e) {
        Log(std::string("The login accounts could not be loaded; the previous ones stay in force: ") + e.what(),
            ltError);
        return false;
    }
}

void TSrpVerifierStore::Serve(TKroThread &)
{
    for (;;) {
        {
            std::unique_lock guard(FLock);
            FChanged.wait(guard, [this] { return FRequested || FStopping; });
            if (FStopping)
                return;
            // Cleared before the load, so a request arriving during it sets the flag again and
            // causes another round. FRunning is raised under the same lock, leaving WaitIdle no
            // moment in which both flags are false while work is due.
            FRequested = false;
            FRunning = true;
        }
        Load();
        {
            const std::lock_guard guard(FLock);
            FRunning = false;
        }
        FChanged.notify_all();
    }
}

void TSrpVerifierStore::Request(TTime now)
{
    // The caller must hold FLock. An explicit Rebuild also moves this time and so postpones the
    // limited requests.
    FLastRequest = now;
    FRequested = true;
    FChanged.notify_all();
}

void TSrpVerifierStore::RequestLimited(TTime now)
{
    if (Passed(FLastRequest, now, MinRebuildInterval))
        Request(now);
}

void TSrpVerifierStore::Rebuild()
{
    const std::lock_guard guard(FLock);
    Request(KroClockNow());
}

std::shared_ptr<const TSrpVerifierSet> TSrpVerifierStore::CurrentSet()
{
    const TTime now = KroClockNow();
    const std::lock_guard guard(FLock);
    if (Passed(FSetLoadedAt, now, MaxAge))
        RequestLimited(now);
    return FSet;
}

void TSrpVerifierStore::LoginFailed()
{
    const TTime now = KroClockNow();
    const std::lock_guard guard(FLock);
    RequestLimited(now);
}

bool TSrpVerifierStore::WaitIdle(std::chrono::milliseconds limit)
{
    std::unique_lock guard(FLock);
    return FChanged.wait_for(guard, limit, [this] { return !FRequested && !FRunning; });
}

} // namespace protocol
