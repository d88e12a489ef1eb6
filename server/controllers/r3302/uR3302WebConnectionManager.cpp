/*
 * Keeps the set of alarm websocket threads in step with the controller registry, one round at a
 * time on the manager's own thread. A round joins the stopped threads that have ended, lists the
 * candidates, starts a connection for each enabled one that has none, and tells those no longer
 * wanted to stop. A connection so moves from FWebConnections to FStopping and is freed from there.
 * FLock guards both lists and is not held while a connection is made or joined.
 */
#include "server/controllers/r3302/uR3302WebConnectionManager.h"

#include "KroShare/uKroLog.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/settings/uServerParameters.h"

#include <algorithm>

namespace server {

namespace {

constexpr int R3302MonitorType = 2;

} // namespace

TR3302WebConnectionManager::TR3302WebConnectionManager(const TServerServices &services,
                                                       TR3302WebConnectionOptions options)
    : FServices(services), FOptions(std::move(options)),
      FThread("R3302WSMgr", [this](TKroThread &thread) { Execute(thread); })
{
    // Started in the body, when the members that Execute uses have been constructed.
    FThread.Start();
}

TR3302WebConnectionManager::~TR3302WebConnectionManager()
{
    // The manager's thread ends first: a round still running could otherwise add a connection
    // after the lists have been emptied.
    FThread.Stop();
    // The websocket threads write to the queue: all of them end first. Each
    // is told to stop before any is joined, so they wind down together.
    std::vector<std::unique_ptr<TR3302WebConnection>> threads;
    {
        std::lock_guard guard(FLock);
        threads = std::move(FWebConnections);
        std::move(FStopping.begin(), FStopping.end(), std::back_inserter(threads));
        FStopping.clear();
    }
    for (const auto &thread : threads)
        thread->RequestStop();
    // Frees the connections, which joins their threads, outside FLock. FAlarmsQueue is a member
    // and so is destroyed only after this body.
    threads.clear();
}

std::vector<TR3302WebConnectionManager::TWebConnectionInfo> TR3302WebConnectionManager::WebConnections()
{
    std::lock_guard guard(FLock);
    std::vector<TWebConnectionInfo> infos;
    for (const auto &connection : FWebConnections)
        infos.push_back({connection->R3302Id(), connection->URL()});
    return infos;
}

void TR3302WebConnectionManager::Execute(TKroThread &thread)
{
    while (!thread.StopRequested()) {
        try {
            CheckConnections();
        } catch (const std::exception &e) {
            // An exception ends only the round at hand; that round still counts in FRounds.
            KroLogExcept(e, "TR3302WebConnectionManager.CheckConnections");
        }
        FRounds.fetch_add(1);
        thread.Sleep(FOptions.RoundPause);
    }
}

std::vector<TR3302WebConnectionManager::TCandidate> TR3302WebConnectionManager::ListR3300s() const
{
    std::vector<TCandidate> candidates;
    if (!FOptions.AlarmWebsocketAllowed)
        return candidates;
    TCvR3300Mgr &registry = FServices.Controllers();
    {
        TCvR3300List list(registry);
        for (const TCvR3300 *r3300 : list->Records())
            if (!r3300->GetDeleted() && r3300->GetSupportsAlarmWebSocket() &&
                r3300->GetMonitorType() == R3302MonitorType && !r3300->GetConfigUpdating())
                candidates.push_back({r3300->GetR3300ID(), r3300->GetConnectionInfoID(), false});
    }
    // Asked once the list's scope has ended. The candidates hold copied ids, so no registry record
    // is touched here.
    for (TCandidate &candidate : candidates)
        candidate.ConnectionEnabled = registry.IsCommsEnabled(candidate.R3302Id);
    return candidates;
}

void TR3302WebConnectionManager::CheckConnections()
{
    // A connection told to stop in one round is joined in the next at the earliest. FStopping is
    // not searched below, so a controller that qualifies again gets a new thread while its old one
    // winds down.
    ReapStopped();
    const std::vector<TCandidate> candidates = ListR3300s();
    for (const TCandidate &candidate : candidates) {
        if (!candidate.ConnectionEnabled)
            continue;
        {
            std::lock_guard guard(FLock);
            if (std::any_of(FWebConnections.begin(), FWebConnections.end(),
                            [&](const auto &connection) { return connection->R3302Id() == candidate.R3302Id; }))
                continue;
        }
        // One controller's failure does not keep the others from their websockets; it has no entry
        // in the list, so the next round tries it again.
        try {
            AddNewConnection(candidate);
        } catch (const std::exception &e) {
            KroLogExcept(e, "TR3302WebConnectionManager.AddNewConnection");
        }
    }
    std::lock_guard guard(FLock);
    // Walks backwards so that erasing skips nothing: with three entries, erasing index 1 returns
    // the old index 2 at that place, and the decrement then goes to index 0.
    for (auto it = FWebConnections.end(); it != FWebConnections.begin();) {
        --it;
        const int id = (*it)->R3302Id();
        const bool wanted = std::any_of(candidates.begin(), candidates.end(), [&](const TCandidate &candidate) {
            return candidate.R3302Id == id && candidate.ConnectionEnabled;
        });
        if (wanted)
            continue;
        (*it)->RequestStop();
        // Moved out before the erase, which then destroys an empty pointer and joins no thread
        // under FLock.
        FStopping.push_back(std::move(*it));
        it = FWebConnections.erase(it);
    }
}

void TR3302WebConnectionManager::AddNewConnection(const TCandidate &candidate)
{
    const std::unique_ptr<TConnectionInfo> settings =
        FServices.Controllers().FindConnectionInfo(candidate.ConnectionInfoId);
    // The cast of a null pointer is null, so settings not found and settings of another kind both
    // end here without a connection.
    const auto *socket = dynamic_cast<const TConnectionInfoSocket *>(settings.get());
    if (!socket)
        return;
    auto connection =
        std::make_unique<TR3302WebConnection>(FServices, candidate.R3302Id, *socket, FAlarmsQueue, FOptions);
    std::lock_guard guard(FLock);
    FWebConnections.push_back(std::move(connection));
}

void TR3302WebConnectionManager::ReapStopped()
{
    // Declared outside the locked block: the ended connections are freed, and their threads
    // joined, after FLock is released.
    std::vector<std::unique_ptr<TR3302WebConnection>> ended;
    {
        std::lock_guard guard(FLock);
        // Those still running stay in front in their order; the ended ones gather from split on.
        const auto split = std::stable_partition(FStopping.begin(), FStopping.end(),
                                                 [](const auto &connection) { return !connection->Ended(); });
        std::move(split, FStopping.end(), std::back_inserter(ended));
        FStopping.erase(split, FStopping.end());
    }
}

} // namespace server
