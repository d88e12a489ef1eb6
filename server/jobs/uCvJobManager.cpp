/*
 * Hands work from callers on any thread to one scheduling thread and keeps what both sides share.
 * A request is turned into a record or an id, put on a list with its own lock, and followed by a
 * wake-up; the scheduling thread takes it from there, and job threads return their outcomes the
 * same way. Listings read a separate copy of the queue, so they never touch the scheduler's own.
 * Switching on and off belongs to the owning thread, and job threads may outlive a switch-off
 * until they are reaped or the manager is destroyed.
 */
#include "server/jobs/uCvJobManager.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroThread.h"
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "model/rules/uDeviceInputUtils.h"
#include "server/jobs/uCvJobManagerThread.h"
#include "server/jobs/uCvJobThread.h"
#include "server/settings/uServerServices.h"

#include <algorithm>

namespace server {

namespace {

// Adds the id unless the list holds it.
void AddOnce(std::vector<int> &ids, int id)
{
    if (std::ranges::find(ids, id) == ids.end())
        ids.push_back(id);
}

template <typename TList>
bool Contains(TList &list, int id)
{
    // The named lock lasts until the return, so the search sees an unchanging list. The answer can
    // be out of date as soon as the caller has it.
    const auto ids = list.Lock();
    return std::ranges::find(*ids, id) != ids->end();
}

// A job whose priority lies beyond 0..3 would never be started nor purged.
int ClampedPriority(int priority)
{
    return std::clamp(priority, 0, 3);
}

void LogDropped(const std::string &request)
{
    Log("TCvJobManager is not active: " + request + " dropped", ltDebug);
}

} // namespace

// ---- the status-reading queues ----

int TJobManagerQueue::GetWorkingListCount()
{
    return static_cast<int>(FWorkingList.Lock()->size());
}

void TJobManagerQueue::AddToWorkingList(int r3300Id)
{
    // The lock is held until the whole call ends, so search and append are one step and two
    // threads cannot both add the same id.
    AddOnce(*FWorkingList.Lock(), r3300Id);
}

void TJobManagerQueue::RemoveFromWorkingList(int r3300Id)
{
    std::erase(*FWorkingList.Lock(), r3300Id);
}

void TJobManagerQueue::GetReadingStatusWorkQueueIds(TIntegerList &ids)
{
    const auto working = FWorkingList.Lock();
    for (int id : *working)
        ids.Add(id);
}

bool TJobManagerQueue::R3300InWorkingList(int r3300Id)
{
    return Contains(FWorkingList, r3300Id);
}

int TReadingStatusQueue::GetCount()
{
    return static_cast<int>(FList.Lock()->size());
}

void TReadingStatusQueue::New(int r3300Id)
{
    AddOnce(*FList.Lock(), r3300Id);
}

void TReadingStatusQueue::RemoveFromList(int r3300Id)
{
    const auto waiting = FList.Lock();
    if (const auto found = std::ranges::find(*waiting, r3300Id); found != waiting->end())
        waiting->erase(found);
}

void TReadingStatusQueue::Clear()
{
    // Only the waiting ids go; the working list keeps its own.
    FList.Lock()->clear();
}

// ---- the manager ----

TCvJobManager::TCvJobManager(const TServerServices &services, TCvJobManagerOptions options)
    : FServices(services), FOptions(options)
{
}

TCvJobManager::~TCvJobManager()
{
    // The scheduling thread must be gone before the final reap, since it could still adopt new job
    // threads. The reap then joins those that the switch-off left running, because they must not
    // outlive the members they use.
    SetActive(false);
    ReapJobThreads(true);
}

void TCvJobManager::SetOptions(TCvJobManagerOptions options)
{
    // Tests FActive rather than Active(), which is still false while the scheduling thread runs
    // without a loaded queue.
    if (FActive)
        throw Exception("The job manager's options cannot change while it is active");
    FOptions = options;
}

void TCvJobManager::SetActive(bool active)
{
    // Also keeps StopThreads from running without a primary thread to dereference.
    if (active == FActive)
        return;
    if (active)
        StartThreads();
    else
        StopThreads();
}

void TCvJobManager::StartThreads()
{
    // A caller that passed its Active() check just before the last stop may have pushed after that
    // stop cleared the lists; such leftovers go here.
    ClearHandIns();
    FPrimaryThread = std::make_unique<TCvJobManagerThread>(FServices, *this, FOptions);
    FActive = true;
    FPrimaryThread->Start();
}

void TCvJobManager::StopThreads()
{
    Log("Shutting down download memory and system status data collection.", ltVerbose);
    // Closed first, so that new requests are dropped while the thread winds down.
    FAccepting.store(false);
    FPrimaryThread->RequestStop();
    // The stop request comes before this signal, so a waiting scheduler wakes and finds it instead
    // of sleeping out its limit.
    SignalWork();
    FPrimaryThread->Stop();
    // A load that ended while the thread was asked to stop opened the door.
    FAccepting.store(false);
    FPrimaryThread.reset();
    FActive = false;
    ClearHandIns();
    FDownloadQueueCache.Lock()->clear();
    // Joins only threads that have already finished; the others stay owned in FJobThreads for a
    // later reap.
    ReapJobThreads(false);
}

void TCvJobManager::ClearHandIns()
{
    FMemDownloadCompletedtems.Lock()->clear();
    FNewDownloadQueueItems.Lock()->clear();
    FPriorityUpdateList.Lock()->clear();
    FDownloadItemsToDelete.Lock()->clear();
}

void TCvJobManager::SignalWork()
{
    {
        // Set under the lock so that a waiter cannot miss it between testing the flag and falling
        // asleep.
        const std::lock_guard guard(FWakeLock);
        FWakeSignalled = true;
    }
    FWake.notify_all();
}

void TCvJobManager::WaitForWork(std::chrono::milliseconds limit, const TKroThread *stopper)
{
    std::unique_lock lock(FWakeLock);
    // A signal raised before the wait ends it at once, and several signals collapse into one. The
    // caller must therefore look through all the lists after waking, not expect one wake-up per
    // request.
    FWake.wait_for(lock, limit, [&] { return FWakeSignalled || (stopper && stopper->StopRequested()); });
    FWakeSignalled = false;
}

// ---- requests ----

void TCvJobManager::NewDownloadItem(int r3300Id, int stringNumber, int downloadType, TDateTime downloadTimestamp,
                                    bool deleteAfterDownload, int memoryNumber, int priority, int jobNumber)
{
    if (!Active()) {
        LogDropped("the download request for R3300ID=" + std::to_string(r3300Id));
        return;
    }
    std::unique_ptr<TCvMemoryDownloadQueueItem> job = TCvMemoryDownloadQueueItem::Create();
    if (jobNumber > 0)
        job->SetCvMemoryDownloadQueueItemID(jobNumber);
    job->SetR3300ID(r3300Id);
    job->SetDownloadType(downloadType);
    job->SetMonoblockStringID(memoryNumber);
    job->SetMonoblockStringIndex(stringNumber);
    // A day back: ready at once unless the retry interval is a day or more.
    job->SetLastExaminationTime(Now() - 1.0);
    job->SetProgressState(0);
    job->SetDownloadState(0);
    job->SetDownloadTimestamp(downloadTimestamp);
    // Priority and delete flag share one field. A priority of 7 is stored as 3, and -2 as 0.
    job->SetPriority(EncodePriorityAndDelete(ClampedPriority(priority), deleteAfterDownload));
    job->EndUpdate();
    // Pushed before the signal, so the woken thread finds the record. The list now owns it.
    FNewDownloadQueueItems.Lock()->push_back(std::move(job));
    SignalWork();
}

void TCvJobManager::UpdateDownloadItems(const TCvMemoryDownloadQueueItems &jobs)
{
    if (!Active()) {
        LogDropped("the priority update of " + std::to_string(jobs.Count()) + " jobs");
        return;
    }
    // The copies are made before the list is locked, which keeps the lock short and lets the batch
    // appear as a whole.
    std::vector<std::unique_ptr<TCvMemoryDownloadQueueItem>> updates;
    for (const TCvMemoryDownloadQueueItem *job : jobs.Records()) {
        std::unique_ptr<TCvMemoryDownloadQueueItem> update = CloneItemOf(*job);
        const int packed = update->GetPriority();
        // Unpacked, clamped and packed again: priority 5 with the delete flag set becomes 3 with
        // the flag still set.
        update->SetPriority(EncodePriorityAndDelete(ClampedPriority(DecodePriority(packed)), DecodeDelete(packed)));
        updates.push_back(std::move(update));
    }
    {
        const auto list = FPriorityUpdateList.Lock();
        std::ranges::move(updates, std::back_inserter(*list));
    }
    SignalWork();
}

void TCvJobManager::DeleteDownloadItems(const TCvMemoryDownloadQueueItems &jobs)
{
    if (!Active()) {
        LogDropped("the deletion of " + std::to_string(jobs.Count()) + " jobs");
        return;
    }
    {
        // Only the numbers are kept, so the caller's records may go away afterwards.
        const auto list = FDownloadItemsToDelete.Lock();
        for (const TCvMemoryDownloadQueueItem *job : jobs.Records())
            list->push_back(job->GetCvMemoryDownloadQueueItemID());
    }
    SignalWork();
}

void TCvJobManager::HandBackDownloadItem(std::unique_ptr<TCvMemoryDownloadQueueItem> outcome)
{
    if (!Active()) {
        LogDropped("the outcome of job " + std::to_string(outcome->GetCvMemoryDownloadQueueItemID()));
        return;
    }
    FMemDownloadCompletedtems.Lock()->push_back(std::move(outcome));
    SignalWork();
}

// ---- listings ----

void TCvJobManager::AssignCurrentQueueItems(TCvMemoryDownloadQueueItems &list, TDateTime &since)
{
    // Taken before the copy is read, so a job stamped while the loop runs still passes the >= test
    // of the next call.
    const TDateTime began = Now();
    if (Active()) {
        const auto cache = FDownloadQueueCache.Lock();
        for (const auto &job : *cache)
            if (job->GetLastModified() >= since)
                list.InsertItem(CloneItemOf(*job));
    }
    since = began;
}

void TCvJobManager::GetMemoryDownloadKeys(TIntegerList &keys)
{
    if (!Active())
        return;
    const auto cache = FDownloadQueueCache.Lock();
    for (const auto &job : *cache)
        keys.Add(job->GetCvMemoryDownloadQueueItemID());
}

int TCvJobManager::CountQueueItems(int r3300Id)
{
    if (!Active())
        return 0;
    const auto cache = FDownloadQueueCache.Lock();
    return static_cast<int>(
        std::ranges::count_if(*cache, [&](const auto &job) { return job->GetR3300ID() == r3300Id; }));
}

// ---- status readings ----

void TCvJobManager::NewStatusItem(int r3300Id)
{
    if (!Active()) {
        LogDropped("the status reading of R3300ID=" + std::to_string(r3300Id));
        return;
    }
    // An id already waiting is not added twice, but the scheduling thread is woken either way.
    FReadingStatusQueue.New(r3300Id);
    SignalWork();
}

void TCvJobManager::StopStatusReading()
{
    FReadingStatusQueue.Clear();
}

bool TCvJobManager::StatusReadingRunning(int r3300Id)
{
    return FReadingStatusQueue.R3300InWorkingList(r3300Id);
}

bool TCvJobManager::StatusReadingRunning()
{
    return FReadingStatusQueue.GetWorkingListCount() > 0;
}

void TCvJobManager::GetReadingStatusWorkQueueIds(TIntegerList &ids)
{
    FReadingStatusQueue.GetReadingStatusWorkQueueIds(ids);
}

// ---- the busy list and the job threads ----

bool TCvJobManager::R3300IsBusy(int r3300Id)
{
    return Contains(FR3300BusyList, r3300Id);
}

void TCvJobManager::AddToBusyList(int r3300Id)
{
    AddOnce(*FR3300BusyList.Lock(), r3300Id);
}

void TCvJobManager::RemoveR3300FromBusyList(int r3300Id, const std::string &caller)
{
    std::erase(*FR3300BusyList.Lock(), r3300Id);
    Log(r3300Id, "BUSY LIST ---> REMOVED: " + std::to_string(r3300Id) + " ---> CALLER: " + caller, ltDebug);
}

int TCvJobManager::GetActiveThreadCount()
{
    return static_cast<int>(FThreads.Lock()->size());
}

void TCvJobManager::AddThread(TCvJobThread &thread)
{
    const auto threads = FThreads.Lock();
    // These are plain pointers; FJobThreads owns the objects. A thread must leave this list before
    // it is reaped, or the pointer dangles.
    if (std::ranges::find(*threads, &thread) == threads->end())
        threads->push_back(&thread);
}

void TCvJobManager::RemoveThread(TCvJobThread &thread)
{
    std::erase(*FThreads.Lock(), &thread);
}

TCvJobThread &TCvJobManager::Adopt(std::unique_ptr<TCvJobThread> thread)
{
    const std::lock_guard guard(FJobThreadsLock);
    FJobThreads.push_back(std::move(thread));
    // The reference survives growth of the vector, because the object itself is on the heap; it
    // ends when the thread is reaped.
    return *FJobThreads.back();
}

void TCvJobManager::ReapJobThreads(bool all)
{
    // Threads are gathered under the lock but joined after it is released, so a slow join does not
    // hold up Adopt. They are freed when this vector goes out of scope.
    std::vector<std::unique_ptr<TCvJobThread>> ended;
    {
        const std::lock_guard guard(FJobThreadsLock);
        if (all) {
            ended = std::move(FJobThreads);
            // A moved-from vector has no guaranteed content, so it is emptied explicitly.
            FJobThreads.clear();
        } else {
            for (auto &thread : FJobThreads)
                if (thread->Finished())
                    ended.push_back(std::move(thread));
            // Moving a pointer out leaves a null behind. With A running and B and C finished, the
            // list goes from A, null, null to just A.
            std::erase(FJobThreads, nullptr);
        }
    }
    // All are asked to end before the first join, so they wind down side by side rather than one
    // after another.
    if (all) {
        for (auto &thread : ended) {
            thread->Terminate();
            // One never resumed still runs its termination step.
            thread->Resume();
        }
    }
    for (auto &thread : ended)
        thread->Join();
}

TDateTime TCvJobManager::GetLastCopyPermanentStatusLog()
{
    const TKrLockGuard guard(FLogCS, "GetLastCopyPermanentStatusLog");
    return FLastCopyPermanentStatusLog;
}

} // namespace server
