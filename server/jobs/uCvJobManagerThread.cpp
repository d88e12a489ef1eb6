/*
 * Schedules memory download jobs and status readings from one thread that keeps the queue to
 * itself. Requests and finished outcomes arrive in the owner's locked lists, are moved out and
 * applied to the in-memory queue; readers are given cloned records instead. A started job is tied
 * to its worker by a shared progress object and by its job number, through which later cycles
 * bring the results back to the right record. Load must succeed before the first Cycle, because
 * the steps use the queue without checking that it exists. New threads are resumed only near the
 * end of a cycle, once their setup is complete.
 */
#include "server/jobs/uCvJobManagerThread.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uFbClient.h"
#include "KroShare/uItems.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroSystem.h"
#include "KroShare/uVeltoConstants.h"
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "model/rules/uDeviceInputUtils.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/jobs/uCvJobThread.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace server {

using namespace std::chrono;

namespace {

constexpr milliseconds CycleWait(10);
constexpr milliseconds ShutdownPoll(50);
// Both limits are compared with <= on whole seconds: a completed job is purged from 16 s on, and
// the next count is sent from 6 s on.
constexpr int RetiredAfterSeconds = 15;
constexpr int BroadcastAfterSeconds = 5;

// Whole seconds between two times, either way round.
long long WholeSecondsBetween(TDateTime a, TDateTime b)
{
    // TDateTime counts days, so a difference of 0.0002 is 17,280 ms and gives 17. Rounding to a
    // millisecond first keeps floating-point error from turning an exact 16 s into 15; the
    // division then drops the fraction.
    return std::llround(std::abs(a - b) * MSecsPerDay) / 1000;
}

long long WholeSecondsBetween(system_clock::time_point a, system_clock::time_point b)
{
    // The absolute value lets an interval run out even after the system clock was set far back;
    // 5,999 ms in either direction gives 5.
    return std::abs(duration_cast<milliseconds>(a - b).count()) / 1000;
}

// The transaction of one step, opened by the first change it saves.
// Whatever happens, it ends by committing what the step saved, like the
// finally step of each cycle; a failure is raised once it has ended.
class TStepTransaction {
public:
    explicit TStepTransaction(TVeltoServerOODB &oodb) : FOODB(oodb) {}

    void Open()
    {
        // Only the first call starts a transaction, so a loop may call this before each save, and
        // a step that never calls it leaves the database alone.
        if (!FOpen) {
            FOODB.StartTransaction();
            FOpen = true;
        }
    }

    template <typename TStep>
    void Run(TStep step)
    {
        // Held instead of passed straight on, because the commit has to come first: what the step
        // saved before the failure is already changed in memory too.
        std::exception_ptr failure;
        try {
            step();
        } catch (...) {
            failure = std::current_exception();
        }
        if (FOpen) {
            // Cleared before the commit, so the transaction no longer counts as open if the commit
            // raises. That exception then leaves Run in place of a held one.
            FOpen = false;
            FOODB.CommitAndEnd(false);
        }
        if (failure)
            std::rethrow_exception(failure);
    }

private:
    TVeltoServerOODB &FOODB;
    bool FOpen = false;
};

} // namespace

TCvJobManagerThread::TCvJobManagerThread(const TServerServices &services, TCvJobManager &owner,
                                         TCvJobManagerOptions options)
    : FServices(services), FOwner(owner), FOptions(options),
      FThread("JobManagerThread", [this](TKroThread &thread) { Execute(thread); })
{
}

TCvJobManagerThread::~TCvJobManagerThread()
{
    // Ends the thread while the queue, the request lists and the database object it works on still
    // exist.
    FThread.Stop();
}

int TCvJobManagerThread::QueueCount() const
{
    // No queue exists before Load succeeds or after Shutdown; both count as 0.
    return FQueueItems ? FQueueItems->Count() : 0;
}

// ---- life of the thread ----

