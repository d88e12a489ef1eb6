#pragma once

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroThread.h"
#include "KroShare/uThreadSafeContainers.h"
#include "model/events/uAlarmStatusRegister.h"
#include "model/sites/uCvR3300.h"
#include "server/alarms/uAlarmDocument.h"
#include "server/alarms/uCvAlarmMgrMonitorThreadCache.h"
#include "server/alarms/uCvAlarmMgrThreads.h"
#include "server/alarms/uCvR3kEventAdaptor.h"
#include "server/alarms/uR3300AlarmEvents.h"
#include "server/alarms/uR3300DashboardEvents.h"
#include "server/alarms/uR3300PendingTimeout.h"
#include "server/alarms/uRealtimeEventExporter.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace server {

class TServerServices;
class TVeltoServerEngine;

// What the R3300 alarm thread works with, fixed when it is made.
struct TCvAlarmMgrR3300Options {
    // [AUTO CLEAR], whole seconds: how long a cleared alarm stays pending,
    // the least gap between two pending time-out checks of a controller,
    // between two deleted-controller checks and between two removal passes
    // for disabled controllers.
    int PendingDuration = 120;
    int PendingInterval = 60;
    int CheckDeletedSitesInterval = 60;
    int CheckRemoveAlarmsInterval = 15;
    // One less than the most events one removal pass closes.
    int CheckRemoveProcessCount = 15;
    // The auto-clear schedule (lower case), its time of day and day offset.
    std::string MonitorSchedule = "hourly";
    TDateTime ScheduleTimeOfDay = EncodeTime(13, 0, 0, 0);
    int ScheduleDayOfWeek = 0;
    // By alarm index; the settings' default for every index is IGNORE.
    TAutoClearMethods Methods = [] {
        TAutoClearMethods methods;
        methods.fill(acmIgnore);
        return methods;
    }();
    TEventTypeIgnore EventTypeIgnore{};
    // [SERVER] LAPTOP_MODE: no auto-clear schedule, no string-state downloads.
    bool LaptopMode = false;
    // [FILE EXPORT] ALARMS: changed events go to the real-time exporter,
    // below ExportFolder (the downloads-export folder).
    bool ExportEvents = false;
    std::string ExportFolder;
    // [MONITOR] DELETE_MEMORIES, for the string-state downloads.
    bool DeleteMemories = true;
    // [LOG] LogAlarmPerformance: each step's duration.
    bool LogAlarmPerformance = false;
    // The pause after each step, and the wait of a step that finds no R3300.
    std::chrono::milliseconds StepSleep{100};
    std::chrono::milliseconds IdleSleep{4000};
};

// The R3300 alarm thread: every controller at each step, it asks the job workers
// for the controller's alarm status and the details of new alarms, turns the
// answers into stored events (new, reactivated, closed), publishes the
// string-state messages and the pushed alarm document, and carries out the
// operator clears, the auto-clear schedule, the immediate clear of string
// alarms, the pending time-out, the removal of alarms of disabled and
// deleted controllers, the dashboard events and each controller's
// system-alarm status. Its first step shelves the stored active alarms.
//
// Thread-safe: ClearAlarm, RequestEventCache, PendDashboardEvents,
// ProcessDashboardResults and GetCurrentAlarms may come from any thread; each
// only touches a list or copy under its own lock. Everything else belongs to
// the thread. Start, Terminate and WaitFor belong to the owner.
class TCvAlarmMgrMonitorThreadR3300 : public TCvAlarmMgrR3300Thread {
public:
    // The services, the job list, the caches and `logging` (the live
    // LOGGING switch of section "AUTO CLEAR") must outlive the thread. The
    // clock cache is kept for the clock job, which nothing queues.
    TCvAlarmMgrMonitorThreadR3300(const TServerServices &services, TCvAlarmMgrWorkerThreadJobs &jobs,
                                  TAlarmMonitorTimeCache &clockCache, TAlarmStatusRegisterCache &statusCache,
                                  TAlarmDetailRegisterCache &detailCache, const std::atomic<bool> &logging,
                                  TCvAlarmMgrR3300Options options);
    ~TCvAlarmMgrMonitorThreadR3300() override;
    TCvAlarmMgrMonitorThreadR3300(const TCvAlarmMgrMonitorThreadR3300 &) = delete;
    TCvAlarmMgrMonitorThreadR3300 &operator=(const TCvAlarmMgrMonitorThreadR3300 &) = delete;

    void Start() override { FThread.Start(); }
    void Terminate() override { FThread.RequestStop(); }
    void WaitFor() override { FThread.Stop(); }

