/*
 * Runs named re-entrant locks that time out, log long waits and holds, and can be merged into one
 * process-wide lock. Both ways of acquiring go through Enter, which picks a core, takes its mutex
 * and then files an entry with lock, thread, time and place. Release finds that entry again, and
 * with it the core to unlock. The entries sit under a second, briefly held mutex, so a waiting
 * thread can read who holds the lock. The limits are process-wide atomics that can change while
 * threads are waiting.
 */
#include "KroShare/uKrCriticalSection.h"

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroLog.h"
#include "platform/uOSThread.h"

#include <algorithm>
#include <atomic>

namespace kroshare {

namespace {

using namespace std::chrono;

std::atomic<bool> SingleLockOption{false};

// Each limit on its own, so the acquisition path reads only what it needs.
struct TAtomicTimings {
    std::atomic<milliseconds::rep> Timeout;
    std::atomic<milliseconds::rep> ExcessiveWait;
    std::atomic<milliseconds::rep> ExcessiveHold;
    std::atomic<milliseconds::rep> SingleLockWarning;
};

TAtomicTimings &CurrentTimings()
{
    static TAtomicTimings timings{{TKrCriticalSectionTimings{}.Timeout.count()},
                                  {TKrCriticalSectionTimings{}.ExcessiveWait.count()},
                                  {TKrCriticalSectionTimings{}.ExcessiveHold.count()},
                                  {TKrCriticalSectionTimings{}.SingleLockWarning.count()}};
    return timings;
}

// Relaxed order is enough because each limit stands alone and no other data is published through
// it.
milliseconds Read(const std::atomic<milliseconds::rep> &value)
{
    return milliseconds(value.load(std::memory_order_relaxed));
}

std::string Quoted(std::string_view text)
{
    std::string quoted = "\"";
    quoted += text;
    quoted += '"';
    return quoted;
}

} // namespace

std::string TKrCriticalSection::TCore::HolderLocation()
{
    // The caller usually does not own Mutex here, so the holder may have left in the meantime; the
    // result is then empty, and Owner answers 0.
    std::lock_guard guard(InfoLock);
    return Entries.empty() ? std::string() : Entries.back().Location;
}

int TKrCriticalSection::TCore::Owner()
{
    std::lock_guard guard(InfoLock);
    return Entries.empty() ? 0 : Entries.back().Thread;
}

TKrCriticalSection::TCore &TKrCriticalSection::GlobalCore()
{
    static TCore core;
    return core;
}

TKrCriticalSection::TKrCriticalSection(std::string name, bool useGlobal) : FName(std::move(name)), FUseGlobal(useGlobal)
{
}

void TKrCriticalSection::Acquire(std::string_view location)
{
    Enter(location, Read(CurrentTimings().Timeout));
}

bool TKrCriticalSection::TryAcquire(std::string_view location, int timeoutMs)
{
    if (timeoutMs <= 0)
        throw EAssertionFailed("KrCriticalSection TryAcquire needs a positive time-out: Name=" + FName);
    Enter(location, milliseconds(timeoutMs));
    return true;
}

void TKrCriticalSection::Enter(std::string_view location, milliseconds timeout)
{
    // The option is read once, so one acquisition stays with one core even if the switch changes
    // meanwhile.
    const bool single = FUseGlobal && SingleLockOption.load(std::memory_order_relaxed);
    TCore &core = single ? GlobalCore() : FOwn;
    const auto start = steady_clock::now();
    auto acquiredAt = start;
    // Re-entry by the holding thread gets in here without waiting, and acquiredAt then stays equal
    // to start.
    if (!core.Mutex.try_lock()) {
        // Taken before the wait, since by the time the lock is won this holder's entry is gone.
        const std::string holder = core.HolderLocation();
        if (single) {
            // The time-out plays no part on this path, so TryAcquire can also wait without limit.
            WaitForSingleLock(core, location, holder, start);
        } else if (!core.Mutex.try_lock_for(timeout)) {
            throw Exception("KrCriticalSection Timeout: Name=" + FName + " Location=" + Quoted(location) + " " +
                            std::to_string(core.Owner()));
        }
        acquiredAt = steady_clock::now();
        const auto waited = duration_cast<milliseconds>(acquiredAt - start);
        if (waited > Read(CurrentTimings().ExcessiveWait))
            KroLog("KrCriticalSection EXCESSIVE LOCK WAIT: name=" + FName + " Location=" + Quoted(location) + " " +
                       std::to_string(waited.count()) + "milliseconds WAITING FOR:" + holder,
                   kltDebug);
    }
    std::lock_guard guard(core.InfoLock);
    core.Entries.push_back({this, platform::CurrentThreadId(), acquiredAt, std::string(location)});
}

void TKrCriticalSection::WaitForSingleLock(TCore &core, std::string_view location, const std::string &holder,
                                           steady_clock::time_point start)
{
    // The single lock guards everything shared-eligible; giving up would
    // leave callers that cannot handle a time-out. Say so now and then.
    while (!core.Mutex.try_lock_for(Read(CurrentTimings().SingleLockWarning))) {
        // Counted from the start of the whole wait: with a 120000 ms interval the lines report
        // about 120, 240 and 360 seconds.
        const auto waited = duration_cast<seconds>(steady_clock::now() - start);
        KroLog("KrCriticalSection SINGLE LOCK WAIT: name=" + FName + " Location=" + Quoted(location) + " " +
                   std::to_string(waited.count()) + " seconds so far WAITING FOR:" + holder,
               kltDebug);
    }
}

void TKrCriticalSection::Release()
{
    const int self = platform::CurrentThreadId();
    TCore *core = nullptr;
    TEntry entry;
    // The entry decides which core to unlock, not the current option, so a lock taken before
    // SetSingleLock is released on the right mutex.
    for (TCore *candidate : {&FOwn, &GlobalCore()}) {
        std::lock_guard guard(candidate->InfoLock);
        auto &entries = candidate->Entries;
        // Searching from the newest entry pairs nested acquisitions last in, first out; in the
        // global core it also skips entries of other lock objects.
        const auto found = std::find_if(entries.rbegin(), entries.rend(), [&](const TEntry &e) {
            return e.Lock == this && e.Thread == self;
        });
        if (found != entries.rend()) {
            entry = std::move(*found);
            // A reverse iterator's base lies one element further on. With entries A, B, C and
            // found at B, found.base() is C and next(found).base() is B.
            entries.erase(std::next(found).base());
            core = candidate;
            break;
        }
    }
    if (!core)
        throw EAssertionFailed("KrCriticalSection Release without Acquire: Name=" + FName);
    // The entry is removed while the mutex is still held, so the next owner never files its own
    // beside a stale one. Logging comes after the unlock and does not lengthen the hold.
    core->Mutex.unlock();

    const auto held = duration_cast<milliseconds>(steady_clock::now() - entry.AcquiredAt);
    if (held > Read(CurrentTimings().ExcessiveHold))
        KroLog("KrCriticalSection EXCESSIVE LOCK HOLD: name=" + FName + " Location=\"" + entry.Location + " " +
                   std::to_string(held.count()) + "milliseconds",
               kltDebug);
}

void TKrCriticalSection::SetSingleLock(bool on)
{
    SingleLockOption.store(on);
}

bool TKrCriticalSection::SingleLock()
{
    return SingleLockOption.load();
}

void TKrCriticalSection::SetTimings(const TKrCriticalSectionTimings &timings)
{
    // Four separate stores: a concurrent reader may see new and old limits mixed.
    TAtomicTimings &current = CurrentTimings();
    current.Timeout.store(timings.Timeout.count());
    current.ExcessiveWait.store(timings.ExcessiveWait.count());
    current.ExcessiveHold.store(timings.ExcessiveHold.count());
    current.SingleLockWarning.store(timings.SingleLockWarning.count());
}

TKrCriticalSectionTimings TKrCriticalSection::Timings()
{
    const TAtomicTimings &current = CurrentTimings();
    return {Read(current.Timeout), Read(current.ExcessiveWait), Read(current.ExcessiveHold),
            Read(current.SingleLockWarning)};
}

} // namespace kroshare