void TCvJobManagerThread::Execute(TKroThread &thread)
{
    // Held for the thread's life: each step's transaction commits on its own.
    std::optional<TKroItemAccessLock> access;
    bool loaded = false;
    // The wait doubles after each failure up to the longest one: with 100 ms first and 1000 ms
    // longest, the tries are 100, 200, 400, 800, 1000 and again 1000 ms apart.
    milliseconds wait = FOptions.LoadRetryFirst;
    while (!loaded && !thread.StopRequested()) {
        try {
            // Taken inside the try, so that a failure to get the access is retried like a failed
            // load. Once held, it is kept for the later tries.
            if (!access)
                access.emplace(true);
            Load();
            loaded = true;
        } catch (const std::exception &e) {
            Log("TCvJobManagerThread: the memory download queue could not be loaded (" + ExceptionClassName(e) +
                    ":" + e.what() + "); next try in " + std::to_string(wait.count()) + " ms",
                ltError);
            // A stop during the wait leaves loaded false: the cycle loop is skipped, but Shutdown
            // still runs.
            if (!thread.Sleep(wait))
                break;
            wait = std::min(wait * 2, FOptions.LoadRetryLongest);
        }
    }
    while (loaded && !thread.StopRequested()) {
        FOwner.WaitForWork(CycleWait, &thread);
        // An exception ends only this cycle. The steps behind the failing one are left out, and
        // the next cycle begins again with the progress reports.
        try {
            Cycle();
        } catch (const EDatabaseConnectionLost &) {
            // The outage is logged once where it was met; the step waits
            // for the connection's next try.
        } catch (const std::exception &e) {
            Log(std::string("TCvJobManagerThread.Execute ") + e.what() + "CallStack ==> " + GetCallStack(),
                ltException);
        }
    }
    Shutdown();
}

void TCvJobManagerThread::Load()
{
    // Filled as a local and published at the end, so a failure halfway leaves FQueueItems as it
    // was and the next try starts with a fresh list.
    auto queue = std::make_unique<TCvMemoryDownloadQueueItems>();
    queue->SetKeepPrimaryIndex(true);
    int key = 0;
    {
        TOODBTransaction transaction(FOODB);
        FOODB.GetMemoryDownloadQueueItems(*queue);
        for (TCvMemoryDownloadQueueItem *job : queue->Records()) {
            // Finds the highest stored number, from which MergeNewJobs counts on. An empty queue
            // leaves 0, so its first job becomes number 1.
            key = std::max(key, job->GetCvMemoryDownloadQueueItemID());
            // In laptop mode the queue lives in memory for this run only.
            if (FOptions.LaptopMode)
                FOODB.DeleteMemoryDownloadQueueItem(*job);
            const int packed = job->GetPriority();
            // ActivateAndPurge looks for priorities 3 down to 0 only, so a job outside that range
            // would never start. A stored 7 becomes 3, a stored -2 becomes 0.
            const int priority = std::clamp(DecodePriority(packed), 0, 3);
            // Compared before the record is touched, so that only jobs whose state or priority
            // really changes are written back.
            const bool changed = job->GetDownloadState() != 0 || priority != DecodePriority(packed);
            {
                // Jobs active or completed in the last run wait again.
                TItemUpdate bracket(*job);
                if (job->GetDownloadState() != 0)
                    job->SetDownloadState(0);
                job->SetPriority(EncodePriorityAndDelete(priority, DecodeDelete(packed)));
            }
            if (changed && !FOptions.LaptopMode)
                FOODB.SaveMemoryDownloadQueueItem(*job);
        }
    }
    // MergeNewJobs passes its four search values in exactly this field order; change both
    // together.
    FIdentityIndex = queue->NewIndex("x", "R3300ID,MonoblockStringIndex,DownloadType,MonoblockStringID");
    FQueueItems = std::move(queue);
    FKey.exchange(key);
    FLastBroadcast = KroClockNow();
    // Empty means that no copy was made yet, so the first cycle fills the readers' cache without
    // waiting for the interval.
    FLastCacheRefresh.reset();
    // Comes last, so that no request is let in by a load that fails on the way.
    FOwner.FAccepting.store(true);
}

