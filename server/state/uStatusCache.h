#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroDateTime.h"
#include "model/sites/uSiteStatus.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <string>

namespace kroshare {
class TItemIndex;
} // namespace kroshare

namespace server {

// The dashboard's short status texts, kept in memory only: one entry per
// controller, status type (1 controller, 2 string, 3 controller alarm,
// 4 maintenance) and string number (0 for the controller-level types).
// An entry is found by those three values; its primary key is the packed
// BuildKey, which two entries may share.
//
// Thread-safe: every operation on the entries holds the process-wide named
// lock "StatusCache" (re-entrant) for its whole run; LastUpdate is read
// without it. The cache also listens on the local bus: a deleted controller
// loses its entries, and both that message and a configuration change move
// LastUpdate, so that clients fetch afresh.
class TStatusCache {
public:
    TStatusCache();
    ~TStatusCache();
    TStatusCache(const TStatusCache &) = delete;
    TStatusCache &operator=(const TStatusCache &) = delete;

    // Each value taken as an unsigned 16-bit number: controller × 65536 +
    // type × 256 + string, read as a signed 32-bit key.
    static int BuildKey(int r3300Id, int stringNumber, int statusType);

    // Sets the entry's text and stamps it and the cache now, making the
    // entry when it is missing.
    void UpdateStatusItem(int r3300Id, int stringNumber, int statusType, const std::string &status);
    // Adds the entry stamped now and stamps the cache; an entry already there
    // for the three values takes the text instead, so none is doubled.
    void NewStatusItem(int r3300Id, int stringNumber, const std::string &status, int statusType);
    bool StatusItemExists(int r3300Id, int stringNumber, int statusType);
    // Copies the entry into item; false, leaving item alone, when there is
    // no such entry or no item.
    bool GetItem(int r3300Id, int stringNumber, int statusType, TSiteStatus *item);
    // Appends to items a copy of every entry stamped at or after since, in
    // one update bracket of the list.
    void GetItems(TSiteStatuses &items, TDateTime since);

    // The time of the last change of an entry or of the last message that
    // asks clients to fetch afresh; 0 before the first.
    TDateTime LastUpdate() const { return FLastUpdate.load(); }
    int Count();

private:
    // Under the lock.
    TSiteStatus *Find(int r3300Id, int stringNumber, int statusType);
    void Store(int r3300Id, int stringNumber, int statusType, const std::string &status, TDateTime now);
    void OnMessage(const std::string &name, const std::string &data);

    // Guarded by the "StatusCache" lock.
    TSiteStatuses FSiteStatuses;
    // Finds an entry by controller, type and string; part of FSiteStatuses.
    TItemIndex *FEntries;
    // Written under the lock and by the bus callback; read without the lock.
    std::atomic<TDateTime> FLastUpdate{TDateTime()};
    // Last: it calls into the fields above until it goes.
    TCVLocalMessage FLocalMessageHandler{"StatusCache"};
};

} // namespace server
