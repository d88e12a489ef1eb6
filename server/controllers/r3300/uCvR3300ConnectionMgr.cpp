/*
 * Keeps a pool of Modbus connections, one item per connection info ID, and lends them to callers
 * by reference count. GetConnection finds or creates the item and counts the borrower, and Release
 * counts it out again and starts the idle time. With threaded connect, a manager thread walks the
 * same items, opens inactive connections on threads of their own and frees marked items without
 * holders; ReclaimConnections also frees idle ones. The items are guarded by FCS, and connections
 * are closed or dropped after it is released, because a close can wait for an exchange in
 * progress. A timer hands the connections' counters to the communication statistics.
 */
#include "server/controllers/r3300/uCvR3300ConnectionMgr.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKrCriticalSection.h"
#include "KroShare/uKrTimer.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroThread.h"
#include "model/sites/uConnectionInfoComPort.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "platform/uCallStack.h"
#include "platform/uDebugger.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/state/uCommStatMgr.h"
#include "server/settings/uModBLinkParameters.h"
#include "server/settings/uServerParameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

namespace server {

KRO_ITEM_IMPLEMENTATION(TCvR3300ConnMgrItem, TCvR3300ConnMgrItem_Rules, "R3300ConnMgrItem", "ConnectionInfoID", 1,
                        TCvR3300ConnMgrItem_FIELDS)

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using TConnections = std::vector<std::shared_ptr<TCvModBConnection>>;

constexpr int R3302MonitorType = 2;
// A connection is opened again only when its last open lies further back.
constexpr long long ReopenGapMs = 5000;
// An unheld item given back longer ago is reclaimed unless it keeps open.
constexpr long long IdleLimitMs = 10000;
// The statistics reach the communication statistics on every sixth tick.
constexpr int TicksPerStatisticsPass = 6;

constexpr const char *ConnectMgrPrefix = "[ConnectMgr][TModBConnectionMgrThread.Execute]";

long long MillisecondsBetween(TDateTime later, TDateTime earlier)
{
    // A TDateTime counts in days, so the difference is scaled to milliseconds; half a day gives
    // 43200000. Rounding keeps a floating-point error from costing a millisecond.
    return std::llround((later - earlier) * MSecsPerDay);
}

long long MillisecondsSince(steady_clock::time_point start)
{
    return std::chrono::duration_cast<milliseconds>(steady_clock::now() - start).count();
}

// "hh:mm:ss.zzz"
std::string Duration(steady_clock::time_point start)
{
    // For example, 3725004 ms is printed as 01:02:05.004. Hours are not wrapped at 24.
    const long long ms = MillisecondsSince(start);
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return text;
}

// The site name in double quotes, as the pool's refusals name a controller.
std::string QuotedSiteName(const TServerServices &services, int r3300Id)
{
    return "\"" + services.Controllers().GetSiteName(r3300Id) + "\"";
}

// The controller's settings key in the registry, 0 when unknown. Read from
// the live list rather than from a copy of the whole record: every borrow
// asks.
int GetConnectionInfoID(const TServerServices &services, int r3300Id)
{
    const TCvR3300List r3300s(services.Controllers());
    const TCvR3300 *r3300 = r3300s->GetItemByPrimaryKey(r3300Id);
    return r3300 ? r3300->GetConnectionInfoID() : 0;
}

void DebuggerLine(int r3300Id, steady_clock::time_point start, const char *what)
{
    if (platform::DebuggerAttached())
        platform::DebuggerOutput("R3300:" + std::to_string(r3300Id) + " " + std::to_string(MillisecondsSince(start)) +
                                 " " + what);
}

} // namespace

// One attempt to open a pooled connection, on a thread of its own. From its
// creation until it has finished it holds a reference to the connection and
// counts as one of its holders, so the item is not freed while it opens.
//
// Threads: made, asked and destroyed by the connect manager's thread; the
// destructor waits for the attempt to end.
class TModBConnectionThread {
public:
    // `manager` must outlive the attempt.
    TModBConnectionThread(TModBConnectionMgrThread &manager, std::shared_ptr<TCvModBConnection> connection);
    TModBConnectionThread(const TModBConnectionThread &) = delete;
    TModBConnectionThread &operator=(const TModBConnectionThread &) = delete;

    bool Finished() const { return FFinished.load(); }

private:
    void Execute(TKroThread &thread);
    void LogConnect(const std::string &text) const;

