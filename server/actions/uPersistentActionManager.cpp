/*
 * Runs stored actions on a set of polling worker threads and passes the outcome to storage hooks
 * that a derived manager fills in. Activation loads the entries and starts the workers; each
 * worker claims a due entry, rebuilds the record from its stream and calls the procedure
 * registered for the record's class, after which the entry is rescheduled or removed. FCS guards
 * the list, its index and the set of claimed entries, but is not held while a procedure runs.
 */
#include "server/actions/uPersistentActionManager.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uItemPersistence.h"
#include "KroShare/uItems.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroItemAccessPool.h"
#include "model/jobs/uPersistentAction.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <utility>

namespace server {

namespace {

// A worker takes at most one entry per poll, so it starts no more than 20 a second.
constexpr std::chrono::milliseconds PollInterval{50};

struct TExecuteProcs {
    std::mutex Lock;
    // Guarded by Lock.
    std::vector<std::pair<TItemClass, TPersistentActionExecuteProc>> Procs;
};

TExecuteProcs &ExecuteProcs()
{
    // Built on first use, so procedures can be registered during static initialisation in whatever
    // order that happens.
    static TExecuteProcs procs;
    return procs;
}

// The index orders integers by the text of their 32-bit pattern, which puts
// negative priorities after positive ones; flipping the sign bit keeps
// ascending values in ascending order.
void PriorityInOrder(const TItemIndex &, const TItem &, TVariant &result, const TVariant &value,
                     const std::string &fieldName)
{
    // As patterns, -1 is FFFFFFFF and 1 is 00000001; flipped they are 7FFFFFFF and 80000001, so -1
    // sorts first.
    if (fieldName == "Priority")
        result = TVariant(static_cast<unsigned>(value.AsInteger()) ^ 0x80000000u);
    else
        result = value;
}

} // namespace

// ---- execute procedures ----

void RegisterExecuteProc(TItemClass itemClass, TPersistentActionExecuteProc proc)
{
    TExecuteProcs &procs = ExecuteProcs();
    std::lock_guard guard(procs.Lock);
    // A class registered twice keeps both entries: the lookup finds the earlier one, and
    // unregistering removes both.
    procs.Procs.emplace_back(itemClass, std::move(proc));
}

void UnRegisterExecuteProc(TItemClass itemClass)
{
    TExecuteProcs &procs = ExecuteProcs();
    std::lock_guard guard(procs.Lock);
    std::erase_if(procs.Procs, [&](const auto &entry) { return entry.first == itemClass; });
}

// Hands back a copy made under the lock, so the caller can run it unlocked even if the class is
// unregistered meanwhile. The result is empty when no entry matches.
TPersistentActionExecuteProc GetExecuteProc(TItemClass itemClass)
{
    TExecuteProcs &procs = ExecuteProcs();
    std::lock_guard guard(procs.Lock);
    for (const auto &[registered, proc] : procs.Procs)
        if (registered == itemClass)
            return proc;
    return {};
}

// ---- the worker ----

TPersistentActionThread::TPersistentActionThread(TPersistentActionManager &manager, int number)
    : FManager(manager),
      FThread("PersistentAction" + std::to_string(number), [this](TKroThread &thread) { FManager.Work(thread); })
{
}

// ---- the manager ----

TPersistentActionManager::TPersistentActionManager()
    : FCS("PersistentActionManager"), FActions(std::make_unique<TPersistentActions>())
{
    // Time comes first: the priority decides only between entries with the same NextExecuteTime.
    FPriorityIndex = FActions->NewIndex("PI", "NextExecuteTime,Priority", {}, PriorityInOrder);
}

TPersistentActionManager::~TPersistentActionManager()
{
    // Virtual calls made here reach this class's empty hooks, so a manager with storage must
    // deactivate in its own destructor. This call then finds the manager inactive and does
    // nothing.
    DeactivateOnDestruction();
}

void TPersistentActionManager::SetQueueID(const std::string &queueId)
{
    if (FActive)
        throw Exception("Cannot set QueueID while Active");
    if (queueId == FQueueID)
        return;
    TKrLockGuard guard(FCS, "TPersistentActionManager.SetQueueID");
    // The old entries are saved before they are cleared, and the new ID is set before loading,
    // which may read it. An empty ID leaves the list empty.
    if (!FQueueID.empty())
        SaveActions(*FActions);
    FQueueID = queueId;
    ClearActions();
    if (!FQueueID.empty())
        LoadActions(*FActions);
}

void TPersistentActionManager::SetThreadCount(int count)
{
    if (FActive)
        throw Exception("Cannot change thread count while active");
    FThreadCount = count;
}

void TPersistentActionManager::SetActive(bool active)
{
    if (active == FActive)
        return;
    if (active)
        Activate();
    else
        Deactivate();
}

void TPersistentActionManager::Activate()
{
    BeforeActive();
    {
        TKrLockGuard guard(FCS, "TPersistentActionManager.SetActive");
        // Clearing also drops the claims, so entries stuck after a failure can run again once
        // loaded.
        ClearActions();
        LoadActions(*FActions);
    }
    for (int number = 1; number <= FThreadCount; ++number)
        FThreads.push_back(std::make_unique<TPersistentActionThread>(*this, number));
    try {
        for (const auto &thread : FThreads)
            thread->Start();
    } catch (...) {
        // FActive is still false here, so a later activation begins again with the load.
        FThreads.clear();
        throw;
    }
    FActive = true;
}

void TPersistentActionManager::Deactivate()
{
    // The workers finish the entry in hand before the entries are saved.
    for (const auto &thread : FThreads)
        thread->RequestStop();
    // Every worker has been asked to stop by now, so they wind down side by side instead of one
    // after another.
    FThreads.clear();
    // Set before the save: if that raises, the manager already counts as inactive and
    // AfterInActive is not called.
    FActive = false;
    {
        TKrLockGuard guard(FCS, "TPersistentActionManager.SetActive");
        SaveActions(*FActions);
    }
    AfterInActive();
}

void TPersistentActionManager::DeactivateOnDestruction() noexcept
{
    // An exception leaving this noexcept method would end the program, so a failed save is only
    // logged.
    try {
        SetActive(false);
    } catch (const std::exception &e) {
        Log("Error saving persistent actions of queue " + FQueueID + " : " + e.what(), ltException);
    }
}

void TPersistentActionManager::ClearActions()
{
    // Entries handed out go with the list.
    FLocks.clear();
    FActions->Clear();
}

TPersistentAction *TPersistentActionManager::GetAction()
{
    const TDateTime now = Now();
    TKrLockGuard guard(FCS, "TPersistentActionManager.GetAction");
    for (int position = 0; position < FPriorityIndex->GetItemCount(); ++position) {
        auto *entry = static_cast<TPersistentAction *>(FPriorityIndex->GetItem(position));
        // The insert is test and claim in one step: it fails for an entry another worker holds,
        // and the scan goes on. With entries due at 10:00 and 10:01, two workers asking at 10:02
        // get one each.
        if (entry->GetNextExecuteTime() <= now && FLocks.insert(entry).second)
            return entry;
    }
    return nullptr;
}

void TPersistentActionManager::UnLock(TPersistentAction &entry)
{
    TKrLockGuard guard(FCS, "TPersistentActionManager.UnLock");
    FLocks.erase(&entry);
}

void TPersistentActionManager::Work(TKroThread &thread)
{
    while (thread.Sleep(PollInterval)) {
        if (TPersistentAction *entry = GetAction())
            Execute(*entry);
    }
}

void TPersistentActionManager::Execute(TPersistentAction &entry)
{
    std::string stream;
    TPersistentActionRun run;
    {
        TKrLockGuard guard(FCS, "TPersistentActionManager.Execute");
        // Copied under the lock so that the conversion and the procedure can run without it,
        // leaving other workers free to claim entries.
        stream = entry.GetActionStream();
        run.AttemptsToExecute = entry.GetAttemptsToExecute();
        run.NextExecuteTime = entry.GetNextExecuteTime();
    }

    // A failure leaves the entry handed out: it is not tried again until
    // the entries are next loaded.
    std::unique_ptr<TItem> record;
    try {
        record = TItemPersistence_XML::AsItem(stream);
        if (!record)
            throw Exception("The stream holds no record");
    } catch (const std::exception &e) {
        Log("Error converting stream to instance, Stream: " + stream + " : " + e.what(), ltException);
        return;
    }
    try {
        const TPersistentActionExecuteProc proc = GetExecuteProc(record->ItemClass());
        if (!proc)
            throw Exception("No execute procedure is registered for " + record->ClassName());
        // run is read again afterwards: its Reschedule decides whether the entry stays. If
        // NextExecuteTime is left as it was, a rescheduled entry is already due and comes up again
        // at a later poll.
        proc(*this, *record, run);

        TKrLockGuard guard(FCS, "TPersistentActionManager.Execute");
        {
            // The inner block ends the update before the entry is saved or deleted.
            TItemUpdate update(entry);
            entry.SetLastExecuteTime(Now());
            entry.SetAttemptsToExecute(run.AttemptsToExecute + 1);
            if (run.Reschedule)
                entry.SetNextExecuteTime(run.NextExecuteTime);
        }
        if (run.Reschedule) {
            // Saved before the claim is released; if the save raises, the entry stays claimed.
            SaveAction(*FActions, entry);
            FLocks.erase(&entry);
        } else {
            DelAction(*FActions, entry);
            // The set holds bare pointers, so the claim goes before the entry does; a leftover one
            // could match a later entry at the same address.
            FLocks.erase(&entry);
            FActions->Remove(&entry);
        }
    } catch (const std::exception &e) {
        Log("Error executing persistent action on " + record->ClassName() + " : " + e.what(), ltException);
    }
}

// The base hooks do nothing: without overrides entries live in memory only, and activation starts
// with an empty list because it clears before loading.
void TPersistentActionManager::SaveAction(TPersistentActions &, TPersistentAction &)
{
}

void TPersistentActionManager::SaveActions(TPersistentActions &)
{
}

void TPersistentActionManager::LoadActions(TPersistentActions &)
{
}

void TPersistentActionManager::DelAction(TPersistentActions &, TPersistentAction &)
{
}

void TPersistentActionManager::BeforeActive()
{
}

void TPersistentActionManager::AfterInActive()
{
}

// ---- over the database ----

TPersistentActionManagerOODB::~TPersistentActionManagerOODB()
{
    // Must happen here, while this class's overrides can still be reached: from the base
    // destructor the final save would go to the empty hook.
    DeactivateOnDestruction();
}

void TPersistentActionManagerOODB::SaveAction(TPersistentActions &, TPersistentAction &entry)
{
    TOODBTransaction transaction(FOODB);
    FOODB.SaveAction(entry);
}

void TPersistentActionManagerOODB::SaveActions(TPersistentActions &list)
{
    TOODBTransaction transaction(FOODB);
    FOODB.SaveActions(list);
}

void TPersistentActionManagerOODB::LoadActions(TPersistentActions &list)
{
    TOODBTransaction transaction(FOODB);
    // Fetches the current queue's entries only, so the ID must be set before activation.
    FOODB.GetActions(QueueID(), list);
}

void TPersistentActionManagerOODB::DelAction(TPersistentActions &, TPersistentAction &entry)
{
    TOODBTransaction transaction(FOODB);
    FOODB.DeleteAction(entry);
}

void TPersistentActionManagerOODB::Work(TKroThread &thread)
{
    // Without an access held for the thread's life, the pool would connect
    // to the database for each storage operation and disconnect after it.
    TKroItemAccessLock access(true);
    // The worker threads get here because they call the virtual Work through the manager; the
    // access is released when the polling loop ends.
    TPersistentActionManager::Work(thread);
}

} // namespace server
