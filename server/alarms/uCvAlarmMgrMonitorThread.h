#pragma once

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroThread.h"
#include "KroShare/uThreadSafeContainers.h"
#include "model/events/uThreadSafeEvents.h"
#include "server/alarms/uCvAlarmMgrThreads.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace server {

class TServerServices;
class TVeltoServerEngine;

struct TCvAlarmMgrMonitorOptions {
    // The fixed pause between passes.
    std::chrono::milliseconds PassSleep{1000};
    // Passes that try to save a handed-over event before it is dropped.
    int MaxSaveTries = 5;
};

// The alarm manager's coordinating thread: once a pass it saves the events
// other threads handed over, carries out clear and archive requests, and
// publishes the keys of changed events (at most every 6 s) and the alarm
// counts (about every 9 s). It owns the family threads, which run before it
// starts and stop when it goes.
//
// Thread-safe: SaveEvents, ClearAlarm, ArchiveAlarms and the forwarding
// calls may come from any thread; they only append to a locked list or pass
// on to a family thread. Start and the destructor belong to the owner.
class TCvAlarmMgrMonitorThread {
public:
    // Makes and starts the family threads in the order R3300, R3302 polling,
    // websocket, each over the services and `caches`, which must outlive the
    // object.
    TCvAlarmMgrMonitorThread(const TServerServices &services, TCvAlarmMgrCaches &caches,
                             const TCvAlarmMgrFactories &factories, TCvAlarmMgrMonitorOptions options);
    // Stops this thread, then the family threads one after another.
    ~TCvAlarmMgrMonitorThread();
    TCvAlarmMgrMonitorThread(const TCvAlarmMgrMonitorThread &) = delete;
    TCvAlarmMgrMonitorThread &operator=(const TCvAlarmMgrMonitorThread &) = delete;

    void Start() { FThread.Start(); }
    void Terminate() { FThread.RequestStop(); }
    void WaitFor() { FThread.Stop(); }

    void SaveEvents(const TCvEvents &events);
    void ClearAlarm(int eventId);
    void ArchiveAlarms(const TIntegerList &eventIds);

    TCvAlarmMgrR3300Thread *R3300Thread() const { return FR3300.get(); }
    TCvAlarmMgrFamilyThread *R3302Thread() const { return FR3302.get(); }
    TCvAlarmMgrFamilyThread *LithiumThread() const { return FLithium.get(); }
    // Passes ended so far, for whoever waits for the thread's work.
    int Passes() const { return FPasses.load(); }
    void RequestEventCache();
    void GetCurrentR3302Alarms(int r3302Id, TCvEvents &events);

private:
    void Execute(TKroThread &thread);
    void SaveEventsToDatabase();
    void ClearEvents();
    void ClearVeltoEvent(int eventId);
    void ArchiveEvents();
    void SendIds();
    void CountIds();

    // Constant after construction.
    const TServerServices &FServices;
    const TCvAlarmMgrMonitorOptions FOptions;
    std::unique_ptr<TCvAlarmMgrR3300Thread> FR3300;
    std::unique_ptr<TCvAlarmMgrFamilyThread> FR3302;
    std::unique_ptr<TCvAlarmMgrFamilyThread> FLithium;

    // Each guarded by its own lock.
    TThreadSafeEvents FSaveEvents;
    TThreadSafeStringList FClearIds;
    TThreadSafeStringList FArchiveIds;

    // The thread's own.
    TCvEvents FUnsaved;            // taken from FSaveEvents, not yet stored
    std::vector<int> FUnsavedTries; // failed passes, by position in FUnsaved
    TIntegerList FChangedIds;
    std::chrono::system_clock::time_point FLastIdSend; // of the foundation's clock
    std::chrono::system_clock::time_point FLastCount;
    TVeltoServerEngine *FEngine = nullptr; // while Execute runs

    std::atomic<int> FPasses{0};

    // Last: it runs on the fields above.
    TKroThread FThread;
};

} // namespace server
