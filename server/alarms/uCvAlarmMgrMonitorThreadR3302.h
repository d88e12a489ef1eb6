#pragma once

#include "KroShare/uKroThread.h"
#include "model/sites/uCvR3300.h"
#include "server/alarms/uCvAlarmMgrThreads.h"
#include "server/alarms/uR3302AlarmOperations.h"
#include "server/alarms/uRealtimeEventExporter.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace server {

class TServerServices;
class TVeltoServerEngine;

// The R3302 polling alarm thread: it serves the R3302 controllers that do
// not push their alarms over the alarm websocket, one controller per step.
// For a controller without a waiting answer it queues an alarm job that
// reads the controller's active alarms; at a later visit it takes the answer
// the job workers left and turns the difference to its cache into stored
// events, status texts, string-state messages and the pushed alarm document.
// It also closes the alarms of deleted, disabled and (laptop mode) archived
// controllers. Its first step shelves the polled controllers' active events.
//
// Thread-safe: ClearAlarm, RequestEventCache and GetCurrentAlarms may come
// from any thread; the first two only set a flag under its lock, the last
// reads the cache under the cache's lock. Everything else belongs to the
// thread. Start, Terminate and WaitFor belong to the owner.
class TCvAlarmMgrMonitorThreadR3302 : public TCvAlarmMgrFamilyThread {
public:
    // The services, the job list and the answer cache must outlive the
    // thread.
    TCvAlarmMgrMonitorThreadR3302(const TServerServices &services, TCvAlarmMgrWorkerThreadJobs &jobs,
                                  TR3302EventDetailCache &input, TR3302AlarmOptions options);
    ~TCvAlarmMgrMonitorThreadR3302() override;
    TCvAlarmMgrMonitorThreadR3302(const TCvAlarmMgrMonitorThreadR3302 &) = delete;
    TCvAlarmMgrMonitorThreadR3302 &operator=(const TCvAlarmMgrMonitorThreadR3302 &) = delete;

    void Start() override { FThread.Start(); }
    void Terminate() override { FThread.RequestStop(); }
    void WaitFor() override { FThread.Stop(); }

    // R3302 events are not cleared by an operator.
    void ClearAlarm(int) override {}
    void RequestEventCache() override;
    void GetCurrentAlarms(int r3302Id, TCvEvents &events) override { FOps.GetCurrentAlarms(r3302Id, events); }

    // Steps ended so far, alarm jobs queued so far and answers processed so
    // far, for whoever waits for the thread's work.
    int Steps() const { return FSteps.load(); }
    int Requests() const { return FRequests.load(); }
    int Answers() const { return FAnswers.load(); }

    // Whether the controller belongs to this thread rather than to the
    // websocket thread.
    static bool IsPolled(const TCvR3300 &controller, bool webSocketAllowed);

private:
    void Execute();
    void Process();
    void GetNextR3302ID();
    void ProcessAnswer(const TCvR3300 &controller, const TR3302EventDetails &answer);
    void RemoveAlarms(int r3302Id);
    void CheckDisconnectedAndDeletedSites();
    void CheckLaptopMode();
    void ArchiveSite(int r3302Id);
    void ShelveEvents();
    void RequestR3302Alarms(int r3302Id);
    void CheckDispatchEventCache();
    void Export(const TCvEvent &event, const TCvR3300 &controller);

    // Constant after construction.
    const TServerServices &FServices;
    TCvAlarmMgrWorkerThreadJobs &FJobsList;
    TR3302EventDetailCache &FInput;
    const TRealtimeEventExporter FEventExporter;

    // Guarded by its own lock, with the cache inside.
    TR3302AlarmOperations FOps;
    std::mutex FRequestEventCacheCS;
    bool FRequestEventCache = false; // guarded by FRequestEventCacheCS

    // The thread's own; times of the foundation's clock.
    TCvR3300s FMonitorList;
    std::unique_ptr<TCvR3300> FCurrentR3300ID;
    std::map<int, std::chrono::system_clock::time_point> FLastRequests;
    bool FFirstRun = true;
    std::chrono::system_clock::time_point FLastDeletedCheck{};
    std::chrono::system_clock::time_point FLastRemoveAllCheck;
    std::chrono::system_clock::time_point FLastProcessLaptopMode;
    TVeltoServerEngine *FEngine = nullptr; // while Execute runs

    std::atomic<int> FSteps{0};
    std::atomic<int> FRequests{0};
    std::atomic<int> FAnswers{0};

    // Last: it runs on the fields above.
    TKroThread FThread;
};

} // namespace server
