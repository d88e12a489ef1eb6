#pragma once

#include "model/events/uCvEvent.h"
#include "model/events/uMonitorAlarmDetail.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace server {

// The R3300 alarm thread's record of every alarm it holds as active: a copy
// of each alarm's detail under a key of the record's own (also its
// MonitorAlarmDetailID), and beside it the stored event the thread raised
// for the alarm while that event is active.
//
// Not thread-safe: it belongs to the R3300 alarm thread alone.
class TCvAlarmMgrMonitorThreadCache {
public:
    // What UpdateDetail found for a reported detail.
    struct TUpdate {
        bool Changed = false; // cached, but not identical: Old is the cached one
        bool New = false;     // not cached before: Added is the copy now cached
        std::unique_ptr<TMonitorAlarmDetail> Old;
        std::unique_ptr<TMonitorAlarmDetail> Added;
    };

    TCvAlarmMgrMonitorThreadCache() = default;
    TCvAlarmMgrMonitorThreadCache(const TCvAlarmMgrMonitorThreadCache &) = delete;
    TCvAlarmMgrMonitorThreadCache &operator=(const TCvAlarmMgrMonitorThreadCache &) = delete;

    // The same alarm in the same condition: both present and equal in index,
    // category, controller, string, location, time, monoblocks, limits and
    // status.
    static bool CompareDetails(const TMonitorAlarmDetail *a, const TMonitorAlarmDetail *b);

    // The next key, from 1.
    std::int64_t GeneratePrimaryKey() { return ++FKeyCount; }

    // The first cached detail of the controller's alarm index; nullptr when
    // none is cached.
    const TMonitorAlarmDetail *GetDetail(int r3300Id, int alarmIndex) const;
    // Compares the reported detail with the cached one of its controller and
    // index; a detail not cached yet is added under a new key. A changed one
    // stays cached as it was. Logs what it found at debug level.
    TUpdate UpdateDetail(const TMonitorAlarmDetail &reported);
    // Drops the first cached detail of the controller's alarm index with its
    // event; false when none is cached.
    bool RemoveDetail(int r3300Id, int alarmIndex);
    // Moves every cached detail of the controller into `removed`, the last
    // cached first, and drops their events.
    void RemoveDetailsForMonitor(int r3300Id, TMonitorAlarmDetails &removed);
    // The controller's cached details in cache order; valid until the cache
    // changes.
    std::vector<const TMonitorAlarmDetail *> DetailsOf(int r3300Id) const;
    int Count() const { return FDetails.Count(); }

    // The active event stored for a cached detail's alarm (a copy is kept);
    // nothing when the detail is no longer cached.
    void SetEvent(int r3300Id, int alarmIndex, const TCvEvent &event);
    // The alarm's event is no longer active (cleared to pending): the
    // detail stays cached without it. False when no cached alarm holds it.
    bool ForgetEvent(int eventId);
    bool ForgetEvent(int r3300Id, int alarmIndex);
    // The active event of a cached detail, nullptr when none is held.
    const TCvEvent *EventOf(const TMonitorAlarmDetail &detail) const;

    // The controllers whose held events changed since the last call.
    std::set<int> TakeChangedMonitors() { return std::exchange(FChangedMonitors, {}); }

private:
    int IndexOf(int r3300Id, int alarmIndex) const;
    void Drop(int position);

    TMonitorAlarmDetails FDetails;
    std::int64_t FKeyCount = 0;
    // By detail key.
    std::map<int, std::unique_ptr<TCvEvent>> FEvents;
    std::set<int> FChangedMonitors;
};

} // namespace server
