#pragma once

#include "KroShare/uKroThread.h"
#include "server/alarms/uCvAlarmMgrThreads.h"
#include "server/alarms/uR3302AlarmOperations.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <chrono>

namespace server {

class TR3302AlarmsQueue;
class TServerServices;
class TVeltoServerEngine;

// The R3302 websocket alarm thread: it serves the R3302 controllers that
// push their complete alarm set over the alarm websocket. Every 50 ms it
// takes the batches the websockets queued and turns the difference to its
// cache into stored events, status texts, string-state messages and the
// pushed alarm document; an empty batch means the controller has no active
// alarm. At start it rebuilds its cache from the stored active events, and
// it closes the alarms of deleted and disabled controllers.
//
// Thread-safe: ClearAlarm, RequestEventCache and GetCurrentAlarms may come
// from any thread; the last two work under the cache's lock on the calling
// thread. Everything else belongs to the thread. Start, Terminate and
// WaitFor belong to the owner.
class TCvAlarmMgrMonitorThreadLithium : public TCvAlarmMgrFamilyThread {
public:
    // The services and `queue` must outlive the thread; the thread is the
    // queue's consumer while it runs.
    TCvAlarmMgrMonitorThreadLithium(const TServerServices &services, TR3302AlarmsQueue &queue,
                                    TR3302AlarmOptions options);
    ~TCvAlarmMgrMonitorThreadLithium() override;
    TCvAlarmMgrMonitorThreadLithium(const TCvAlarmMgrMonitorThreadLithium &) = delete;
    TCvAlarmMgrMonitorThreadLithium &operator=(const TCvAlarmMgrMonitorThreadLithium &) = delete;

    void Start() override { FThread.Start(); }
    void Terminate() override { FThread.RequestStop(); }
    void WaitFor() override { FThread.Stop(); }

    // R3302 events are not cleared by an operator.
    void ClearAlarm(int) override {}
    // The full alarm state, sent at once on the calling thread.
    void RequestEventCache() override { RequestAlarmCache(); }
    void RequestAlarmCache() { FOps.SendCache(); }
    void GetCurrentAlarms(int r3302Id, TCvEvents &events) override { FOps.GetCurrentAlarms(r3302Id, events); }

    // Loop passes ended so far, for whoever waits for the thread's work.
    int Passes() const { return FPasses.load(); }

private:
    void Execute();
    void RestoreCache();
    void ProcessAlarms();
    void ProcessMonitorDetails(int r3302Id, const TR3302EventDetails &details);
    void CheckDisconnectedAndDeletedSites();

    // Constant after construction.
    const TServerServices &FServices;
    TR3302AlarmsQueue &FQueue;

    // Guarded by its own lock, with the cache inside.
    TR3302AlarmOperations FOps;

    // The thread's own; of the foundation's clock.
    std::chrono::system_clock::time_point FLastDeletedCheck{};
    TVeltoServerEngine *FEngine = nullptr; // while Execute runs

    std::atomic<int> FPasses{0};

    // Last: it runs on the fields above.
    TKroThread FThread;
};

} // namespace server
