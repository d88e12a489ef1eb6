#pragma once

#include "KroShare/uIntegerList.h"
#include "model/events/uCvEvent.h"
#include "model/measurements/uReadingStatusResult.h"
#include "server/alarms/uCvAlarmMgrMonitorThread.h"
#include "server/alarms/uCvAlarmMgrThreads.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace server {

class TServerServices;

struct TCvAlarmMgrOptions {
    // [AUTO CLEAR] LOGGING, which clients switch while the server runs: the
    // stop sequence's debug lines. Must outlive the manager; none, no lines.
    const std::atomic<bool> *Logging = nullptr;
    // [AUTO CLEAR] THREAD_LOGGING: every job taken is logged.
    bool ThreadLogging = false;
    TCvAlarmMgrMonitorOptions Monitor;
    TCvAlarmMgrFactories Factories;
};

// What an operation without effect answers its caller.
inline constexpr const char *AlarmMgrNotSupported = "not supported";

// The alarm manager: the facade through which the rest of the
// server hands over events and requests, and the owner of the coordinating
// thread, the job workers and the hand-over caches.
//
// Thread-safe: every facade call may come from any thread and only queues
// work for the threads. StartWorkerThreads and the destructor
// belong to the server's start and stop sequence. The services it is made
// over must outlive it: every thread it makes is given them.
class TCvAlarmMgr {
public:
    TCvAlarmMgr(const TServerServices &services, TCvAlarmMgrOptions options);
    ~TCvAlarmMgr();
    TCvAlarmMgr(const TCvAlarmMgr &) = delete;
    TCvAlarmMgr &operator=(const TCvAlarmMgr &) = delete;

    TCvAlarmMgrMonitorThread &Monitor() { return *FMonitor; }
    // The job list and hand-over caches, shared with the threads under
    // their own locks.
    TCvAlarmMgrCaches &Caches() { return FCaches; }

    void StartWorkerThreads(int count);
    void StopWorkerThreads();

    void ClearAlarm(int eventId) { FMonitor->ClearAlarm(eventId); }
    void ArchiveAlarms(const TIntegerList &eventIds) { FMonitor->ArchiveAlarms(eventIds); }
    void SaveEvents(const TCvEvents &events) { FMonitor->SaveEvents(events); }
    // Each event becomes new in the mode (its history one state of it, now),
    // then a copy is queued for saving.
    void SaveNewEventsInState(TCvEvents &events, const std::string &mode);
    static void RewriteEventToState(TCvEvent &event, const std::string &mode);
    // Each event gets mode "B  " with a state of it now; copies are queued.
    void TransitionAlarmsToAutoCleared(TCvEvents &events);
    // For an R3300 by the registry, passed to the R3300 alarm thread.
    void PendDashboardEvents(int r3300Id);
    void ProcessDashboardResults(const TReadingStatusResults &results);
    void RequestEventCache() { FMonitor->RequestEventCache(); }
    // Copies of one R3300's current alarms as the R3300 alarm thread holds
    // them; nothing without that thread.
    void GetCurrentR3300Alarms(int r3300Id, TCvEvents &events);
    // Copies of the alarms both R3302 alarm threads hold for one controller,
    // as events, each read under its thread's cache lock.
    void GetCurrentR3302Alarms(int r3302Id, TCvEvents &events) { FMonitor->GetCurrentR3302Alarms(r3302Id, events); }

    // Without effect: each answers AlarmMgrNotSupported for its caller to report.
    std::string DeferAlarm(int eventId);
    std::string ArchiveEntireSite(int r3300Id);
    std::string ArchiveAutoClearedAlarms(int r3300Id);
    std::string ForceAutoClear();
    // Leaves the list as it is.
    void GetPresentEvents(TCvEvents &) {}

private:
    void Log(const std::string &message) const;

    // Constant after construction.
    const TServerServices &FServices;
    const std::atomic<bool> *const FLogging;
    const TCvAlarmMgrFactories FFactories;
    // Borrowed by every thread below, so declared first.
    TCvAlarmMgrCaches FCaches;
    std::unique_ptr<TCvAlarmMgrMonitorThread> FMonitor;
    // Touched by the start and stop sequence only.
    std::vector<std::unique_ptr<TCvAlarmMgrThread>> FWorkerThreads;
};

} // namespace server
