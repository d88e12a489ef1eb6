#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "server/settings/uServerNamespace.h"

namespace kroshare {
class TKrMemCheck;
} // namespace kroshare

namespace server {

class TCvActionQueue;
class TCvVeltoBORemoteProcManager;
class TCVRemoteProcManager;
class TPersistentActionManagerOODB;
class TServerSchedules;
class TServerServices;
class TVeltoServerAdmin;
struct TServerParameters;

// The version text of the server program, as the log lines and the window
// show it.
std::string VeltoServerVersion();

// What a server manager is given by the program that owns it.
struct TVeltoServerMgrOptions {
    // The loaded settings (InitialiseSettings); borrowed, they must outlive
    // the manager, as the services read their switches while they run.
    TServerParameters *Parameters = nullptr;
    // The credentials store with the database credentials and the shared
    // account's password; empty: security.dat in the program folder.
    std::string CredentialsFile;
    // The program's "-debug": one more built-in battery model on an empty
    // database.
    bool DebugBatteryModel = false;
    // Entries for the operating system's log; empty: syslog under
    // "CvMonitorServer".
    std::function<void(const std::string &text, bool isError)> OSLog;
    // The pauses of the stop: after the bus is switched off, after the
    // shutdown message and after the call server is switched off.
    std::chrono::milliseconds BusStopPause{2500};
    std::chrono::milliseconds ShutdownMessagePause{500};
    std::chrono::milliseconds CallServerStopPause{250};
    // Called before each numbered step (3 to 20) of the start of the primary
    // services; what it raises fails the start at that step. For tests.
    std::function<void(int step)> BeforePrimaryServicesStep;
    // Called by the laptop shutdown thread once its 30 s have passed, before
    // it takes the laptop lock. For tests.
    std::function<void()> BeforeLaptopShutdown;
};

// The one object that brings the monitoring server up and takes it down:
// the database and its seeding, the primary services (every manager,
// queue, thread and schedule that does the server's work) in a fixed order,
// the call server; and the stop of all of it, each step timed and logged.
// In laptop mode the primary services also stop 30 s after the last
// connection to the call server has gone, and start again with the next.
//
// Threads: Start and Stop belong to the owning thread (the daemon's main
// thread or the window's), one call at a time; that thread keeps its item
// access from Start to Stop. The server's services live from the start of
// Start to the end of Stop, after every thread of the server is joined. The
// laptop hooks run on the call server's connection threads and the shutdown
// thread, ordered by the laptop lock; the start and stop of the primary
// services run under FCS.
class TCvVeltoServerMgr {
public:
    // Binds the process-wide action factory with the queue settings of the
    // parameters.
    explicit TCvVeltoServerMgr(TVeltoServerMgrOptions options);
    // Stops a manager still started.
    ~TCvVeltoServerMgr();
    TCvVeltoServerMgr(const TCvVeltoServerMgr &) = delete;
    TCvVeltoServerMgr &operator=(const TCvVeltoServerMgr &) = delete;

    // Brings the server up: true, or raises the error that stopped the
    // start after logging it and stopping what had started. A started
    // manager answers true at once. The record classes must be registered.
    bool Start();
    // Takes the server down: true when the stop ran through, false when an
    // unexpected error ended it. A manager not started answers true and
    // logs nothing.
    bool Stop();
    bool Started() const { return FStarted; }
    // Whether the primary services run (they may not in laptop mode).
    bool ServicesRunning() const;

    // The call server while started, else nullptr; its BoundPort tells the
    // port a start with PORT 0 listens on.
    TCvVeltoBORemoteProcManager *CallServer() const { return FRPM.get(); }
    // The server's services, over the manager's parameters; only while
    // started. Whatever is given them must be gone when Stop returns.
    const TServerServices &Services() const { return *FServices; }

    // Used by Start, Stop, the laptop hooks and the shutdown thread.
    void StartPrimaryServices();
    void StopPrimaryServices();

    // One server-activity record: "START" stores the first time, anything
    // else the last; a failure is logged.
    void SaveServerState(const std::string &name);

    // The laptop hooks of the call server.
    void BeforeFirstClientConnect(TCVRemoteProcManager &sender);
    void OnOtherClientConnect(TCVRemoteProcManager &sender);
    void AfterLastClientDisconnect(TCVRemoteProcManager &sender);

    // Whether the laptop shutdown thread is waiting for its 30 s.
    bool LaptopShutdownPending() const;

private:
    class TServiceShutdownThread;
    struct TPrimaryServices;

    // The steps of Start from the credentials on; raise on failure.
    void StartServer();
    // The stop steps of the primary services, each timed and guarded; the
    // caller holds FCS.
    void RunStopSteps();
    // The steps of Stop after the primary services, each guarded.
    void StopServer();
    // Ends the shutdown thread without letting it stop anything, and joins
    // the threads retired before; the caller does not hold the laptop lock.
    void CancelLaptopShutdown();
    // Under the laptop lock: the waiting thread is cancelled and retired.
    void RetireShutdownThread();
    void JoinRetiredShutdownThreads();
    void ShutdownThreadFired(TServiceShutdownThread &thread);
    void OSLog(const std::string &text, bool isError) const;
    void Step(int step) const;

    // Constant after construction.
    const TVeltoServerMgrOptions FOptions;
    TServerParameters &FParams;
    const std::string FVersion;

    // Set by the owning thread; the laptop hooks read it.
    std::atomic<bool> FStarted{false};
    // Owned by the owning thread.
    bool FAccessHeld = false;
    std::unique_ptr<TKrMemCheck> FMemCheck;
    // Made first by Start, freed last by Stop: the call server, the primary
    // services and the laptop hooks use them.
    std::unique_ptr<TServerServices> FServices;
    std::unique_ptr<TCvVeltoBORemoteProcManager> FRPM;

    // Guarded by FCS (re-entrant: the start's failure path stops).
    mutable std::recursive_mutex FCS;
    bool FServicesRunning = false;
    bool FStopping = false;
    std::unique_ptr<TPrimaryServices> FPrimary;

    // Guarded by FLaptopLock: the waiting shutdown thread, and those that
    // fired or were cancelled, joined outside the lock.
    mutable std::mutex FLaptopLock;
    std::unique_ptr<TServiceShutdownThread> FShutdownThread;
    std::vector<std::unique_ptr<TServiceShutdownThread>> FRetiredShutdownThreads;
};

} // namespace server
