#pragma once

#include "KroShare/uKroThread.h"
#include "server/alarms/uCvAlarmMgrThreads.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace server {

class TServerServices;
struct TAlarmJobOutlet;

// One of the alarm manager's workers: takes one job at a time from the job
// list and sees it run, leaving the answer in the matching hand-over cache;
// it waits only while no job is queued. An R3300 job it hands to the
// controller's link, which runs it and delivers the answer, so that a
// controller slow to answer holds its own link's thread and no worker; an
// R3302 job it runs itself. It talks to the job list and the caches only
// through their own locks and holds no lock while it talks to a controller.
//
// The owner (the alarm manager) makes it, gives it the job list and the
// caches with the setters, then calls Resume; Terminate asks it to end and
// WaitFor joins it (the destructor does both). The list and the caches must
// outlive WaitFor: after it, no answer of a job still on a link reaches
// them. The services must outlive the worker.
class TCvAlarmMgrWorkerThread : public TCvAlarmMgrThread {
public:
    // `sleep` ("JOB_THREAD_SLEEP") is the longest wait of a turn that finds
    // no job; a job queued meanwhile ends it.
    TCvAlarmMgrWorkerThread(const TServerServices &services, std::string name,
                            std::chrono::milliseconds sleep = std::chrono::milliseconds(500));
    ~TCvAlarmMgrWorkerThread() override;
    TCvAlarmMgrWorkerThread(const TCvAlarmMgrWorkerThread &) = delete;
    TCvAlarmMgrWorkerThread &operator=(const TCvAlarmMgrWorkerThread &) = delete;

    void SetJobsList(TCvAlarmMgrWorkerThreadJobs &jobs) { FJobs = &jobs; }
    void SetStatusCache(TAlarmStatusRegisterCache &cache) { FStatusCache = &cache; }
    void SetDetailCache(TAlarmDetailRegisterCache &cache) { FDetailCache = &cache; }
    void SetR3302EventDetailsCache(TR3302EventDetailCache &cache) { FR3302Cache = &cache; }

    void Resume();
    void Start() override { Resume(); }
    void Terminate() override { FThread.RequestStop(); }
    void WaitFor() override;

    // Turns completed (a job run, dropped or none there); any thread.
    int Turns() const { return FTurns.load(); }

private:
    void Execute();
    // One job, unless its controller's communications are off; a failure
    // is logged.
    void Run(const TCvAlarmMgrWorkerThreadJob &job);
    // Posts an R3300 job to its controller's link.
    void HandOver(const TCvAlarmMgrWorkerThreadJob &job);
    void PerformR3302(const TCvAlarmMgrWorkerThreadJob &job);

    // Constant after construction.
    const TServerServices &FServices;
    std::chrono::milliseconds FSleep;
    // Set before Resume, then read only by the thread.
    TCvAlarmMgrWorkerThreadJobs *FJobs = nullptr;
    TAlarmStatusRegisterCache *FStatusCache = nullptr;
    TAlarmDetailRegisterCache *FDetailCache = nullptr;
    TR3302EventDetailCache *FR3302Cache = nullptr;
    // Made by Resume over the list and caches, closed by WaitFor; shared
    // with the jobs on links.
    std::shared_ptr<TAlarmJobOutlet> FOutlet;
    std::atomic<int> FTurns{0};

    // Last: its body uses everything above.
    TKroThread FThread;
};

} // namespace server