    // Constant after construction.
    TModBConnectionMgrThread &FManager;
    const std::shared_ptr<TCvModBConnection> FConnection;
    const int FR3300ID;

    // Set by the attempt's own thread and polled by the manager's, hence atomic.
    std::atomic<bool> FFinished{false};
    // Last: its thread uses everything above.
    TKroThread FThread;
};

// The connect manager: after a start delay, one pass after another starts a
// connect thread for each enabled item whose connection is not active, was
// last opened more than 5 s ago and is not being opened already, and frees
// the marked items that nobody holds. Stopping waits for the connect
// threads.
//
// Threads: its own thread makes its passes and owns the connect threads;
// Connecting and Connected may come from any thread.
class TModBConnectionMgrThread {
public:
    // `pool` owns the manager and outlives it.
    explicit TModBConnectionMgrThread(TCvR3300ConnectionMgr &pool);
    TModBConnectionMgrThread(const TModBConnectionMgrThread &) = delete;
    TModBConnectionMgrThread &operator=(const TModBConnectionMgrThread &) = delete;

    bool Connecting(int r3300Id) const;
    // The controller's connect attempt has ended.
    void Connected(int r3300Id);

    const TCvR3300ConnectionMgrSettings &Settings() const { return FPool.FSettings; }

private:
    void Execute(TKroThread &thread);
    // Under FCS.
    void Pass(TKroThread &thread, TConnections &freed);
    // Adds the controller to the connecting list; false when it was there.
    bool Claim(int r3300Id);
    void LogItem(const TCvR3300ConnMgrItem &item, bool active, const std::string &text) const;

    // Constant after construction.
    TCvR3300ConnectionMgr &FPool;

    // Separate from FCS, so that Connecting and an attempt that ends need not wait for a pass.
    // Pass takes it while it holds FCS; nothing here takes FCS while holding this one.
    mutable std::mutex FConnectingLock;
    std::set<int> FConnecting; // guarded by FConnectingLock

    // The manager thread's own.
    std::vector<std::unique_ptr<TModBConnectionThread>> FConnectThreads;

    // Last: its thread uses everything above.
    TKroThread FThread;
};

// ---- the connect thread ----

TModBConnectionThread::TModBConnectionThread(TModBConnectionMgrThread &manager,
                                             std::shared_ptr<TCvModBConnection> connection)
    : FManager(manager), FConnection(std::move(connection)), FR3300ID(FConnection->R3300ID()),
      FThread(std::to_string(FR3300ID) + " ModBConnection Thread ", [this](TKroThread &thread) { Execute(thread); })
{
    // Counted before the thread starts, so there is no moment in which the item looks unheld while
    // its attempt is on the way. Execute gives the reference back at its end; if the thread cannot
    // start, Execute never runs and the handler below does it instead.
    FConnection->IncRefCount();
    try {
        FThread.Start();
    } catch (...) {
        FConnection->DecRefCount();
        throw;
    }
}

void TModBConnectionThread::LogConnect(const std::string &text) const
{
    if (FManager.Settings().LogConnect)
        KroLog("[Connect][TModBConnectionThread][Monitor:" + std::to_string(FR3300ID) + "][ConnectionInfoId:" +
                   std::to_string(FConnection->ConnectionInfoID()) + "]" + text,
               kltDebug);
}

void TModBConnectionThread::Execute(TKroThread &thread)
{
    const auto start = steady_clock::now();
    FConnection->Acquire("Connect");
    try {
        // The connection may have been opened since the manager looked at it; it is then left as
        // it is.
        if (FConnection->GetConnected()) {
            LogConnect("-/!\\Connection is already connected");
        } else {
            FConnection->Open();
            FConnection->SetActive(true);
            DebuggerLine(FR3300ID, start, "MODBUS CONNECTED");
        }
    } catch (const std::exception &e) {
        LogConnect("-Exception:" + ExceptionClassName(e) + "-" + e.what());
        DebuggerLine(FR3300ID, start, "MODBUS NOT CONNECTED");
        try {
            // A failed open may leave the connection half open, so it is closed. An error of the
            // close is only logged, because the steps after this block must run in any case:
            // without them the reference and the connecting mark would stay for good.
            FConnection->Close();
        } catch (const std::exception &closeError) {
            KroLogExcept(closeError, "TModBConnectionThread");
        }
    }
    FConnection->Release();
    FConnection->DecRefCount();
    // From here on a later pass may claim the controller again. The reference has been given back
    // by then, so the new attempt does its own counting.
    FManager.Connected(FR3300ID);
    thread.Sleep(milliseconds(10));
    // Last, because the manager destroys an attempt as soon as it sees the flag; the destructor
    // then has only the end of this function to wait for.
    FFinished = true;
}

