#pragma once

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroThread.h"
#include "server/engine/uVeltoServerOODB.h"
#include "server/jobs/uCvJobManager.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace kroshare {
class TItemIndex;
} // namespace kroshare

namespace server {

class TDownloadJobProgress;
class TServerServices;

// The job manager's scheduling thread: the only owner of the download
// queue. Each cycle it folds in the workers' progress and outcomes, merges
// the requests handed in, starts jobs by priority within the pool limit,
// purges completed jobs, rebuilds the readers' copy, broadcasts the queue
// length and starts status readings. Its database work runs in its own
// transactions inside the item access it holds for its life.
//
// Start and Stop belong to the manager; the queue and everything below
// belong to the scheduling thread, or to the thread that drives Load and
// Cycle directly while no scheduling thread runs (a benchmark).
class TCvJobManagerThread {
public:
    // `services` and `owner` must outlive the thread.
    TCvJobManagerThread(const TServerServices &services, TCvJobManager &owner, TCvJobManagerOptions options);
    ~TCvJobManagerThread();
    TCvJobManagerThread(const TCvJobManagerThread &) = delete;
    TCvJobManagerThread &operator=(const TCvJobManagerThread &) = delete;

    void Start() { FThread.Start(); }
    void RequestStop() { FThread.RequestStop(); }
    // Asks the thread to end and waits for it, and its wait for the job
    // threads.
    void Stop() { FThread.Stop(); }

    // Reads the stored queue in one transaction of the calling thread's item
    // access; active and completed jobs wait again. Then the manager takes
    // requests. A failure raises and leaves the queue empty.
    void Load();
    // One cycle, without its wait.
    void Cycle();

    int QueueCount() const;

private:
    void Execute(TKroThread &thread);
    // Loads until it succeeds; false when asked to stop first.
    bool LoadWithRetry(TKroThread &thread);
    void Shutdown();

    void FoldProgress();
    void TakeHandBacks();
    void TakeRequests();
    void MergeRequests();
    void MergeNewJobs();
    void MergeDeletions();
    void MergePriorityUpdates();
    void UpdateDownloadCache();
    void BroadcastCount();
    void ActivateAndPurge();
    bool DownloadItemReadyForRetry(const TCvMemoryDownloadQueueItem &job, TDateTime now);
    // Starts the job when its kind has a thread class; false when it has not.
    bool SetItemStateToActive(TCvMemoryDownloadQueueItem &job, TDateTime now);
    void Purge(TDateTime now);
    void DispatchStatusReadings();
    void ResumeThreads();

    TCvMemoryDownloadQueueItem *FindJob(int jobNumber) const;
    bool Terminating() const { return FThread.StopRequested(); }

    // Constant after construction.
    const TServerServices &FServices;
    TCvJobManager &FOwner;
    const TCvJobManagerOptions FOptions;

    // The last job number handed out.
    std::atomic<int> FKey{0};
    std::unique_ptr<TCvMemoryDownloadQueueItems> FQueueItems;
    TItemIndex *FIdentityIndex = nullptr;
    TVeltoServerOODB FOODB;

    // Requests taken from the hand-in lists and not yet merged.
    std::deque<std::unique_ptr<TCvMemoryDownloadQueueItem>> FNewJobs;
    std::deque<std::unique_ptr<TCvMemoryDownloadQueueItem>> FUpdates;
    std::deque<int> FDeletions;

    // The progress of each started job, by job number, until the job is
    // started again or leaves the queue.
    std::unordered_map<int, std::shared_ptr<TDownloadJobProgress>> FProgress;
    // Jobs and controllers whose missing thread class was logged.
    std::unordered_set<int> FReportedJobs;
    std::unordered_set<int> FReportedReadings;

    std::chrono::system_clock::time_point FLastBroadcast;
    std::optional<std::chrono::system_clock::time_point> FLastCacheRefresh;

    // Last: its thread uses everything above.
    TKroThread FThread;
};

} // namespace server
