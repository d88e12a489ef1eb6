#pragma once

#include "KroShare/uKrCriticalSection.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uThreadSafeContainers.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace model {
class TCvMemoryDownloadQueueItem;
class TCvMemoryDownloadQueueItems;
} // namespace model

namespace kroshare {
class TIntegerList;
class TKroThread;
} // namespace kroshare

namespace server {

class TCvJobManager;
class TCvJobManagerThread;
class TCvJobThread;
class TServerServices;

// Locked lists of the manager, each under its own named lock.
template <TLockText Name>
using TJobIdList = TThreadSafeContainer<std::vector<int>, Name, "TJobIdList.LockList">;
template <TLockText Name>
using TJobRecordList =
    TThreadSafeContainer<std::vector<std::unique_ptr<TCvMemoryDownloadQueueItem>>, Name, "TJobRecordList.LockList">;
using TJobThreadList =
    TThreadSafeContainer<std::vector<TCvJobThread *>, "JobManagerThreads", "TJobThreadList.LockList">;

// The controllers whose status reading runs.
//
// Thread-safe: the working list has its own lock.
class TJobManagerQueue {
public:
    TJobManagerQueue() = default;
    TJobManagerQueue(const TJobManagerQueue &) = delete;
    TJobManagerQueue &operator=(const TJobManagerQueue &) = delete;

    int GetWorkingListCount();
    // Once: an id already there changes nothing.
    void AddToWorkingList(int r3300Id);
    void RemoveFromWorkingList(int r3300Id);
    // Appends the ids.
    void GetReadingStatusWorkQueueIds(TIntegerList &ids);
    bool R3300InWorkingList(int r3300Id);

private:
    TJobIdList<"JobManagerWorkingList"> FWorkingList;
};

// The controllers waiting for a status reading, each once, in arrival order,
// beside the running ones. A controller stays queued until its
// reading-status thread takes it off.
//
// Thread-safe: each list has its own lock; the scheduling thread holds the
// waiting list's lock while it starts readings.
class TReadingStatusQueue : public TJobManagerQueue {
public:
    int GetCount();
    // Appended unless queued already.
    void New(int r3300Id);
    void RemoveFromList(int r3300Id);
    void Clear();

private:
    friend class TCvJobManagerThread;

    TJobIdList<"JobManagerReadingStatusQueue"> FList;
};

// What the manager takes from the server's settings, and the waits of its
// scheduling thread.
struct TCvJobManagerOptions {
    // [SERVER] LAPTOP_MODE: the stored queue is deleted at start and lives
    // in memory for the run.
    bool LaptopMode = false;
    // The readers' copy of the queue is rebuilt once it is this old by the
    // clock.
    std::chrono::milliseconds CacheRefresh{500};
    // At its end the scheduling thread waits this long for the job threads.
    std::chrono::milliseconds ShutdownWait{60000};
    // A queue that cannot be loaded is tried again after the first wait,
    // each wait twice the last up to the longest.
    std::chrono::milliseconds LoadRetryFirst{1000};
    std::chrono::milliseconds LoadRetryLongest{60000};
};

// The server's single owner of the memory-download queue and the
// status-reading queue. While active, its scheduling thread merges the
// requests handed in, starts job threads within one pool limit, takes their
// outcomes back, retries failed jobs after the poll interval, purges
// completed ones and keeps a copy of the queue for readers. While inactive
// (also while the stored queue cannot be loaded) requests are dropped with
// a debug line and the listings answer nothing. The services it is made
// with, which it hands to every job, must outlive it.
//
// Thread-safe: every operation may be called from any thread, except
// SetActive, SetOptions and destruction, which belong to one owning thread,
// one call at a time.
class TCvJobManager {
public:
    explicit TCvJobManager(const TServerServices &services, TCvJobManagerOptions options = {});
    // Switches off, then joins every job thread still running.
    ~TCvJobManager();
    TCvJobManager(const TCvJobManager &) = delete;
    TCvJobManager &operator=(const TCvJobManager &) = delete;

    // While switched off only.
    void SetOptions(TCvJobManagerOptions options);

    const TServerServices &Services() const { return FServices; }

    // Whether the scheduling thread runs with its queue loaded.
    bool Active() const { return FAccepting.load(); }
    // True starts the scheduling thread; false stops it, which waits for it
    // and its wait for the job threads. No effect when unchanged.
    void SetActive(bool active);

    // The retry interval in seconds.
    int ThreadPollInterval() const { return FThreadPollInterval.load(); }
    void SetThreadPollInterval(int seconds) { FThreadPollInterval.store(seconds); }
    // The pool limit for all job threads together.
    int MaxThreadCount() const { return FMaxThreadCount.load(); }
    void SetMaxThreadCount(int count) { FMaxThreadCount.store(count); }

    // ---- download requests ----