// ---- the connect manager ----

TModBConnectionMgrThread::TModBConnectionMgrThread(TCvR3300ConnectionMgr &pool)
    : FPool(pool), FThread("TModBConnectionMgrThread", [this](TKroThread &thread) { Execute(thread); })
{
    FThread.Start();
}

bool TModBConnectionMgrThread::Connecting(int r3300Id) const
{
    std::lock_guard guard(FConnectingLock);
    return FConnecting.contains(r3300Id);
}

void TModBConnectionMgrThread::Connected(int r3300Id)
{
    std::lock_guard guard(FConnectingLock);
    FConnecting.erase(r3300Id);
}

bool TModBConnectionMgrThread::Claim(int r3300Id)
{
    std::lock_guard guard(FConnectingLock);
    // Test and mark are one step under the lock, so of two claims for the same controller just one
    // gets true.
    return FConnecting.insert(r3300Id).second;
}

void TModBConnectionMgrThread::LogItem(const TCvR3300ConnMgrItem &item, bool active, const std::string &text) const
{
    KroLog(std::string(ConnectMgrPrefix) + "[Monitor:" + std::to_string(item.Connection()->R3300ID()) + "]" +
               "[ConnectionInfoId:" + std::to_string(item.GetConnectionInfoID()) + "]" +
               (item.GetEnabled() ? "[ENABLED]" : "[NOT-ENABLED]") + (active ? "[ACTIVE]" : "[NOT-ACTIVE]") + text,
           kltDebug);
}

void TModBConnectionMgrThread::Execute(TKroThread &thread)
{
    const TCvR3300ConnectionMgrSettings &settings = FPool.FSettings;
    // A false result of Sleep ends the work, here before the first pass and below after any later
    // one.
    if (thread.Sleep(settings.ConnectStartDelay)) {
        do {
            // The attempts that ended go first, outside FCS: a connection
            // whose item is gone goes with its attempt.
            std::erase_if(FConnectThreads, [](const auto &attempt) { return attempt->Finished(); });
            // Declared outside the try block that holds the guard, so the connections freed by the
            // pass are destroyed, and thereby closed, after FCS has been released.
            TConnections freed;
            try {
                if (settings.LogConnectMgrTick) {
                    KroLog(std::string(ConnectMgrPrefix) + "Tick", kltDebug);
                    KroLog(std::string(ConnectMgrPrefix) + "Wait for R3300MgrCS...", kltDebug);
                }
                TKrLockGuard guard(FPool.FCS, "TModBConnectionMgrThread.Execute");
                if (settings.LogConnectMgrTick)
                    KroLog(std::string(ConnectMgrPrefix) + "Acquired R3300MgrCS", kltDebug);
                Pass(thread, freed);
            } catch (const std::exception &e) {
                // A pass that fails is logged and given up; the next one starts afresh after the
                // usual interval.
                KroLogExcept(e, "TModBConnectionMgrThread.Execute");
            }
        } while (thread.Sleep(settings.ConnectPassInterval));
    }
    if (settings.LogConnectMgrTick)
        KroLog(std::string(ConnectMgrPrefix) + "Waiting for ThreadCount=0;. ThreadCount=" +
                   std::to_string(std::count_if(FConnectThreads.begin(), FConnectThreads.end(),
                                                [](const auto &attempt) { return !attempt->Finished(); })),
               kltDebug);
    // Destroying the attempts waits for each of them to end. FCS is not held here, and the
    // attempts still need FConnectingLock to report their end, so neither lock may be held around
    // this call.
    FConnectThreads.clear();
}

