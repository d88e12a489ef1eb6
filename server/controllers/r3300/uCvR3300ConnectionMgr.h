#pragma once

#include "KroShare/uItemClass.h"
#include "KroShare/uKroExceptions.h"
#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/settings/uServerNamespace.h"
#include "server/settings/uServerServices.h"

#include <chrono>
#include <memory>

namespace model {
class TConnectionInfo;
} // namespace model

namespace kroshare {
class TKrCriticalSection;
class TKrTimer;
} // namespace kroshare

namespace server {

class TModBConnectionMgrThread;
struct TServerParameters;

// Refusals of the pool.
KRO_DECLARE_EXCEPTION(ECvR3300ConnectionMgr, Exception);
// No connection came out and no other error says why.
KRO_DECLARE_EXCEPTION(ECvModBConnectionUnavailable, Exception);

// One pooled connection: the connection made from one settings record, which
// every controller on that record shares. Built in memory, never stored.
#define TCvR3300ConnMgrItem_FIELDS(F) \
    F(Boolean, DeleteOnRelease)       \
    F(Boolean, Enabled)               \
    F(Integer, ConnectionInfoID)      \
    F(DateTime, IdleOpenTime)         \
    F(Boolean, KeepOpen)

class TCvR3300ConnMgrItem : public TItem {
    KRO_ITEM(TCvR3300ConnMgrItem, TItem, TCvR3300ConnMgrItem_FIELDS)

    // The item's reference to its connection; borrowers and a running
    // connect thread hold others, so the connection lives until the last
    // of them lets go.
    const std::shared_ptr<TCvModBConnection> &Connection() const { return FConnection; }
    void SetConnection(std::shared_ptr<TCvModBConnection> connection) { FConnection = std::move(connection); }

private:
    std::shared_ptr<TCvModBConnection> FConnection;
};
KRO_ITEM_RULES(TCvR3300ConnMgrItem, TCvR3300ConnMgrItem_FIELDS)

// The display name is the settings key as text.
struct TCvR3300ConnMgrItem_Rules : TCvR3300ConnMgrItem_RulesBase {
    static std::string GetDisplayName(const TCvR3300ConnMgrItem &item)
    {
        return std::to_string(item.GetConnectionInfoID());
    }
};

class TCvR3300ConnMgrItems : public TItems {
    KRO_ITEMS(TCvR3300ConnMgrItems, TCvR3300ConnMgrItem)
};

// What the pool takes of the server's settings, given when it is made.
struct TCvR3300ConnectionMgrSettings {
    // Runs the connect manager, which alone opens pooled connections.
    bool ThreadedConnect = true;
    // Debug lines of the connect threads, of the connect manager per item
    // and of its every pass.
    bool LogConnect = false;
    bool LogConnectMgr = false;
    bool LogConnectMgrTick = false;
    // Given to every connection the pool makes.
    TModBLinkSettings Link;
    // The connect manager's first pass comes after ConnectStartDelay, the
    // next ones ConnectPassInterval apart; the statistics timer ticks every
    // StatisticsInterval. Tests shorten them.
    std::chrono::milliseconds ConnectStartDelay{2000};
    std::chrono::milliseconds ConnectPassInterval{500};
    std::chrono::milliseconds StatisticsInterval{5000};
};

// The pool's settings as the server's parameters give them; the link's
// socket logging switch stays the parameters' own, so the parameters must
// outlive the pool's connections.
TCvR3300ConnectionMgrSettings ConnectionMgrSettingsFromServerParameters(const TServerParameters &parameters);

// The server's pool of R3300 connections: one connection per settings
// record, shared by the controllers on it, made when first needed, opened
// and reopened in the background by the connect manager, handed out with a
// holder count, and freed once unheld after its record is disabled or
// deleted or (ReclaimConnections) after 10 s idle. A timer passes the
// connections' traffic counters to the communication statistics every sixth
// tick.
//
// Thread-safe: every operation holds the controller registry's lock
// "R3300MgrCS" (re-entrant), and none holds it over anything that waits for
// a controller: connections open on connect threads of their own, and a
// close (which waits for an exchange or an open in progress) runs after the
// lock is released. Connections handed out stay valid while held, whatever
// the pool does meanwhile.
class TCvR3300ConnectionMgr {
public:
    // Makes an item for every R3300 in the controller registry (loading it
    // when needed; a database error reaches the caller) and starts the
    // statistics timer and, with ThreadedConnect, the connect manager. The
    // services (the registry and the statistics among them) must outlive
    // the pool.
    TCvR3300ConnectionMgr(const TServerServices &services, TCvR3300ConnectionMgrSettings settings);
    // Stops the connect manager (waiting for its connect threads) and the
    // timer, then frees every item. Nothing may be borrowed any more, and the
    // caller must not hold the registry's lock, which the manager's pass
    // takes.
    ~TCvR3300ConnectionMgr();
    TCvR3300ConnectionMgr(const TCvR3300ConnectionMgr &) = delete;
    TCvR3300ConnectionMgr &operator=(const TCvR3300ConnectionMgr &) = delete;