    // Queues a job, ready at once unless the poll interval is a day or
    // more. A job equal in controller, string, type
    // and memory number to one queued is dropped. The priority is kept to
    // 0..3; the job number is given when the job enters the queue.
    void NewDownloadItem(int r3300Id, int stringNumber, int downloadType, TDateTime downloadTimestamp,
                         bool deleteAfterDownload, int memoryNumber, int priority, int jobNumber = 0);
    // Each job's queued namesake by number takes its priority (0..3) and
    // loses its delete flag.
    void UpdateDownloadItems(const TCvMemoryDownloadQueueItems &jobs);
    // Each job by number that is still waiting is completed, and purged
    // 15 s later; an active job is left alone.
    void DeleteDownloadItems(const TCvMemoryDownloadQueueItems &jobs);

    // ---- listings, from the readers' copy ----

    // Appends a copy of every job changed at or after `since`, then sets
    // `since` to the time the call began.
    void AssignCurrentQueueItems(TCvMemoryDownloadQueueItems &list, TDateTime &since);
    // Appends every job number.
    void GetMemoryDownloadKeys(TIntegerList &keys);
    // Jobs of the controller in any state.
    int CountQueueItems(int r3300Id);

    // ---- status readings ----

    void NewStatusItem(int r3300Id);
    // Drops the waiting readings; running ones go on.
    void StopStatusReading();
    bool StatusReadingRunning(int r3300Id);
    bool StatusReadingRunning();
    void GetReadingStatusWorkQueueIds(TIntegerList &ids);
    TReadingStatusQueue &ReadingStatusQueue() { return FReadingStatusQueue; }

    // ---- the busy list and the job threads ----

    bool MemoryDownloadRunning(int r3300Id) { return R3300IsBusy(r3300Id); }
    bool R3300IsBusy(int r3300Id);
    void RemoveR3300FromBusyList(int r3300Id, const std::string &caller);
    int GetActiveThreadCount();
    int ActiveThreadCount() { return GetActiveThreadCount(); }
    // A worker's outcome copy of its job; dropped while inactive.
    void HandBackDownloadItem(std::unique_ptr<TCvMemoryDownloadQueueItem> outcome);
    // Takes a job thread off the running threads.
    void RemoveThread(TCvJobThread &thread);

    // Nothing advances it: zero.
    TDateTime GetLastCopyPermanentStatusLog();
    TDateTime LastCopyPermanentStatusLog() { return GetLastCopyPermanentStatusLog(); }

    // Scheduling cycles run since the manager was made.
    std::int64_t CycleCount() const { return FCycleCount.load(); }

private:
    friend class TCvJobManagerThread;
    friend class TCvJobThread;

    void StartThreads();
    void StopThreads();
    void ClearHandIns();

    // Wakes the scheduling thread for a cycle now.
    void SignalWork();
    // Waits up to `limit` for a signal, or until `stopper` (if any) is asked
    // to stop.
    void WaitForWork(std::chrono::milliseconds limit, const TKroThread *stopper);

    void AddToBusyList(int r3300Id);
    void AddThread(TCvJobThread &thread);
    // Takes ownership of a job thread made by the scheduling thread.
    TCvJobThread &Adopt(std::unique_ptr<TCvJobThread> thread);
    // Joins and frees the job threads that have ended; with `all`, first
    // asks the others to end and waits for them too.
    void ReapJobThreads(bool all);

    // Constant after construction.
    const TServerServices &FServices;
    // Constant while switched on; set by the owning thread.
    TCvJobManagerOptions FOptions;

    TKrCriticalSection FLogCS{"JobManagerLogCS", true};
    TDateTime FLastCopyPermanentStatusLog; // guarded by FLogCS

    TReadingStatusQueue FReadingStatusQueue;
    // Running job threads, download and status reading alike.
    TJobThreadList FThreads;
    TJobIdList<"JobManagerBusyList"> FR3300BusyList;

    // The requests and outcomes handed to the scheduling thread, and its
    // copy of the queue for readers. Each record belongs to its list.
    TJobRecordList<"JobManagerCompletedItems"> FMemDownloadCompletedtems;
    TJobRecordList<"JobManagerNewItems"> FNewDownloadQueueItems;
    TJobRecordList<"JobManagerPriorityUpdates"> FPriorityUpdateList;
    TJobIdList<"JobManagerItemsToDelete"> FDownloadItemsToDelete;
    TJobRecordList<"JobManagerQueueCache"> FDownloadQueueCache;

    std::atomic<int> FThreadPollInterval{900};
    std::atomic<int> FMaxThreadCount{50};
    // The scheduling thread has its queue loaded and takes requests.
    std::atomic<bool> FAccepting{false};
    std::atomic<std::int64_t> FCycleCount{0};

    // The scheduling thread's wake-up.
    std::mutex FWakeLock;
    std::condition_variable FWake;
    bool FWakeSignalled = false; // guarded by FWakeLock

    // Every job thread not yet joined, running or ended.
    std::mutex FJobThreadsLock;
    std::vector<std::unique_ptr<TCvJobThread>> FJobThreads; // guarded by FJobThreadsLock

    // The owning thread's.
    bool FActive = false;
    // Last: its thread uses everything above.
    std::unique_ptr<TCvJobManagerThread> FPrimaryThread;
};

} // namespace server