void TModBConnectionMgrThread::Pass(TKroThread &thread, TConnections &freed)
{
    const TCvR3300ConnectionMgrSettings &settings = FPool.FSettings;
    const TDateTime now = Now();
    TCvR3300ConnMgrItems &items = FPool.FConnItems;
    // Backwards, because FreeConnItem takes the current item out of the list: the items still to
    // be visited keep their indexes. A stop request ends the walk between two items.
    for (int i = items.Count() - 1; i >= 0 && !thread.StopRequested(); --i) {
        TCvR3300ConnMgrItem &item = *items.GetItem(i);
        // A copy, not a reference: the item may be removed further down, and the connection has to
        // outlive it.
        const std::shared_ptr<TCvModBConnection> connection = item.Connection();
        const bool active = connection->Active();
        const long long sinceOpen = MillisecondsBetween(now, connection->LastOpenCall());
        // Claim comes last because it has a side effect: the controller is marked only when all
        // other conditions hold. A gap of 5000 ms is still too short, 5001 ms is enough. A
        // connection that was never opened has a zero LastOpenCall, which lies so far back that it
        // qualifies at once.
        const bool connect =
            item.GetEnabled() && !active && sinceOpen > ReopenGapMs && Claim(connection->R3300ID());
        // Without tick logging, an item is reported only while its enabled flag and its
        // connection's state disagree.
        if (settings.LogConnectMgr && (settings.LogConnectMgrTick || item.GetEnabled() != active)) {
            LogItem(item, active, "Site Toggle Detected");
            LogItem(item, active, "LastOpenCall difference:" + std::to_string(sinceOpen / 1000));
        }
        if (connect) {
            try {
                FConnectThreads.push_back(std::make_unique<TModBConnectionThread>(*this, connection));
            } catch (...) {
                // No attempt exists that could take the mark back. Left in place, it would make
                // every later Claim for this controller fail. The rethrow ends this pass and is
                // logged in Execute.
                Connected(connection->R3300ID());
                throw;
            }
        }
        // Tested after the connect step: an attempt started just now already counts as a holder
        // and keeps its item. Since GetConnection raises the count under FCS as well, nobody can
        // borrow the connection between this test and the removal.
        if (item.GetDeleteOnRelease() && connection->RefCount() < 1) {
            if (settings.LogConnectMgr)
                LogItem(item, active, "Free ConnItem");
            try {
                freed.push_back(FPool.FreeConnItem(item));
            } catch (const std::exception &e) {
                // Logged here rather than passed on, so that one item that cannot be freed does
                // not keep the pass from the others.
                KroLog(std::string("[ConnectMgr]Error occurred freeing a ConnItem in TModBConnectionMgrThread. "
                                   "Exception:") +
                           e.what(),
                       kltException);
            }
        }
    }
}

// ---- the pool ----

TCvR3300ConnectionMgrSettings ConnectionMgrSettingsFromServerParameters(const TServerParameters &parameters)
{
    TCvR3300ConnectionMgrSettings settings;
    settings.ThreadedConnect = parameters.Server.ThreadedConnect;
    // The log switches are read once; changing them in the parameters later does not alter the
    // settings returned here.
    settings.LogConnect = parameters.Log.LogConnect.load();
    settings.LogConnectMgr = parameters.Log.LogConnectMgr.load();
    settings.LogConnectMgrTick = parameters.Log.LogConnectMgrTick.load();
    settings.Link = ModBLinkSettingsFromServerParameters(parameters);
    return settings;
}

// R3302 controllers are reached by their own pool: the walk makes no
// Modbus connections to them.
TCvR3300ConnectionMgr::TCvR3300ConnectionMgr(const TServerServices &services, TCvR3300ConnectionMgrSettings settings)
    : FServices(services), FSettings(std::move(settings)), FCS(TCvR3300Mgr::Lock())
{
    // The items are looked up by connection info ID on each borrow and release, hence the index on
    // the primary key.
    FConnItems.SetKeepPrimaryIndex(true);
    {
        // FCS is the lock that TCvR3300Mgr hands out, not one of the pool's own, so a long hold
        // here also delays others who use that lock.
        TKrLockGuard guard(FCS, "TCvR3300ConnectionMgr.Create");
        TCvR3300Mgr &registry = FServices.Controllers();
        const TCvR3300List r3300s(registry);
        for (const TCvR3300 *r3300 : r3300s->Records())
            if (registry.GetMonitorType(r3300->GetR3300ID()) != R3302MonitorType)
                CreateConnItem(r3300->GetR3300ID(), r3300->GetConnectionInfoID());
    }
    FTimer = std::make_unique<TKrTimer>();
    FTimer->SetInterval(static_cast<int>(FSettings.StatisticsInterval.count()));
    FTimer->SetTimerName("TCvR3300ConnectionMgr");
    FTimer->SetOnTimer([this](TKrTimer &) { TimerCallback(); });
    FTimer->SetEnabled(true);
    // Started last, because its passes use the items and settings of this object from another
    // thread.
    if (FSettings.ThreadedConnect)
        FThread = std::make_unique<TModBConnectionMgrThread>(*this);
}

