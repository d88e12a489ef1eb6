#pragma once

#include "model/events/uAlarmRegisterCaches.h"
#include "model/events/uCvEvent.h"
#include "model/events/uR3302EventDetailCache.h"
#include "model/measurements/uReadingStatusResult.h"
#include "server/alarms/uCvAlarmMgrWorkerThreadJobs.h"
#include "server/settings/uServerNamespace.h"

#include <functional>
#include <memory>

namespace server {

class TServerServices;

// The job list and the hand-over caches between the job workers and the
// family threads. The manager owns them; every thread it makes borrows them
// for its whole life.
struct TCvAlarmMgrCaches {
    // `logging` and `threadLogging` as for the job list; `logging` must
    // outlive the caches.
    TCvAlarmMgrCaches(const std::atomic<bool> &logging, bool threadLogging) : Jobs(logging, threadLogging) {}

    TCvAlarmMgrWorkerThreadJobs Jobs;
    TAlarmDetailRegisterCache DetailRegisters;
    TAlarmStatusRegisterCache StatusRegisters;
    TAlarmMonitorTimeCache MonitorTimes;
    TR3302EventDetailCache R3302EventDetails;
};

// A thread the manager owns and stops: a family thread or a job worker.
// Start, Terminate and WaitFor are called by the owning manager's threads
// only; Terminate returns at once, WaitFor until the thread has ended. The
// destructor ends a thread that still runs (a manager whose start failed
// half-way frees what it made without stopping it first).
class TCvAlarmMgrThread {
public:
    virtual ~TCvAlarmMgrThread() = default;
    virtual void Start() = 0;
    virtual void Terminate() = 0;
    virtual void WaitFor() = 0;
};

// The thread of one controller family, which turns what the workers read
// into events. Its requests may come from any thread: an implementation
// only queues them under its own lock.
class TCvAlarmMgrFamilyThread : public TCvAlarmMgrThread {
public:
    // An operator's clear of one of the family's stored events.
    virtual void ClearAlarm(int eventId) = 0;
    // A push of the family's full alarm state to the clients.
    virtual void RequestEventCache() = 0;
    // Appends copies of the controller's current alarms as the thread holds
    // them, taken under its lock.
    virtual void GetCurrentAlarms(int r3300Id, TCvEvents &events) = 0;
};

// The R3300 family thread also takes the reading-status thread's work.
class TCvAlarmMgrR3300Thread : public TCvAlarmMgrFamilyThread {
public:
    virtual void PendDashboardEvents(int r3300Id) = 0;
    // Copies of the results; the caller keeps its list.
    virtual void ProcessDashboardResults(const TReadingStatusResults &results) = 0;
};

// How the manager makes its threads, each given the manager's services and
// caches, which must outlive what is made. A missing factory leaves that
// thread out.
struct TCvAlarmMgrFactories {
    template <class TThread>
    using TFactory = std::function<std::unique_ptr<TThread>(const TServerServices &, TCvAlarmMgrCaches &)>;

    TFactory<TCvAlarmMgrR3300Thread> R3300;
    TFactory<TCvAlarmMgrFamilyThread> R3302;
    TFactory<TCvAlarmMgrFamilyThread> Lithium;
    TFactory<TCvAlarmMgrThread> Worker;
};

} // namespace server
