#pragma once

#include "model/events/uR3302EventDetail.h"
#include "server/settings/uServerNamespace.h"

namespace server {

// The last reported alarms of the R3302 controllers one alarm thread
// serves, as copies of their details in the order they were added. A
// detail's key is the key of the event it became.
//
// Not thread-safe: the owning thread guards it with its own lock.
class TCvAlarmMgrR3302ThreadCache {
public:
    // The identity of an alarm: controller, definition, scope item and the
    // exact start time; keys and values take no part.
    static bool CompareDetails(const TR3302EventDetail &a, const TR3302EventDetail &b);
    static bool DetailInList(const TR3302EventDetail &detail, const TR3302EventDetails &list);
    // Deletes the last item identical to the detail, when there is one.
    static void RemoveFromList(const TR3302EventDetail &detail, TR3302EventDetails &list);
    static void AddToList(const TR3302EventDetail &detail, TR3302EventDetails &list);

    // Moves the controller's details into `output`, last cached first.
    void RemoveMonitorFromList(int r3302Id, TR3302EventDetails &output);
    void GetCacheCopy(TR3302EventDetails &list) const;
    void InjectDetail(const TR3302EventDetail &detail);
    // Deletes the detail cached under the event key, when there is one.
    void RemoveByKey(int eventId);
    // Copies of the controller's details, in cache order.
    void GetMonitorCopy(int r3302Id, TR3302EventDetails &list) const;

    // Compares a report of the controller with the cache: `added` gets each
    // reported detail identical to no cached one (of any controller), in
    // report order; `removed` each cached detail of the controller the
    // report lacks, in cache order, and those leave the cache. New details
    // are not cached here.
    void CheckCache(int r3302Id, const TR3302EventDetails &reported, TR3302EventDetails &removed,
                    TR3302EventDetails &added);

    int Count() const { return FList.Count(); }

private:
    TR3302EventDetails FList;
};

} // namespace server