TCvR3300ConnectionMgr::~TCvR3300ConnectionMgr()
{
    // The thread goes first and before FCS is taken: its destruction waits for a running pass, and
    // that pass may itself be waiting for FCS. The timer's callback takes FCS too, so it is also
    // gone before the lock is needed.
    FThread.reset();
    FTimer.reset();
    const auto acquiring = steady_clock::now();
    // The items are moved out under the lock and destroyed after it, so that slow closes do not
    // hold up other users of FCS.
    std::vector<std::unique_ptr<TItem>> items;
    {
        TKrLockGuard guard(FCS, "TCvR3300ConnectionMgr.Destroy");
        KroLog("[Stopwatch]--FCS.Acquire(45);:" + Duration(acquiring), kltVerbose);
        while (!FConnItems.IsEmpty())
            items.push_back(FConnItems.Extract(FConnItems.GetItem(0)));
    }
    // Each connection closes as it goes.
    const auto freeing = steady_clock::now();
    for (std::unique_ptr<TItem> &item : items) {
        const auto deleting = steady_clock::now();
        item.reset();
        KroLog("[Stopwatch]--FConnItems.Delete(0);:" + Duration(deleting), kltVerbose);
    }
    KroLog("[Stopwatch]--FreeAndNil(FConnItems);:" + Duration(freeing), kltVerbose);
}

TCvR3300ConnMgrItem *TCvR3300ConnectionMgr::GetConnItemByInfoID(int connectionInfoId) const
{
    return FConnItems.GetItemByPrimaryKey(connectionInfoId);
}

TCvR3300ConnMgrItem *TCvR3300ConnectionMgr::GetConnItem(int r3300Id)
{
    // Two steps: the registry gives the controller's connection info ID, and the ID gives the
    // item. A null result means that no item exists yet, or that the controller is unknown.
    return GetConnItemByInfoID(GetConnectionInfoID(FServices, r3300Id));
}

TCvR3300ConnMgrItem *TCvR3300ConnectionMgr::CreateConnItem(int r3300Id, int connectionInfoId)
{
    // An ID of 0 stands for "not given" and is replaced by the one in the registry.
    if (connectionInfoId == 0)
        connectionInfoId = GetConnectionInfoID(FServices, r3300Id);
    // Controllers that share a connection info ID share one item and one connection, which keeps
    // the R3300 ID it was created for.
    if (TCvR3300ConnMgrItem *item = GetConnItemByInfoID(connectionInfoId))
        return item;
    const std::unique_ptr<TConnectionInfo> info = FServices.Controllers().FindConnectionInfo(connectionInfoId);
    if (!info)
        return nullptr;
    // Made before the item is added, so that a failure here leaves no item without a connection in
    // the list.
    std::shared_ptr<TCvModBConnection> connection = TCvModBConnection::NewModBConnection(*info, FSettings.Link);
    connection->SetR3300ID(r3300Id);
    TCvR3300ConnMgrItem *item = FConnItems.Add();
    TItemUpdate bracket(*item, false);
    item->SetConnectionInfoID(connectionInfoId);
    item->SetDeleteOnRelease(false);
    item->SetConnection(std::move(connection));
    item->SetEnabled(info->GetEnabled());
    // Taken over when the item is created; UpdateConnection changes the enabled flag but not this
    // one.
    item->SetKeepOpen(info->GetKeepOpen());
    return item;
}

TCvR3300ConnMgrItem *TCvR3300ConnectionMgr::FindOrCreateConnItem(int r3300Id)
{
    if (TCvR3300ConnMgrItem *item = GetConnItem(r3300Id))
        return item;
    return CreateConnItem(r3300Id, 0);
}

