/*
 * Gives each job thread a fixed course: run the job unless already told to end, then always
 * attempt the termination step, mark the thread finished and signal the manager. Download workers
 * keep a private copy of their job and report through a locked progress object, which the
 * scheduling thread folds into the queue record. Finished outcomes travel separately, as whole
 * records handed to the manager. The manager and the job must be set before the thread is resumed,
 * because the termination steps rely on both. A small registry supplies the functions that create
 * the concrete threads.
 */
#include "server/jobs/uCvJobThread.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "server/jobs/uCvJobManager.h"

namespace server {

namespace {

std::mutex RegistryLock;
TMemoryDownloadThreadClass DownloadClass; // guarded by RegistryLock
TReadingStatusThreadClass StatusClass;     // guarded by RegistryLock

} // namespace

// ---- the frame ----

TCvJobThread::TCvJobThread(const TServerServices &services, std::string name)
    : FServices(services), FThread(std::move(name), [this](TKroThread &) { Run(); })
{
}

TCvJobThread::~TCvJobThread() = default;

void TCvJobThread::SetManager(TCvJobManager &manager)
{
    FManager = &manager;
    manager.AddThread(*this);
}

bool TCvJobThread::Terminated() const
{
    // Either signal is enough: Terminate sets both, while joining through the thread's own Stop
    // reaches only the second.
    return FTerminated.load() || FThread.StopRequested();
}

bool TCvJobThread::Sleep(std::chrono::milliseconds duration)
{
    return FThread.Sleep(duration) && !Terminated();
}

void TCvJobThread::Terminate()
{
    // Set before the request, so that a sleep ended by it already finds the thread terminated.
    FTerminated.store(true);
    FThread.RequestStop();
}

void TCvJobThread::Run()
{
    try {
        // A thread ended before its first start skips the job, but still takes itself off the
        // lists below.
        if (!Terminated())
            Execute();
    } catch (const std::exception &e) {
        Log(FThread.Name() + ": " + ExceptionClassName(e) + ":" + e.what(), ltException);
    } catch (...) {
        Log(FThread.Name() + ": unknown exception", ltException);
    }
    // The manager's lists must hear of the end whatever the job did.
    try {
        DoTerminate();
    } catch (const std::exception &e) {
        Log(FThread.Name() + " termination: " + ExceptionClassName(e) + ":" + e.what(), ltException);
    }
    // Set before the signal, so a manager woken by it already finds the thread finished. The
    // object is still there for the signal, because the owner joins before freeing it.
    FFinished.store(true);
    FManager->SignalWork();
}

// ---- progress of a download job ----

void TDownloadJobProgress::SetProgressState(int percent, TDateTime stamp)
{
    const std::lock_guard guard(FLock);
    // Only the latest value is kept: reports of 10, 20 and 30 percent between two folds reach the
    // queue record as 30.
    FProgressChanged = true;
    FProgressState = percent;
    FProgressStamp = stamp;
}

void TDownloadJobProgress::ResetToWaiting(TDateTime examined)
{
    const std::lock_guard guard(FLock);
    FReset = true;
    FResetTime = examined;
}

bool TDownloadJobProgress::FoldInto(TCvMemoryDownloadQueueItem &job)
{
    const std::lock_guard guard(FLock);
    if (!FProgressChanged && !FReset)
        return false;
    // A worker resets its job only after its last progress.
    if (FProgressChanged) {
        job.SetProgressState(FProgressState);
        job.SetLastModified(FProgressStamp);
    }
    // Applied second, so LastModified ends at the reset time when both were reported.
    if (FReset) {
        TItemUpdate bracket(job);
        job.SetDownloadState(0);
        job.SetLastExaminationTime(FResetTime);
        job.SetLastModified(FResetTime);
    }
    // Each report is applied once; left set, the flags would write old values over newer ones at
    // every later fold.
    FProgressChanged = false;
    FReset = false;
    return true;
}

// ---- the download worker's frame ----

std::unique_ptr<TCvMemoryDownloadQueueItem> CloneItemOf(const TCvMemoryDownloadQueueItem &job)
{
    std::unique_ptr<TCvMemoryDownloadQueueItem> copy = TCvMemoryDownloadQueueItem::Create();
    // The job number is copied as well, which lets the manager match a handed-back copy to its
    // queue record.
    copy->Assign(job);
    copy->EndUpdate();
    return copy;
}

TCvMemoryDownloadJobThread::TCvMemoryDownloadJobThread(const TServerServices &services)
    : TCvJobThread(services, "MemoryDownloadThread")
{
}

TCvMemoryDownloadJobThread::~TCvMemoryDownloadJobThread() = default;

void TCvMemoryDownloadJobThread::SetItem(const TCvMemoryDownloadQueueItem &job,
                                         std::shared_ptr<TDownloadJobProgress> progress)
{
    // A copy, so the worker never reads or writes the record that the scheduling thread works on.
    FItem = CloneItemOf(job);
    FProgress = std::move(progress);
    FR3300ID = job.GetR3300ID();
}

std::unique_ptr<TCvMemoryDownloadQueueItem> TCvMemoryDownloadJobThread::CloneItem() const
{
    return CloneItemOf(*FItem);
}

void TCvMemoryDownloadJobThread::SetProgressState(int percent)
{
    FItem->SetProgressState(percent);
    // Passes on the stamp of the worker's own copy, so that both records carry the same
    // LastModified.
    FProgress->SetProgressState(percent, FItem->GetLastModified());
}

void TCvMemoryDownloadJobThread::ResetToWaiting(TDateTime examined)
{
    {
        TItemUpdate bracket(*FItem);
        FItem->SetDownloadState(0);
        FItem->SetLastExaminationTime(examined);
        FItem->SetLastModified(examined);
    }
    // The worker's copy and the shared report get the same time, from which the retry interval
    // counts.
    FProgress->ResetToWaiting(examined);
}

void TCvMemoryDownloadJobThread::HandBack(std::unique_ptr<TCvMemoryDownloadQueueItem> outcome)
{
    Manager().HandBackDownloadItem(std::move(outcome));
}

void TCvMemoryDownloadJobThread::DoTerminate()
{
    // The controller is released before the thread leaves the list, undoing what the scheduling
    // thread entered when it started the job.
    Manager().RemoveR3300FromBusyList(FR3300ID, "*Download");
    Manager().RemoveThread(*this);
}

// ---- the reading-status thread's frame ----

TCvReadingStatusJobThread::TCvReadingStatusJobThread(const TServerServices &services)
    : TCvJobThread(services, "ReadingStatusThread")
{
}

void TCvReadingStatusJobThread::DoTerminate()
{
    // Undoes the three entries made when the reading was dispatched: thread list, working list and
    // busy list.
    Manager().RemoveThread(*this);
    Manager().ReadingStatusQueue().RemoveFromWorkingList(FR3300ID);
    Manager().RemoveR3300FromBusyList(FR3300ID, "Dashboard");
}

// ---- the registry ----

void RegisterMemoryDownloadThreadClass(TMemoryDownloadThreadClass create)
{
    const std::lock_guard guard(RegistryLock);
    // Replaces the earlier function for later lookups; threads already created are not affected.
    DownloadClass = std::move(create);
}

void RegisterReadingStatusThreadClass(TReadingStatusThreadClass create)
{
    const std::lock_guard guard(RegistryLock);
    StatusClass = std::move(create);
}

TMemoryDownloadThreadClass MemoryDownloadThreadClass()
{
    const std::lock_guard guard(RegistryLock);
    // Returns a copy, so the caller creates its thread without holding the registry lock.
    return DownloadClass;
}

TReadingStatusThreadClass ReadingStatusThreadClass()
{
    const std::lock_guard guard(RegistryLock);
    return StatusClass;
}

} // namespace server
