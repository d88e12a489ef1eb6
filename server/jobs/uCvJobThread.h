#pragma once

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroThread.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace model {
class TCvMemoryDownloadQueueItem;
} // namespace model

namespace server {

class TCvJobManager;
class TServerServices;

// One job thread of the job manager: a memory-download worker or a
// reading-status thread. The manager's scheduling thread creates it, hands
// it its job and resumes it at the end of that cycle; the thread runs its job
// once, then its kind's termination step (busy list, thread list, working
// list) on its own thread, and ends. The manager owns the object and joins
// the thread before freeing it. The manager hands it the server's services,
// which outlive the manager and so the thread.
//
// SetManager and the job setters belong to the scheduling thread before the
// resume; Terminated may be asked from any thread; the rest runs on the job
// thread itself.
class TCvJobThread {
public:
    virtual ~TCvJobThread();
    TCvJobThread(const TCvJobThread &) = delete;
    TCvJobThread &operator=(const TCvJobThread &) = delete;

    // Keeps the manager, which must outlive the thread, and adds the thread
    // to the manager's running threads.
    void SetManager(TCvJobManager &manager);
    TCvJobManager &Manager() const { return *FManager; }

    const TServerServices &Services() const { return FServices; }

    // The manager asked the thread to end: its job should stop early.
    bool Terminated() const;

protected:
    // `name` names the thread in the log.
    TCvJobThread(const TServerServices &services, std::string name);

    // The job. An exception is logged; the termination step runs anyway.
    virtual void Execute() = 0;

    // Waits; answers false at once when the thread is asked to end.
    bool Sleep(std::chrono::milliseconds duration);

    // Constant after construction.
    const TServerServices &FServices;

private:
    friend class TCvJobManager;
    friend class TCvJobManagerThread;

    // Runs on the job thread after Execute, also when it raised.
    virtual void DoTerminate() = 0;

    // The owner's, one call at a time.
    void Resume() { FThread.Start(); }
    bool Resumed() const { return FThread.Started(); }
    void Terminate();
    void Join() { FThread.Stop(); }
    // The thread's body has done everything it will do: joining is quick.
    bool Finished() const { return FFinished.load(); }

    void Run();

    // Set once before the resume.
    TCvJobManager *FManager = nullptr;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};

    // Last: its thread uses everything above, and the derived object, so the
    // owner joins it before the object goes.
    TKroThread FThread;
};

// What a running download worker reports about its job between hand-backs:
// its progress and, when the job fails with an exception, the reset of the
// job to waiting. The scheduling thread folds it into the queue's own
// record, so that the worker never writes a record another thread reads.
//
// Thread-safe: the worker writes, the scheduling thread folds, each under
// FLock.
class TDownloadJobProgress {
public:
    // `stamp` is the LastModified that the progress gave the worker's copy.
    void SetProgressState(int percent, TDateTime stamp);
    // The job waits again; its retry interval runs from `examined`.
    void ResetToWaiting(TDateTime examined);

    // Applies to the queue record what was reported since the last fold, in
    // the order it happened; false when nothing was.
    bool FoldInto(TCvMemoryDownloadQueueItem &job);

private:
    std::mutex FLock;
    // Guarded by FLock.
    bool FProgressChanged = false;
    int FProgressState = 0;
    TDateTime FProgressStamp;
    bool FReset = false;
    TDateTime FResetTime;
};

// A new record with every field of the job, its state included.
std::unique_ptr<TCvMemoryDownloadQueueItem> CloneItemOf(const TCvMemoryDownloadQueueItem &job);

// A memory-download worker: performs one job of the download queue and
// reports its outcome as a copy of the job record handed back to the
// manager (DownloadState 2 when done; 0 with LastExaminationTime now and
// Attempt + 1 for a retry). Its termination step takes the controller off
// the busy list (caller "*Download") and the thread off the manager's list.
class TCvMemoryDownloadJobThread : public TCvJobThread {
public:
    ~TCvMemoryDownloadJobThread() override;

    // Hands the worker a copy of its queue record and the job's progress,
    // which the worker and the scheduling thread share.
    void SetItem(const TCvMemoryDownloadQueueItem &job, std::shared_ptr<TDownloadJobProgress> progress);

    int R3300ID() const { return FR3300ID; }

protected:
    explicit TCvMemoryDownloadJobThread(const TServerServices &services);

    // The worker's own copy of the job as it was started, with its progress
    // and reset applied.
    const TCvMemoryDownloadQueueItem &Item() const { return *FItem; }
    // A new record with every field of Item().
    std::unique_ptr<TCvMemoryDownloadQueueItem> CloneItem() const;

    // Progress in percent; stamps LastModified.
    void SetProgressState(int percent);
    // After a failure before the outcome was handed back: DownloadState 0,
    // LastExaminationTime `examined`.
    void ResetToWaiting(TDateTime examined);
    // Hands an outcome copy to the manager, which copies it onto the queue
    // job of the same number.
    void HandBack(std::unique_ptr<TCvMemoryDownloadQueueItem> outcome);

private:
    void DoTerminate() override;

    // Set by SetItem before the resume, then the worker's own.
    std::unique_ptr<TCvMemoryDownloadQueueItem> FItem;
    std::shared_ptr<TDownloadJobProgress> FProgress;
    // Kept apart from FItem for the termination step.
    int FR3300ID = 0;
};

// A reading-status thread: performs one status reading of one controller.
// It takes its controller off the manager's waiting status readings itself;
// its termination step takes the thread off the manager's list, the
// controller off the working list and off the busy list (caller
// "Dashboard").
class TCvReadingStatusJobThread : public TCvJobThread {
public:
    void SetR3300ID(int r3300Id) { FR3300ID = r3300Id; }
    int R3300ID() const { return FR3300ID; }

protected:
    explicit TCvReadingStatusJobThread(const TServerServices &services);

private:
    void DoTerminate() override;

    // Set before the resume.
    int FR3300ID = 0;
};

// The classes the manager starts for its two kinds of job, each made with
// the manager's services. A kind without a class keeps its jobs waiting.
// Programs register at start, tests in their fixtures; an empty function
// takes a class away.
//
// Thread-safe: registration and lookup share one lock.
using TMemoryDownloadThreadClass =
    std::function<std::unique_ptr<TCvMemoryDownloadJobThread>(const TServerServices &services)>;
using TReadingStatusThreadClass =
    std::function<std::unique_ptr<TCvReadingStatusJobThread>(const TServerServices &services)>;
void RegisterMemoryDownloadThreadClass(TMemoryDownloadThreadClass create);
void RegisterReadingStatusThreadClass(TReadingStatusThreadClass create);
TMemoryDownloadThreadClass MemoryDownloadThreadClass();
TReadingStatusThreadClass ReadingStatusThreadClass();

} // namespace server