std::shared_ptr<TCvModBConnection> TCvR3300ConnectionMgr::FreeConnItem(TCvR3300ConnMgrItem &item)
{
    // Copied before the removal and handed to the caller, who can thus let the last reference go
    // after leaving FCS. The caller must hold FCS and must not use the item afterwards.
    std::shared_ptr<TCvModBConnection> connection = item.Connection();
    FConnItems.Remove(&item);
    return connection;
}

void TCvR3300ConnectionMgr::LogRefusal(int r3300Id, const std::exception &e) const
{
    Log(r3300Id, std::string("TCvR3300ConnectionMgr error:") + e.what(), ltException);
    try {
        // A refusal counts as one timeout of the site. An error of the statistics is only logged,
        // so that the callers can still rethrow the refusal itself.
        FServices.CommStats().UpdateSiteConnectionTimeout(r3300Id, 1);
    } catch (const std::exception &statisticsError) {
        KroLogExcept(statisticsError, "TCvR3300ConnectionMgr");
    }
}

// Lends out the connection with its reference count raised; the borrower must give it back through
// Release, as TCvR3300ConnectionLease does in its destructor. The item is looked up by the given
// ID, then by the controller's registered ID, and created if neither finds one. Every failure is
// logged, counted as a timeout and rethrown.
std::shared_ptr<TCvModBConnection> TCvR3300ConnectionMgr::GetConnection(int r3300Id, int connectionInfoId)
{
    try {
        std::shared_ptr<TCvModBConnection> disabled;
        {
            TKrLockGuard guard(FCS, "GetConnection");
            // Shutdown sets the flag under the same lock, so a borrow either comes before it and
            // has its connection closed there, or is refused here.
            if (FShutdown)
                throw ECvR3300ConnectionMgr("Shutting down connections for site " +
                                            QuotedSiteName(FServices, r3300Id));
            TCvR3300ConnMgrItem *item = connectionInfoId != 0 ? GetConnItemByInfoID(connectionInfoId) : nullptr;
            if (!item)
                item = GetConnItem(r3300Id);
            if (!item)
                item = CreateConnItem(r3300Id, connectionInfoId);
            if (!item)
                throw ECvR3300ConnectionMgr("Unable to create a connection for system " +
                                            QuotedSiteName(FServices, r3300Id));
            if (item->GetEnabled()) {
                const std::shared_ptr<TCvModBConnection> &connection = item->Connection();
                if (!connection)
                    throw ECvModBConnectionUnavailable(std::to_string(r3300Id) + " is not available");
                // Raised while FCS is still held; otherwise a pass or ReclaimConnections could
                // free the item before the borrower is counted.
                connection->IncRefCount();
                return connection;
            }
            // The item is only marked, since others may still hold the connection. It is removed
            // by a later pass or ReclaimConnections once the count is down to 0.
            item->SetDeleteOnRelease(true);
            disabled = item->Connection();
        }
        // Outside FCS: the close waits for an open or an exchange in
        // progress.
        disabled->Close();
        throw ECvR3300ConnectionMgr("System " + QuotedSiteName(FServices, r3300Id) + " communication is disabled");
    } catch (const std::exception &e) {
        LogRefusal(r3300Id, e);
        throw;
    }
}

void TCvR3300ConnectionMgr::Release(TCvModBConnection &connection)
{
    // Read before the lock: the local time takes a lock of its own.
    const TDateTime now = Now();
    TKrLockGuard guard(FCS, "Release");
    // Given back before the lookup, so that the count is right even when the item is not found and
    // the call raises.
    connection.DecRefCount();
    TCvR3300ConnMgrItem *item = GetConnItemByInfoID(connection.ConnectionInfoID());
    if (!item)
        throw ECvR3300ConnectionMgr("Unable to release a connection for system " +
                                    QuotedSiteName(FServices, connection.R3300ID()) + " ");
    // The idle limit in ReclaimConnections runs from this moment.
    item->SetIdleOpenTime(now);
}

// Creates the item if need be but borrows nothing, so the answer may be out of date as soon as FCS
// is released. Failures are logged and counted as timeouts, as in GetConnection.
bool TCvR3300ConnectionMgr::SiteIsConnected(int r3300Id)
{
    try {
        TKrLockGuard guard(FCS, "SiteIsConnected");
        const TCvR3300ConnMgrItem *item = FindOrCreateConnItem(r3300Id);
        if (!item)
            throw ECvR3300ConnectionMgr("Unable to create a connection for system " +
                                        QuotedSiteName(FServices, r3300Id));
        return item->Connection()->GetConnected();
    } catch (const std::exception &e) {
        LogRefusal(r3300Id, e);
        throw;
    }
}