void TCvJobManagerThread::Shutdown()
{
    // Requests taken over but not yet merged are dropped, not saved.
    FNewJobs.clear();
    FUpdates.clear();
    FDeletions.clear();
    {
        const auto threads = FOwner.FThreads.Lock();
        for (TCvJobThread *thread : *threads) {
            // Terminate must come before Resume: a thread first started here then finds itself
            // terminated, skips its job and goes straight to its termination step.
            thread->Terminate();
            // One never resumed still runs its termination step.
            if (!thread->Resumed())
                thread->Resume();
        }
    }
    // The steady clock keeps the limit right when the system time is changed during the wait.
    const auto limit = steady_clock::now() + FOptions.ShutdownWait;
    // Waits in slices of at most 50 ms, the last one cut to the time left: with 20 ms to go it
    // asks for 20.
    while (FOwner.ActiveThreadCount() > 0 && steady_clock::now() < limit)
        FOwner.WaitForWork(std::min(ShutdownPoll, duration_cast<milliseconds>(limit - steady_clock::now())), nullptr);
    if (const int left = FOwner.ActiveThreadCount(); left > 0)
        Log("Job manager thread count is " + std::to_string(left) + ", count should be 0.", ltError);
    // Running workers keep their progress; the queue is not saved again.
    FProgress.clear();
    FQueueItems.reset();
    // The index was made by the queue, so the pointer must not outlive it.
    FIdentityIndex = nullptr;
}

// ---- one cycle ----

void TCvJobManagerThread::Cycle()
{
    FOwner.FCycleCount.fetch_add(1);
    // Progress goes before outcomes, so that an outcome taken in this cycle overwrites the older
    // progress values and not the other way round.
    FoldProgress();
    TakeHandBacks();
    TakeRequests();
    // MergeRequests opens its transaction unconditionally; this check keeps idle cycles from
    // starting an empty one.
    if (!FNewJobs.empty() || !FUpdates.empty() || !FDeletions.empty())
        MergeRequests();
    UpdateDownloadCache();
    if (!Terminating())
        BroadcastCount();
    ActivateAndPurge();
    // Copies again only if the refresh interval has run out since the call above, so jobs just
    // started may reach readers a little later.
    UpdateDownloadCache();
    DispatchStatusReadings();
    // Threads set up by the two steps before start here. If a step raises first, they stay listed
    // and are resumed by a later cycle or by Shutdown.
    ResumeThreads();
    FOwner.ReapJobThreads(false);
}

TCvMemoryDownloadQueueItem *TCvJobManagerThread::FindJob(int jobNumber) const
{
    // Callers must expect null: a request or outcome may name a job that has already left the
    // queue.
    return static_cast<TCvMemoryDownloadQueueItem *>(FQueueItems->GetItemByPrimaryKey(jobNumber));
}

void TCvJobManagerThread::FoldProgress()
{
    for (const auto &[number, progress] : FProgress)
        if (TCvMemoryDownloadQueueItem *job = FindJob(number))
            progress->FoldInto(*job);
}

void TCvJobManagerThread::TakeHandBacks()
{
    std::vector<std::unique_ptr<TCvMemoryDownloadQueueItem>> outcomes;
    // The lock lasts for this one statement, so workers can hand back further outcomes while these
    // are applied.
    std::swap(outcomes, *FOwner.FMemDownloadCompletedtems.Lock());
    for (const auto &outcome : outcomes) {
        TCvMemoryDownloadQueueItem *job = FindJob(outcome->GetCvMemoryDownloadQueueItemID());
        if (!job)
            continue;
        // The priority is the manager's: a change while the job ran stays.
        const int priority = job->GetPriority();
        // Assign overwrites the whole record, hence the priority put back after it: a job started
        // at 1 and raised to 3 while running comes back with 1 and ends at 3.
        job->Assign(*outcome);
        job->SetPriority(priority);
    }
}

void TCvJobManagerThread::TakeRequests()
{
    // Taken together, so that requests handed in together meet in one merge.
    const auto newJobs = FOwner.FNewDownloadQueueItems.Lock();
    const auto updates = FOwner.FPriorityUpdateList.Lock();
    const auto deletions = FOwner.FDownloadItemsToDelete.Lock();
    // Added behind what a failed merge left over, so requests of one kind keep their order. Moving
    // leaves null pointers in the source, which is why it is cleared under the same lock.
    std::ranges::move(*newJobs, std::back_inserter(FNewJobs));
    newJobs->clear();
    std::ranges::move(*updates, std::back_inserter(FUpdates));
    updates->clear();
    FDeletions.insert(FDeletions.end(), deletions->begin(), deletions->end());
    deletions->clear();
}

