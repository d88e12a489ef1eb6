#pragma once

#include "KroShare/uKrCriticalSection.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace model {
class TCvEventTypes;
class TCvUser;
class TCvUsers;
} // namespace model

namespace server {

// The master copies of all users and all event types, from which every
// engine refreshes its private copies. After its first load a list is never
// read from the database again: each change made through an engine reaches
// it through UpdateUser or UpdateEventType once that change has committed.
//
// Every list changes under a generation number, so an engine tells by its
// copy's number whether the copy is current; two changes are two numbers
// however close together they fall. 0 is "never loaded".
//
// Thread-safe: everything runs under the lock "Globaldata", and engines read
// only their own copies outside it.
class TGlobalDataCache {
public:
    using TLoadUsers = std::function<void(TCvUsers &)>;
    using TLoadEventTypes = std::function<void(TCvEventTypes &)>;

    TGlobalDataCache();
    ~TGlobalDataCache();
    TGlobalDataCache(const TGlobalDataCache &) = delete;
    TGlobalDataCache &operator=(const TGlobalDataCache &) = delete;

    // Makes `copy` current: fills the cache by `load` (under the lock) when
    // it was never loaded, then copies it unless `copyGeneration` is already
    // the cache's. A failed load leaves the cache unloaded.
    void CheckUsers(TCvUsers &copy, std::uint64_t &copyGeneration, const TLoadUsers &load);
    void CheckEventTypes(TCvEventTypes &copy, std::uint64_t &copyGeneration, const TLoadEventTypes &load);

    // Overwrites or adds the user by UserID, or removes it when deleted.
    // Before the first load the cache is left alone: that load reads the
    // database, which already holds the change.
    void UpdateUser(const TCvUser &user, bool deleted);
    // Sets Notify of a cached event type (the cache holds it as stored); an
    // unknown key changes nothing. Before the first load: as UpdateUser.
    void UpdateEventType(int eventTypeId, bool notify);
    // Forgets both lists, so that the next checks load them again (a start
    // of the server on a database, which may not be the one read before).
    // Every engine's copy is refreshed then.
    void Unload();

private:
    TKrCriticalSection FCS{"Globaldata"};
    // Guarded by FCS.
    std::unique_ptr<TCvUsers> FUsers;
    std::uint64_t FUserLastModified = 0;
    std::unique_ptr<TCvEventTypes> FEventTypes;
    std::uint64_t FETLastModified = 0;
    std::uint64_t FGeneration = 0;
};

// The process's cache, which engines use unless given another.
TGlobalDataCache &GlobalDataCache();

} // namespace server