    // The controller's connection (or that of the given settings record)
    // with one more holder; give it back with Release, or borrow through
    // TCvR3300ConnectionLease. A refusal (shut down, no settings, disabled)
    // raises ECvR3300ConnectionMgr; every refusal is logged for the
    // controller and counted as one time-out in its statistics.
    std::shared_ptr<TCvModBConnection> GetConnection(int r3300Id, int connectionInfoId = 0);
    // One holder less; the item counts as idle from now. Raises when the
    // connection's item is gone.
    void Release(TCvModBConnection &connection);

    // Whether the controller's connection is open; a refusal as in
    // GetConnection.
    bool SiteIsConnected(int r3300Id);
    // Whether the controller's pooled connection is known to be down: its
    // item is enabled, an open of it has ended and it is not open, and the
    // connect manager reopens it (ThreadedConnect). False
    // without an item; never creates one, never logs.
    bool ConnectionDown(int r3300Id);
    // Whether the controller's pooled connection is enabled; false without
    // settings.
    bool ConnectionEnabled(int r3300Id);
    // Follows an enable or disable of the settings record. A disabled item is
    // closed (the caller waits for an open or exchange in progress) and
    // freed once unheld; enabling it again does not keep it.
    void UpdateConnection(int connectionInfoId, bool enabled);
    // Frees the item of the settings record once unheld.
    void DeleteConnection(int connectionInfoId);
    // Whether the record differs from the registry's copy in what the
    // connection is made from.
    static bool ConnectionChanged(const TServerServices &services, const TConnectionInfo &info);
    // Frees the unheld items that are marked, or idle for more than 10 s and
    // not kept open.
    void ReclaimConnections();
    // From now on nothing is handed out; every connection is closed.
    void Shutdown();

    // Whether a connect attempt for the controller is running.
    bool Connecting(int r3300Id) const;

    // One tick of the statistics timer; public so that a test can tick.
    void TimerCallback();

private:
    friend class TModBConnectionMgrThread;

    // Under FCS.
    TCvR3300ConnMgrItem *CreateConnItem(int r3300Id, int connectionInfoId);
    TCvR3300ConnMgrItem *GetConnItem(int r3300Id);
    TCvR3300ConnMgrItem *GetConnItemByInfoID(int connectionInfoId) const;
    TCvR3300ConnMgrItem *FindOrCreateConnItem(int r3300Id);
    // Takes the item out of the list; its connection is the caller's to
    // let go of once FCS is released.
    std::shared_ptr<TCvModBConnection> FreeConnItem(TCvR3300ConnMgrItem &item);

    // Logged for the controller and counted as a time-out.
    void LogRefusal(int r3300Id, const std::exception &e) const;

    // Constant after construction.
    const TServerServices &FServices;
    const TCvR3300ConnectionMgrSettings FSettings;
    // The registry's lock; it lives as long as the program.
    TKrCriticalSection &FCS;

    // Guarded by FCS.
    TCvR3300ConnMgrItems FConnItems;
    int FTimerCount = 0;
    bool FShutdown = false;

    // Made last and stopped first: their threads use everything above.
    std::unique_ptr<TKrTimer> FTimer;
    std::unique_ptr<TModBConnectionMgrThread> FThread;
};

// A borrowed connection, given back to the pool when the lease goes, on
// every path.
class TCvR3300ConnectionLease {
public:
    // Raises what GetConnection raises. `pool` must outlive the lease.
    TCvR3300ConnectionLease(TCvR3300ConnectionMgr &pool, int r3300Id, int connectionInfoId = 0)
        : FPool(pool), FConnection(pool.GetConnection(r3300Id, connectionInfoId))
    {
    }
    // A failure to give back is logged.
    ~TCvR3300ConnectionLease();
    TCvR3300ConnectionLease(const TCvR3300ConnectionLease &) = delete;
    TCvR3300ConnectionLease &operator=(const TCvR3300ConnectionLease &) = delete;

    TCvModBConnection &operator*() const { return *FConnection; }
    TCvModBConnection *operator->() const { return FConnection.get(); }
    const std::shared_ptr<TCvModBConnection> &Connection() const { return FConnection; }

private:
    TCvR3300ConnectionMgr &FPool;
    const std::shared_ptr<TCvModBConnection> FConnection;
};

} // namespace server