void TCvJobManagerThread::MergeRequests()
{
    // A request that fails is dropped; those behind it wait for the next
    // cycle, deletions included.
    TStepTransaction transaction(FOODB);
    transaction.Run([&] {
        transaction.Open();
        MergeNewJobs();
        MergeDeletions();
        MergePriorityUpdates();
    });
}

void TCvJobManagerThread::MergeNewJobs()
{
    while (!FNewJobs.empty()) {
        const std::unique_ptr<TCvMemoryDownloadQueueItem> job = std::move(FNewJobs.front());
        FNewJobs.pop_front();
        // A job with the same four values is dropped without a message. State plays no part, so a
        // completed job still waiting for its purge blocks a new one as well.
        if (FIdentityIndex->Find({TVariant(job->GetR3300ID()), TVariant(job->GetMonoblockStringIndex()),
                                  TVariant(job->GetDownloadType()), TVariant(job->GetMonoblockStringID())}))
            continue;
        // A number is used up even when the save fails: after 41 this job gets 42, and if it fails
        // the next one gets 43.
        const int key = ++FKey;
        job->SetCvMemoryDownloadQueueItemID(key);
        TItem *queued = nullptr;
        try {
            queued = FQueueItems->Add();
            queued->Assign(*job);
            queued->EndUpdate();
            FOODB.SaveMemoryDownloadQueueItem(static_cast<TCvMemoryDownloadQueueItem &>(*queued));
        } catch (const std::exception &e) {
            Log("TCvJobManager Clone failed exception " + std::string(e.what()) + ". Key=" + std::to_string(key) +
                    " R3300ID= " + std::to_string(job->GetR3300ID()) +
                    ", StringNum=" + std::to_string(job->GetMonoblockStringIndex()) +
                    " DownloadType=" + std::to_string(job->GetDownloadType()),
                ltNormal);
            // Takes the copy out again, so the queue holds no job that was never stored. The
            // pointer is still null when Add itself raised.
            if (queued)
                FQueueItems->Remove(queued);
            throw;
        }
    }
}

void TCvJobManagerThread::MergeDeletions()
{
    while (!FDeletions.empty()) {
        const int number = FDeletions.front();
        FDeletions.pop_front();
        TCvMemoryDownloadQueueItem *job = FindJob(number);
        // Only a waiting job can be deleted; for one that is running or completed the request is
        // dropped.
        if (!job || job->GetDownloadState() != 0)
            continue;
        {
            TItemUpdate bracket(*job);
            // The job is marked completed, not removed. ActivateAndPurge takes it out of the queue
            // and the database once its LastModified is old enough, and until then readers still
            // see it.
            job->SetDownloadState(2);
            job->SetLastModified(Now());
        }
        FOODB.SaveMemoryDownloadQueueItem(*job);
    }
}

void TCvJobManagerThread::MergePriorityUpdates()
{
    while (!FUpdates.empty()) {
        const std::unique_ptr<TCvMemoryDownloadQueueItem> update = std::move(FUpdates.front());
        FUpdates.pop_front();
        TCvMemoryDownloadQueueItem *job = FindJob(update->GetCvMemoryDownloadQueueItemID());
        // Unlike a deletion, a change applies in any state, to a running job too. An update
        // repeating the stored packed value is dropped without a save or a new LastModified.
        if (!job || job->GetPriority() == update->GetPriority())
            continue;
        {
            // The delete flag goes with the change.
            TItemUpdate bracket(*job);
            job->SetPriority(DecodePriority(update->GetPriority()));
            job->SetLastModified(Now());
        }
        FOODB.SaveMemoryDownloadQueueItem(*job);
    }
}

