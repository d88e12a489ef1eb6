#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uIntegerList.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace model {
class TConnectionInfo;
class TConnectionInfoes;
class TCvR3300;
class TCvR3300s;
} // namespace model

namespace kroshare {
class TItemIndex;
class TItems;
class TKrCriticalSection;
} // namespace kroshare

namespace server {

// The server's in-memory registry of every monitored controller (both
// models) and every connection settings record, so that threads ask it
// rather than the database. It is loaded once and kept current from the
// engine's change messages: a change is noted when announced and applied,
// reloading only the changed records, by the next reader that brings the
// registry up to date (marked (L) below).
//
// Thread-safe: every operation holds the registry's lock (see Lock()), which
// is re-entrant for its holder and shared with the connection pool; the
// change messages are noted under a small lock of their own, so the bus
// never waits for a registry reader. IsCommsEnabled and GetMonitorType read
// the shutdown flag without any lock.
class TCvR3300Mgr {
public:
    // The lock "R3300MgrCS" of the registry and the connection pool, made
    // with useGlobal; it lives for the whole program, across registries.
    static TKrCriticalSection &Lock();

    TCvR3300Mgr();
    ~TCvR3300Mgr();
    TCvR3300Mgr(const TCvR3300Mgr &) = delete;
    TCvR3300Mgr &operator=(const TCvR3300Mgr &) = delete;

    // Reads every controller and settings record that is not deleted. The
    // new lists replace the old ones only when both reads succeed; a
    // database error reaches the caller and the registry keeps what it had.
    void Load();

    // (L) The live controller list with the lock held; UnlockList releases
    // it. Callers copy what they need in between and keep no reference
    // afterwards. Prefer TCvR3300List.
    TCvR3300s &LockList();
    void UnlockList();

    // (L) Copies the controller into the caller's record; false when unknown.
    bool FindByR3300ID(int r3300Id, TCvR3300 &record);
    // (L) The same for the controller with that site name (the index compares
    // without regard to case).
    bool FindBySitename(const std::string &siteName, TCvR3300 &record);
    // The key of the first controller that uses the settings record, 0 when
    // none. Answers from the lists as they are, pending changes unapplied.
    int FindbyConnID(int connectionInfoId);
    // The site name, empty for an unknown controller; pending changes
    // unapplied, like FindbyConnID.
    std::string GetSiteName(int r3300Id);
    // (L) Replaces the caller's list with copies of every settings record.
    void GetConnectionInfos(TConnectionInfoes &list);
    // (L) A copy of the settings record, of the record's own class, owned by
    // the caller; nullptr for an unknown key.
    std::unique_ptr<TConnectionInfo> FindConnectionInfo(int connectionInfoId);
    // (L) The same, made in `owner`; nullptr for an unknown key.
    TConnectionInfo *FindConnectionInfo(int connectionInfoId, TItems &owner);
    // (L) The model of the controller's settings record (1 R3300, 2 R3302);
    // -1 when the controller, its settings key or record is missing, and at
    // once while shutting down.
    int GetMonitorType(int r3300Id);
    // (L) Whether the controller's settings record is enabled; false when
    // anything is missing, and at once while shutting down.
    bool IsCommsEnabled(int r3300Id);
    // (L) The controller's ConfigUpdating flag; false when unknown.
    bool IsConfigUpdating(int r3300Id);
    // (L) Whether the controller is in the registry; false (logged) when the
    // registry cannot be brought up to date.
    bool R3300Exists(int r3300Id);

    // From now on communication counts as disabled for every controller.
    void Shutdown() { FShutdown.store(true); }
    bool ShuttingDown() const { return FShutdown.load(); }

    // Completed full loads.
    int LoadCount();

private:
    // Under the lock: Load when nothing was loaded yet, then apply the
    // changes noted since the last synchronisation.
    void CheckLoaded();
    void Sync();
    void R3300MsgHandlerCallback(const std::string &name, const std::string &data);
    // Under the lock.
    TCvR3300 *FindR3300(int r3300Id) const;
    TConnectionInfo *FindConnection(int connectionInfoId) const;
    // The controller's settings record; nullptr when either is missing.
    TConnectionInfo *ConnectionOf(int r3300Id);
    void SetR3300s(std::unique_ptr<TCvR3300s> list);

    // Constant after construction.
    TKrCriticalSection &FCS;

    // Guarded by FNotesLock: the keys announced since the last
    // synchronisation, oldest first, and their number.
    std::mutex FNotesLock;
    TIntegerList FDeleted;
    TIntegerList FUpdated;
    TIntegerList FConnectionInfoUpdated;
    TIntegerList FConnectionInfoDeleted;
    int FSync = 0;

    // Guarded by FCS.
    std::unique_ptr<TCvR3300s> FR3300s;
    std::unique_ptr<TConnectionInfoes> FConnectionInfos;
    int FLoadCount = 0;
    // The "SITENAME" index of FR3300s; owned by that list.
    TItemIndex *FSiteNameIndex = nullptr;

    std::atomic<bool> FShutdown{false};

    // Last: it calls into the fields above until it goes.
    TCVLocalMessage FR3300MsgHandler{"TCvR3300Mgr"};
};

// Holds the registry's controller list for one scope (LockList ...
// UnlockList), on the thread that made it.
class TCvR3300List {
public:
    // `registry` must outlive the holder. Raises, holding nothing, when the
    // registry cannot be brought up to date.
    explicit TCvR3300List(TCvR3300Mgr &registry) : FRegistry(registry), FList(registry.LockList()) {}
    ~TCvR3300List() { FRegistry.UnlockList(); }
    TCvR3300List(const TCvR3300List &) = delete;
    TCvR3300List &operator=(const TCvR3300List &) = delete;

    TCvR3300s &operator*() const { return FList; }
    TCvR3300s *operator->() const { return &FList; }

private:
    TCvR3300Mgr &FRegistry;
    TCvR3300s &FList;
};

} // namespace server