bool TCvR3300ConnectionMgr::ConnectionDown(int r3300Id)
{
    if (!FSettings.ThreadedConnect)
        return false;
    TKrLockGuard guard(FCS, "ConnectionDown");
    const TCvR3300ConnMgrItem *item = GetConnItem(r3300Id);
    if (!item || !item->GetEnabled())
        return false;
    const std::shared_ptr<TCvModBConnection> &connection = item->Connection();
    // A connection that has never been opened is not reported as down; it takes at least one open
    // call that has left it inactive.
    return connection && !connection->Active() && connection->LastOpenCall().Value != 0;
}

bool TCvR3300ConnectionMgr::ConnectionEnabled(int r3300Id)
{
    try {
        TKrLockGuard guard(FCS, "ConnectionEnabled");
        const TCvR3300ConnMgrItem *item = FindOrCreateConnItem(r3300Id);
        // A controller for which no item can be made counts as not enabled, where SiteIsConnected
        // would raise.
        return item && item->GetEnabled();
    } catch (const std::exception &e) {
        KroLog(std::string("TCvR3300ConnectionMgr.ConnectionEnabled:") + e.what() + " => CALLSTACK :" +
                   platform::CallStackText(),
               kltException);
        throw;
    }
}

void TCvR3300ConnectionMgr::UpdateConnection(int connectionInfoId, bool enabled)
{
    std::shared_ptr<TCvModBConnection> disabled;
    {
        TKrLockGuard guard(FCS, "UpdateConnection");
        TCvR3300ConnMgrItem *item = GetConnItemByInfoID(connectionInfoId);
        // An ID without an item needs no action: CreateConnItem reads the enabled flag from the
        // registry when the item is made.
        if (!item)
            return;
        item->SetEnabled(enabled);
        if (enabled)
            return;
        item->SetDeleteOnRelease(true);
        disabled = item->Connection();
    }
    // Outside FCS, as in GetConnection.
    try {
        disabled->Close();
    } catch (const std::exception &e) {
        // Only logged: the item is already disabled and marked, so the change stands even if the
        // close fails.
        KroLog("Socket close problem ConnectionInfoID=" + std::to_string(connectionInfoId) +
                   ". Exception:" + e.what(),
               kltException);
    }
}

void TCvR3300ConnectionMgr::DeleteConnection(int connectionInfoId)
{
    TKrLockGuard guard(FCS, "DeleteConnection");
    // Marking leaves current borrowers undisturbed; the item goes once nobody holds it. An unknown
    // ID is ignored.
    if (TCvR3300ConnMgrItem *item = GetConnItemByInfoID(connectionInfoId))
        item->SetDeleteOnRelease(true);
}

// Compares the given settings with those in the registry. An ID of 0 counts as changed, an ID the
// registry does not know as unchanged. For sockets the host, port and enabled flag decide, for
// serial lines the port and enabled flag; a difference in the keep-open flag alone gives false.
bool TCvR3300ConnectionMgr::ConnectionChanged(const TServerServices &services, const TConnectionInfo &info)
{
    if (info.GetConnectionInfoID() == 0)
        return true;
    const std::unique_ptr<TConnectionInfo> known =
        services.Controllers().FindConnectionInfo(info.GetConnectionInfoID());
    if (!known)
        return false;
    // This test also makes the static_casts below valid: past it, both records are of the same
    // class.
    if (known->ItemClass() != info.ItemClass())
        return true;
    if (const auto *socket = dynamic_cast<const TConnectionInfoSocket *>(&info)) {
        const auto &knownSocket = static_cast<const TConnectionInfoSocket &>(*known);
        return socket->GetHost() != knownSocket.GetHost() || socket->GetPort() != knownSocket.GetPort() ||
               socket->GetEnabled() != knownSocket.GetEnabled();
    }
    if (const auto *serial = dynamic_cast<const TConnectionInfoComPort *>(&info)) {
        const auto &knownSerial = static_cast<const TConnectionInfoComPort &>(*known);
        return serial->GetPort() != knownSerial.GetPort() || serial->GetEnabled() != knownSerial.GetEnabled();
    }
    return false;
}

