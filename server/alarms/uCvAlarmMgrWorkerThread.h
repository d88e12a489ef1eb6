#pragma once

#include "KroShare/uKroThread.h"
#include "server/alarms/uCvAlarmMgrThreads.h"

#include <atomic>
#include <chrono>
#include <string>

// One of the alarm manager's workers: takes one job at a time from the job
// list, runs the controller round trip and leaves the answer in the matching
// hand-over cache; it waits only while no job is queued. It talks to the job
// list and the caches only through their own locks and holds no lock while
// it talks to a controller.
//
// The owner (the alarm manager) makes it, gives it the job list and the
// caches with the setters, then calls Resume; Terminate asks it to end and
// WaitFor joins it (the destructor does both). The list and the caches must
// outlive the worker's thread.
class TCvAlarmMgrWorkerThread : public TCvAlarmMgrThread {
public:
    // `sleep` ("JOB_THREAD_SLEEP") is the longest wait of a turn that finds
    // no job; a job queued meanwhile ends it.
    explicit TCvAlarmMgrWorkerThread(std::string name, std::chrono::milliseconds sleep = std::chrono::milliseconds(500));
    ~TCvAlarmMgrWorkerThread() override;
    TCvAlarmMgrWorkerThread(const TCvAlarmMgrWorkerThread &) = delete;
    TCvAlarmMgrWorkerThread &operator=(const TCvAlarmMgrWorkerThread &) = delete;

    void SetJobsList(TCvAlarmMgrWorkerThreadJobs &jobs) { FJobs = &jobs; }
    void SetStatusCache(TAlarmStatusRegisterCache &cache) { FStatusCache = &cache; }
    void SetDetailCache(TAlarmDetailRegisterCache &cache) { FDetailCache = &cache; }
    void SetR3302EventDetailsCache(TR3302EventDetailCache &cache) { FR3302Cache = &cache; }

    void Resume() { FThread.Start(); }
    void Start() override { Resume(); }
    void Terminate() override { FThread.RequestStop(); }
    void WaitFor() override { FThread.Stop(); }

    // Turns completed (a job run, dropped or none there); any thread.
    int Turns() const { return FTurns.load(); }

private:
    void Execute();
    // One job, unless its controller's communications are off; a failure
    // is logged.
    void Run(const TCvAlarmMgrWorkerThreadJob &job);
    void Perform(const TCvAlarmMgrWorkerThreadJob &job);

    // Constant after construction.
    std::chrono::milliseconds FSleep;
    // Set before Resume, then read only by the thread.
    TCvAlarmMgrWorkerThreadJobs *FJobs = nullptr;
    TAlarmStatusRegisterCache *FStatusCache = nullptr;
    TAlarmDetailRegisterCache *FDetailCache = nullptr;
    TR3302EventDetailCache *FR3302Cache = nullptr;
    std::atomic<int> FTurns{0};

    // Last: its body uses everything above.
    TKroThread FThread;
};