void TCvJobManagerThread::UpdateDownloadCache()
{
    const system_clock::time_point now = KroClockNow();
    // Taking the difference without its sign means a clock set back by an hour causes a refresh at
    // once, not an hour without one.
    if (FLastCacheRefresh && abs(duration_cast<milliseconds>(now - *FLastCacheRefresh)) < FOptions.CacheRefresh)
        return;
    std::vector<std::unique_ptr<TCvMemoryDownloadQueueItem>> copies;
    copies.reserve(static_cast<std::size_t>(FQueueItems->Count()));
    for (const TCvMemoryDownloadQueueItem *job : FQueueItems->Records())
        copies.push_back(CloneItemOf(*job));
    // The old copies are freed after the lock is given back.
    std::swap(copies, *FOwner.FDownloadQueueCache.Lock());
    FLastCacheRefresh = now;
}

void TCvJobManagerThread::BroadcastCount()
{
    const system_clock::time_point now = KroClockNow();
    if (WholeSecondsBetween(now, FLastBroadcast) <= BroadcastAfterSeconds)
        return;
    // The count includes running jobs and completed ones not yet purged.
    TCVLocalMessage::SendMessage("MLEVENT_DOWNLOAD_COUNT", std::to_string(FQueueItems->Count()));
    FLastBroadcast = now;
}

// ---- starting and purging jobs ----

void TCvJobManagerThread::ActivateAndPurge()
{
    if (FQueueItems->IsEmpty())
        return;
    // May be zero or negative when the pool is full; then nothing starts, but the purge below
    // still runs.
    int freeSlots = FOwner.MaxThreadCount() - FOwner.ActiveThreadCount();
    const TDateTime now = Now();
    TStepTransaction transaction(FOODB);
    // If one start fails, the remaining starts and the purge wait for the next cycle, while the
    // jobs already started stay committed.
    transaction.Run([&] {
        // One pass over the queue for each priority: with a single free slot, a priority 3 job at
        // the end goes before a priority 2 job at the front. Within a priority, queue order
        // decides.
        for (int priority = 3; priority >= 0 && freeSlots > 0; --priority) {
            for (int i = 0; i < FQueueItems->Count() && freeSlots > 0 && !Terminating(); ++i) {
                auto &job = static_cast<TCvMemoryDownloadQueueItem &>(*FQueueItems->GetItem(i));
                if (job.GetDownloadState() != 0 || DecodePriority(job.GetPriority()) != priority ||
                    !DownloadItemReadyForRetry(job, now))
                    continue;
                transaction.Open();
                // A job that could not start for want of a thread class uses no slot, so the
                // search goes on.
                if (SetItemStateToActive(job, now))
                    --freeSlots;
            }
        }
        // Runs from the end because Delete moves the later records down; going upwards would skip
        // the record after each one removed.
        for (int i = FQueueItems->Count() - 1; i >= 0; --i) {
            auto &job = static_cast<TCvMemoryDownloadQueueItem &>(*FQueueItems->GetItem(i));
            if (job.GetDownloadState() != 2 || WholeSecondsBetween(now, job.GetLastModified()) <= RetiredAfterSeconds)
                continue;
            transaction.Open();
            // The stored row goes first: if that raises, the job is still in the queue and is
            // tried again in the next cycle.
            FOODB.DeleteMemoryDownloadQueueItem(job);
            FProgress.erase(job.GetCvMemoryDownloadQueueItemID());
            FReportedJobs.erase(job.GetCvMemoryDownloadQueueItemID());
            // Must stay last, since job refers to this very record and its number is needed above.
            FQueueItems->Delete(i);
        }
    });
}

bool TCvJobManagerThread::DownloadItemReadyForRetry(const TCvMemoryDownloadQueueItem &job, TDateTime now)
{
    // With a poll interval of 30, a job is ready from 31 whole seconds after its last examination.
    // Starting a job marks its controller busy at once, so a second job for that controller is
    // refused within the same pass.
    return job.GetDownloadState() == 0 &&
           WholeSecondsBetween(now, job.GetLastExaminationTime()) > FOwner.ThreadPollInterval() &&
           !FOwner.R3300IsBusy(job.GetR3300ID());
}