    void ClearAlarm(int eventId) override;
    void RequestEventCache() override { FPublisher.RequestEventCache(); }
    void PendDashboardEvents(int r3300Id) override;
    void ProcessDashboardResults(const TReadingStatusResults &results) override;
    // Copies of the events the thread raised for the controller's cached
    // alarms and holds active, each with one state "A  "; read from a copy
    // the thread refreshes after each step.
    void GetCurrentAlarms(int r3300Id, TCvEvents &events) override;

    // Steps ended so far, for whoever waits for the thread's work.
    int Steps() const { return FSteps.load(); }

    // The log text of a detail; raises for an alarm index the adaptor does
    // not know.
    static std::string DetailToString(const TMonitorAlarmDetail &detail);

private:
    void Execute();
    void Process();
    // The work of one controller in the step.
    void ProcessController(const TCvR3300 &controller);
    // The registry's R3300s of the step, with their communications switch.
    void FillMonitorList();

    // Status and details (the controller of the step).
    void RequestR3300Alarms(int r3300Id);
    void ProcessStatus(int r3300Id, const TAlarmStatusRegisters &registers);
    void ProcessDetails(const TMonitorAlarmDetails &details, TMonitorAlarmDetails &closed, TMonitorAlarmDetails &added);
    void ProcessR3300Alarms(const TMonitorAlarmDetails &added, const TMonitorAlarmDetails &closed,
                            const TCvR3300 &controller);
    void ProcessNewAlarm(const TMonitorAlarmDetail &detail, const TCvR3300 &controller);
    void ProcessRemovedAlarm(const TMonitorAlarmDetail &detail, const TCvR3300 &controller);
    void RemoveFromStatusCache(int r3300Id, int alarmIndex);
    // Forgets the controller's cached alarms and what it reported last.
    void ForgetMonitor(int r3300Id);
    void CheckDownloads(const TMonitorAlarmDetails &details, int r3300Id);
    void DispatchMessages(const TMonitorAlarmDetails &details, int r3300Id);
    void ExportEvent(const TCvEvent &event, const TCvR3300 &controller);
    // Hands each event to the exporter when FILE EXPORT ALARMS is on.
    std::function<void(const TCvEvent &)> Exporter(const TCvR3300 &controller);

    // Clearing.
    bool ChangeDatabaseAlarmToPending(const TCvR3300 *controller, TCvEvent &event);
    void PerformMonitorClearFromDatabase(const TCvR3300 *controller, const TMonitorAlarmDetail &detail);
    void ProcessClearRequests();
    void CheckImmediateClear(int r3300Id);
    void CheckAutoClear();
    void AutoClear(const TCvR3300 &controller);
    void RemoveAlarms(int r3300Id);
    void CheckDeletedSites();
    TAutoClearMethod MethodOf(int alarmIndex) const;

    void RefreshCurrentAlarms();
    void LogAlarmInfo(const std::string &text) const;

    // Constant after construction.
    const TServerServices &FServices;
    const TCvAlarmMgrR3300Options FOptions;
    const std::atomic<bool> &FLogging;
    TCvAlarmMgrWorkerThreadJobs &FJobs;
    TAlarmMonitorTimeCache &FClockCache;
    TAlarmStatusRegisterCache &FStatusCache;
    TAlarmDetailRegisterCache &FDetailCache;
    const TRealtimeEventExporter FEventExporter;

    // Guarded by their own locks.
    TThreadSafeStringList FClearEvents;
    TR3300DashboardEvents FDashboard; // the request lists; the rest is the thread's
    TAlarmDocumentPublisher FPublisher; // the request flag only; the rest is the thread's
    std::mutex FCurrentAlarmsLock;
    std::map<int, std::unique_ptr<TCvEvents>> FCurrentAlarms; // by controller, guarded by FCurrentAlarmsLock

    // The thread's own.
    TCvR3300s FMonitorList;
    std::unique_ptr<TCvR3300> FCurrentR3300ID;
    unsigned FFirstOfStep = 0;
    TAlarmStatusRegisters FStatusMemory;
    TCvAlarmMgrMonitorThreadCache FCache;
    TR3300PendingTimeout FPendingTimeout;
    std::map<int, std::chrono::system_clock::time_point> FLastRequests; // of the foundation's clock
    TDateTime FNextClearTime;
    std::chrono::system_clock::time_point FLastImmediateCheck;
    std::chrono::system_clock::time_point FLastDeletedCheck;
    std::chrono::system_clock::time_point FLastRemoveAllCheck;
    bool FFirstRun = true;
    TVeltoServerEngine *FEngine = nullptr; // while Execute runs

    std::atomic<int> FSteps{0};

    // Last: it runs on the fields above.
    TKroThread FThread;
};

} // namespace server
