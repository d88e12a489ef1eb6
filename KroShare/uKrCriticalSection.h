#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kroshare {

// The limits a named lock works to. Programs keep the defaults; tests shorten
// them so that a two-minute time-out runs in milliseconds.
struct TKrCriticalSectionTimings {
    // Acquire gives up after this long.
    std::chrono::milliseconds Timeout{120000};
    // Waits and holds longer than these are logged.
    std::chrono::milliseconds ExcessiveWait{3000};
    std::chrono::milliseconds ExcessiveHold{3000};
    // A wait for the single process-wide lock has no limit; it is logged
    // every this long.
    std::chrono::milliseconds SingleLockWarning{120000};
};

// A named lock, re-entrant for the thread that holds it (each Acquire needs
// its own Release). An acquisition that cannot get in within the time-out
// raises an error naming the lock, the place that wanted it and the thread
// that holds it; long waits and holds are logged at kltDebug.
//
// With the single-lock option on, every lock created with useGlobal becomes
// the one process-wide lock: no lock-order deadlocks between them, at the
// price of concurrency.
//
// Thread-safe: any thread may Acquire; only the thread that acquired may
// Release. The object must outlive every thread that may still take it.
class TKrCriticalSection {
public:
    explicit TKrCriticalSection(std::string name, bool useGlobal = false);
    TKrCriticalSection(const TKrCriticalSection &) = delete;
    TKrCriticalSection &operator=(const TKrCriticalSection &) = delete;

    // TryAcquire with the standard time-out.
    void Acquire(std::string_view location);
    // Enters the lock and answers true, or raises Exception with
    // "KrCriticalSection Timeout: ..." when timeoutMs pass first. A time-out
    // of 0 (or less) raises EAssertionFailed.
    bool TryAcquire(std::string_view location, int timeoutMs);
    // Leaves the lock the calling thread entered last through this object;
    // EAssertionFailed when it holds none.
    void Release();

    const std::string &Name() const { return FName; }
    bool UseGlobal() const { return FUseGlobal; }

    // The single-lock option: off at start; a program sets it once, before
    // its threads share locks (a lock taken before the switch is still
    // released correctly).
    static void SetSingleLock(bool on);
    static bool SingleLock();

    // Any thread, any time: each limit is read afresh by every acquisition.
    static void SetTimings(const TKrCriticalSectionTimings &timings);
    static TKrCriticalSectionTimings Timings();

private:
    // One per Acquire not yet released.
    struct TEntry {
        const TKrCriticalSection *Lock = nullptr;
        int Thread = 0;
        std::chrono::steady_clock::time_point AcquiredAt;
        std::string Location;
    };

    // The mutex itself with its holders, newest last. A lock object has its
    // own core; the process-wide lock is one shared core.
    struct TCore {
        std::recursive_timed_mutex Mutex;
        std::mutex InfoLock;
        // Guarded by InfoLock: holders of other threads are read for the
        // time-out and long-wait texts while Mutex is theirs.
        std::vector<TEntry> Entries;

        std::string HolderLocation();
        int Owner();
    };

    static TCore &GlobalCore();

    void Enter(std::string_view location, std::chrono::milliseconds timeout);
    void WaitForSingleLock(TCore &core, std::string_view location, const std::string &holder,
                           std::chrono::steady_clock::time_point start);

    // Constant after construction.
    std::string FName;
    bool FUseGlobal;
    // Guards itself (see TCore).
    TCore FOwn;
};

// Holds a named lock for one scope, on the thread that made it.
class TKrLockGuard {
public:
    // `lock` must outlive the guard.
    TKrLockGuard(TKrCriticalSection &lock, std::string_view location) : FLock(lock) { FLock.Acquire(location); }
    ~TKrLockGuard() { FLock.Release(); }
    TKrLockGuard(const TKrLockGuard &) = delete;
    TKrLockGuard &operator=(const TKrLockGuard &) = delete;

private:
    TKrCriticalSection &FLock;
};

} // namespace kroshare