bool TCvJobManagerThread::SetItemStateToActive(TCvMemoryDownloadQueueItem &job, TDateTime now)
{
    const int number = job.GetCvMemoryDownloadQueueItemID();
    const TMemoryDownloadThreadClass create = MemoryDownloadThreadClass();
    if (!create) {
        // The insert succeeds only the first time, so the message appears once and not in each
        // cycle.
        if (FReportedJobs.insert(number).second)
            Log(job.GetR3300ID(),
                "No memory download thread class is registered: job " + std::to_string(number) + " stays waiting.",
                ltDebug);
        return false;
    }
    // Created before the job is changed: if this raises, the job is still waiting and nothing
    // needs undoing.
    std::unique_ptr<TCvMemoryDownloadJobThread> worker = create(FServices);
    const std::unique_ptr<TCvMemoryDownloadQueueItem> before = CloneItemOf(job);
    {
        TItemUpdate bracket(job);
        job.SetDownloadState(1);
        job.SetLastExaminationTime(now);
        job.SetLastModified(now);
    }
    Log(job.GetR3300ID(),
        MemoryDownloadModeAsString(job.GetDownloadType()) + " memory. String " +
            std::to_string(job.GetMonoblockStringIndex()) + ". Memory download queue item changed to ACTIVE.",
        ltVerbose);
    try {
        FOODB.SaveMemoryDownloadQueueItem(job);
    } catch (...) {
        // Not started: the job waits as it did.
        job.Assign(*before);
        throw;
    }
    auto progress = std::make_shared<TDownloadJobProgress>();
    // Replaces the progress object of an earlier run, so a late report from that run's worker
    // cannot reach the restarted job.
    FProgress[number] = progress;
    // Called after the state change, so that the worker's copy already shows the job as active.
    worker->SetItem(job, std::move(progress));
    // Ownership moves to the manager here and worker is null afterwards; the thread is reached
    // through the reference.
    TCvJobThread &thread = FOwner.Adopt(std::move(worker));
    thread.SetManager(FOwner);
    FOwner.AddToBusyList(job.GetR3300ID());
    // Forgotten on start, so a class missing again later is logged again.
    FReportedJobs.erase(number);
    return true;
}

// ---- status readings and the start of new threads ----

void TCvJobManagerThread::DispatchStatusReadings()
{
    // Runs after the download jobs were started, so readings get the slots those left free.
    const auto waiting = FOwner.FReadingStatusQueue.FList.Lock();
    if (waiting->empty())
        return;
    const TReadingStatusThreadClass create = ReadingStatusThreadClass();
    for (const int id : *waiting) {
        // The id stays in the waiting list until its thread takes it off; the busy check keeps a
        // later cycle from starting a second reading meanwhile.
        if (FOwner.R3300IsBusy(id) || FOwner.ActiveThreadCount() >= FOwner.MaxThreadCount())
            continue;
        // An R3302 has no status reading: it waits until the queue is emptied.
        if (FServices.Controllers().GetMonitorType(id) == 2)
            continue;
        if (!create) {
            if (FReportedReadings.insert(id).second)
                Log(id, "No reading status thread class is registered: the status reading waits.", ltDebug);
            continue;
        }
        auto &reading = static_cast<TCvReadingStatusJobThread &>(FOwner.Adopt(create(FServices)));
        reading.SetManager(FOwner);
        // These entries are what the thread's termination step removes again, so they and the
        // controller number must be in place before ResumeThreads.
        FOwner.FReadingStatusQueue.AddToWorkingList(id);
        FOwner.AddToBusyList(id);
        reading.SetR3300ID(id);
        FReportedReadings.erase(id);
        if (FServices.Settings().Log.LogDashboard)
            Log("[Dashboard]Created dashboard job for R3300ID:" + std::to_string(id), ltDebug);
    }
}

void TCvJobManagerThread::ResumeThreads()
{
    const auto threads = FOwner.FThreads.Lock();
    // Threads started in earlier cycles are still listed while they run, hence the check.
    for (TCvJobThread *thread : *threads)
        if (!thread->Resumed())
            thread->Resume();
}

} // namespace server
