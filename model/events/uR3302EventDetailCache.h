#pragma once

#include "KroShare/uKrCriticalSection.h"
#include "model/events/uR3302EventDetail.h"
#include "model/uModelNamespace.h"

namespace model {

// Key, definition and scope item of the detail that opens each answer of a
// controller in the cache: it tells an answer without alarms from no answer.
inline constexpr int R3302EventDetailMarker = -1000000;

// Where the alarm manager's workers leave the alarms they read from R3302
// controllers and its R3302 thread collects them, per controller. Details
// keep their order of arrival; every access to the list happens under the
// named lock "R3302EventDetailCache".
//
// Thread-safe: any thread may add and extract (each takes the lock), or hold
// the list between LockList and UnlockList. The cache must outlive the
// threads that share it.
class TR3302EventDetailCache {
public:
    TR3302EventDetailCache();
    TR3302EventDetailCache(const TR3302EventDetailCache &) = delete;
    TR3302EventDetailCache &operator=(const TR3302EventDetailCache &) = delete;

    // Enters the lock and answers the list; each LockList needs its
    // UnlockList, also when the work in between fails.
    TR3302EventDetails &LockList();
    void UnlockList();

    // One answer of the controller: a marker detail (the controller's key,
    // the current time, key, definition and scope item R3302EventDetailMarker)
    // followed by a copy of each alarm read, in order.
    void AddAlarms(int r3302ID, const TR3302EventDetails &alarms);

    // Moves every cached detail of the controller into the destination,
    // newest first; true when at least one was moved.
    bool ExtractAlarms(int r3302ID, TR3302EventDetails &destination);

private:
    // Declared first so that it goes last, after the list it guards.
    TKrCriticalSection FLock;
    // Guarded by FLock.
    TR3302EventDetails FList;
};

} // namespace model
