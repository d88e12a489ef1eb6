#pragma once

#include "KroShare/uKroThread.h"
#include "server/controllers/r3302/uR3302AlarmsQueue.h"
#include "server/controllers/r3302/uR3302WebConnection.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace server {

// Keeps one alarm websocket thread (TR3302WebConnection) per R3302 that
// should have one, and the queue their alarm messages go to. Every
// RoundPause it looks at the controller registry: a controller not deleted,
// of model 2 (MonitorType), supporting the alarm websocket, not updating its
// configuration, with communication enabled and with AlarmWebsocketAllowed
// on gets a thread; a thread whose controller no longer qualifies is told to
// stop. At its end the manager stops and joins every websocket thread before
// the queue goes.
//
// Thread-safe: AlarmsQueue, Stop, Rounds and WebConnections may be called
// from any thread; the destructor belongs to the owner.
class TR3302WebConnectionManager {
public:
    // Starts the manager's thread. The services (the registry among them)
    // must outlive the manager.
    TR3302WebConnectionManager(const TServerServices &services, TR3302WebConnectionOptions options);
    ~TR3302WebConnectionManager();
    TR3302WebConnectionManager(const TR3302WebConnectionManager &) = delete;
    TR3302WebConnectionManager &operator=(const TR3302WebConnectionManager &) = delete;

    // The queue of the websockets' alarm batches; lives as long as the
    // manager.
    TR3302AlarmsQueue &AlarmsQueue() { return FAlarmsQueue; }
    // Tells the manager's thread to end; returns at once.
    void Stop() { FThread.RequestStop(); }

    // Rounds over the registry completed so far.
    int Rounds() const { return FRounds.load(); }
    struct TWebConnectionInfo {
        int R3302Id = 0;
        std::string URL;
    };
    // The websocket threads running and not told to stop, in order of start.
    std::vector<TWebConnectionInfo> WebConnections();

private:
    struct TCandidate {
        int R3302Id = 0;
        int ConnectionInfoId = 0;
        bool ConnectionEnabled = false;
    };

    void Execute(TKroThread &thread);
    void CheckConnections();
    std::vector<TCandidate> ListR3300s() const;
    void AddNewConnection(const TCandidate &candidate);
    // Joins the threads told to stop that have ended.
    void ReapStopped();

    // Constant after construction.
    const TServerServices &FServices;
    const TR3302WebConnectionOptions FOptions;

    // Declared before the threads that write to it.
    TR3302AlarmsQueue FAlarmsQueue;

    std::mutex FLock;
    // Guarded by FLock; changed by the manager's thread only.
    std::vector<std::unique_ptr<TR3302WebConnection>> FWebConnections;
    // Threads told to stop, joined once they have ended.
    std::vector<std::unique_ptr<TR3302WebConnection>> FStopping;

    std::atomic<int> FRounds{0};
    // Last: joined first.
    TKroThread FThread;
};

} // namespace server
