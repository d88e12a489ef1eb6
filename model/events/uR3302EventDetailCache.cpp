/*
 * Hands alarms from the threads that read controllers to the thread that collects them, through
 * one list under one lock. AddAlarms appends a marker and then the alarms; ExtractAlarms takes a
 * controller's details out from the end backwards, so an answer cached as marker, A, B arrives as
 * B, A, marker.
 */
#include "model/events/uR3302EventDetailCache.h"

#include "KroShare/uKroClock.h"

namespace model {

namespace {

// Leaves the cache's lock when the scope ends.
class TListLock {
public:
    // The lock is entered while FList is being set, so the reference is never held without it.
    explicit TListLock(TR3302EventDetailCache &cache) : FCache(cache), FList(cache.LockList()) {}
    ~TListLock() { FCache.UnlockList(); }
    TListLock(const TListLock &) = delete;
    TListLock &operator=(const TListLock &) = delete;

    TR3302EventDetails &List() const { return FList; }

private:
    TR3302EventDetailCache &FCache;
    TR3302EventDetails &FList;
};

// Adds a copy of the source to the list, its update bracket closed.
void AddCopy(TR3302EventDetails &list, const TR3302EventDetail &source)
{
    TR3302EventDetail &copy = *list.Add();
    TItemUpdate bracket(copy, false);
    copy.Assign(source);
}

} // namespace

TR3302EventDetailCache::TR3302EventDetailCache() : FLock("R3302EventDetailCache")
{
}

TR3302EventDetails &TR3302EventDetailCache::LockList()
{
    FLock.Acquire("93");
    return FList;
}

void TR3302EventDetailCache::UnlockList()
{
    FLock.Release();
}

void TR3302EventDetailCache::AddAlarms(int r3302ID, const TR3302EventDetails &alarms)
{
    const TDateTime now = Now();
    TListLock lock(*this);
    // Declared after the lock and therefore destroyed before it: the list's update ends while the
    // lock is still held.
    TListUpdate update(lock.List());
    // The marker is added even when the controller reported no alarms.
    TR3302EventDetail &marker = *lock.List().Add();
    {
        TItemUpdate bracket(marker, false);
        marker.SetR3302EventDetailID(R3302EventDetailMarker);
        marker.SetR3302ID(r3302ID);
        marker.SetAlarmDefinitionId(R3302EventDetailMarker);
        marker.SetScopeHierarchyId(R3302EventDetailMarker);
        marker.SetTimestamp(now);
        marker.SetLocalTimestamp(now);
    }
    for (const TR3302EventDetail *alarm : alarms.Records())
        AddCopy(lock.List(), *alarm);
}

bool TR3302EventDetailCache::ExtractAlarms(int r3302ID, TR3302EventDetails &destination)
{
    TListLock lock(*this);
    TR3302EventDetails &cached = lock.List();
    bool moved = false;
    // Going backwards keeps the indices still to be visited valid, since Delete(i) only shifts the
    // items behind i.
    for (int i = cached.Count() - 1; i >= 0; --i) {
        const TR3302EventDetail &detail = *cached.GetItem(i);
        if (detail.GetR3302ID() != r3302ID)
            continue;
        // The detail refers to the cached item itself, so it must be copied before Delete removes
        // it.
        AddCopy(destination, detail);
        cached.Delete(i);
        moved = true;
    }
    return moved;
}

} // namespace model