void TCvR3300ConnectionMgr::ReclaimConnections()
{
    // Declared before the guard and therefore destroyed after it, so the connections are let go
    // outside FCS.
    TConnections freed;
    TKrLockGuard guard(FCS, "ReclaimConnections");
    const TDateTime now = Now();
    for (int i = FConnItems.Count() - 1; i >= 0; --i) {
        TCvR3300ConnMgrItem &item = *FConnItems.GetItem(i);
        // Borrowers and running connect attempts both count as holders.
        if (item.Connection()->RefCount() > 0)
            continue;
        // A marked item goes even if it is to be kept open. Otherwise, an item given back 10000 ms
        // ago stays and one given back 10001 ms ago goes.
        if (item.GetDeleteOnRelease() ||
            (!item.GetKeepOpen() && MillisecondsBetween(now, item.GetIdleOpenTime()) > IdleLimitMs))
            freed.push_back(FreeConnItem(item));
    }
}

void TCvR3300ConnectionMgr::Shutdown()
{
    TConnections connections;
    {
        TKrLockGuard guard(FCS, "Shutdown");
        FShutdown = true;
        // The references are copied so that the closing can be done without FCS. The items
        // themselves stay in the list.
        for (const TCvR3300ConnMgrItem *item : FConnItems.Records())
            connections.push_back(item->Connection());
    }
    for (const std::shared_ptr<TCvModBConnection> &connection : connections) {
        try {
            connection->Close();
        } catch (const std::exception &e) {
            // A close that fails is logged and the remaining connections are still closed.
            KroLog("[ConnectMgr][TCvR3300ConnectionMgr.Shutdown]Exception shutting down site:" +
                       std::to_string(connection->R3300ID()) + ":" + ExceptionClassName(e) + " " + e.what(),
                   kltDebug);
        }
    }
}

bool TCvR3300ConnectionMgr::Connecting(int r3300Id) const
{
    // Without threaded connect there is no manager, and the answer is false.
    return FThread && FThread->Connecting(r3300Id);
}

void TCvR3300ConnectionMgr::TimerCallback()
{
    {
        TKrLockGuard guard(FCS, "TimerCallback");
        // Ticks one to five end here; the sixth resets the counter and goes on to the statistics.
        if (++FTimerCount < TicksPerStatisticsPass)
            return;
        FTimerCount = 0;
    }
    TCommStatMgr &statistics = FServices.CommStats();
    struct TCounts {
        int R3300ID;
        TDateTime LastSuccess;
        int Errors;
        int TimeOuts;
        int Reads;
    };
    std::vector<TCounts> counts;
    {
        TKrLockGuard guard(FCS, "TimerCallback");
        for (const TCvR3300ConnMgrItem *item : FConnItems.Records()) {
            TCvModBConnection &connection = *item->Connection();
            // Each exchange reads a counter and sets it to 0 in one atomic step, so an event
            // counted meanwhile by another thread is not lost but falls into the next round.
            counts.push_back({connection.R3300ID(), connection.ModBusLastConnSuccess(),
                              connection.FModBusErrors.exchange(0), connection.FModBusTimeOuts.exchange(0),
                              connection.FModBusReads.exchange(0)});
        }
    }
    // Outside FCS: the statistics have a lock of their own.
    for (const TCounts &count : counts) {
        try {
            // Zero means that there has been no success yet, which must not be recorded as a time.
            if (count.LastSuccess.Value != 0)
                statistics.UpdateSiteConnectionLastSuccess(count.R3300ID, count.LastSuccess);
            statistics.UpdateSiteConnectionModBusErrors(count.R3300ID, count.Errors);
            if (count.TimeOuts > 0)
                statistics.UpdateSiteConnectionTimeout(count.R3300ID, count.TimeOuts);
            statistics.UpdateSiteConnectionModBusReads(count.R3300ID, count.Reads);
        } catch (const std::exception &e) {
            // Caught per controller, so one failed update does not cost the others theirs.
            KroLogExcept(e, "TCvR3300ConnectionMgr.TimerCallback");
        }
    }
}

TCvR3300ConnectionLease::~TCvR3300ConnectionLease()
{
    try {
        FPool.Release(*FConnection);
    } catch (const std::exception &e) {
        // An exception that left a destructor would end the program, so a failed release is only
        // logged.
        KroLogExcept(e, "TCvR3300ConnectionLease");
    }
}

} // namespace server
