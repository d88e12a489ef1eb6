#pragma once

#include "KroShare/uItem.h"
#include "KroShare/uKrCriticalSection.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroThread.h"
#include "server/engine/uVeltoServerOODB.h"
#include "server/settings/uServerNamespace.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace kroshare {
class TItemIndex;
} // namespace kroshare

namespace model {
class TPersistentAction;
class TPersistentActions;
} // namespace model

namespace server {

class TPersistentActionManager;

// What an execute procedure is given and answers: the entry's attempt count
// and due time as they stand, and whether the entry is to run again
// (false on entry). The manager stores the count + 1; a rescheduled entry
// becomes due at NextExecuteTime, any other is deleted.
struct TPersistentActionRun {
    int AttemptsToExecute = 0;
    TDateTime NextExecuteTime;
    bool Reschedule = false;
};

// Does the work of one entry, on a worker thread of the manager; a failure
// is raised and leaves the entry unrun until the manager is next activated.
using TPersistentActionExecuteProc =
    std::function<void(TPersistentActionManager &manager, TItem &record, TPersistentActionRun &run)>;

// The process-wide execute procedures by record class. Thread-safe.
// GetExecuteProc answers the first procedure registered for exactly the
// class (not for a class it derives from), or an empty one.
void RegisterExecuteProc(TItemClass itemClass, TPersistentActionExecuteProc proc);
void UnRegisterExecuteProc(TItemClass itemClass);
TPersistentActionExecuteProc GetExecuteProc(TItemClass itemClass);

// One worker of a manager: every 50 ms it takes the manager's next due
// entry and runs it. Owned by the manager, which starts and stops it.
class TPersistentActionThread {
public:
    // `manager` must outlive the thread.
    TPersistentActionThread(TPersistentActionManager &manager, int number);
    TPersistentActionThread(const TPersistentActionThread &) = delete;
    TPersistentActionThread &operator=(const TPersistentActionThread &) = delete;

    void Start() { FThread.Start(); }
    void RequestStop() { FThread.RequestStop(); }

private:
    TPersistentActionManager &FManager;
    TKroThread FThread; // last: joined before the manager reference goes
};

// A queue of deferred work kept as TPersistentAction entries of one queue
// id: while active, worker threads hand each due entry, earliest due time
// first and then lowest Priority value, to the execute procedure of the
// class of the record its ActionStream holds. Storage is left to a derived
// class; here the storage operations do nothing.
//
// Thread-safe for GetAction and UnLock from any thread (the workers use
// them); SetQueueID, SetThreadCount, SetActive and destruction belong to one
// owning thread, which is none of the workers, one call at a time.
class TPersistentActionManager {
public:
    TPersistentActionManager();
    // Deactivates (a failing save is logged), then frees the entries.
    virtual ~TPersistentActionManager();
    TPersistentActionManager(const TPersistentActionManager &) = delete;
    TPersistentActionManager &operator=(const TPersistentActionManager &) = delete;

    const std::string &QueueID() const { return FQueueID; }
    // "Cannot set QueueID while Active" while active. Otherwise, for a new
    // id: saves the entries held for the old one (if any), drops them and
    // loads those of the new id (none for an empty id).
    void SetQueueID(const std::string &queueId);

    int ThreadCount() const { return FThreadCount; }
    // "Cannot change thread count while active" while active; the workers
    // started at the next activation.
    void SetThreadCount(int count);

    bool Active() const { return FActive; }
    // True: BeforeActive, reload the entries of the queue, start the
    // workers. False: stop the workers and wait for them, save every entry
    // held, AfterInActive. A failure of the load or the save passes to the
    // caller.
    void SetActive(bool active);

    // The first entry in due-time and priority order that is due by the
    // clock (Now()) and not handed out already, now handed out; nullptr when
    // none is. The entry stays the manager's: it is valid until UnLock or
    // until the manager next reloads its entries.
    TPersistentAction *GetAction();
    // Lets GetAction hand the entry out again.
    void UnLock(TPersistentAction &entry);

protected:
    // Storage of the entries. The worker's calls (SaveAction, DelAction)
    // come under FCS, one at a time; the others come from the owning thread
    // while no worker runs.
    virtual void SaveAction(TPersistentActions &list, TPersistentAction &entry);
    virtual void SaveActions(TPersistentActions &list);
    // Adds the entries of QueueID() to the list.
    virtual void LoadActions(TPersistentActions &list);
    virtual void DelAction(TPersistentActions &list, TPersistentAction &entry);
    virtual void BeforeActive();
    virtual void AfterInActive();

    // A worker thread's life: polls for due entries until asked to stop. A
    // derived class may wrap it in what the thread holds for its life.
    virtual void Work(TKroThread &thread);

    // Deactivates from a destructor: a failure is logged, not raised. A
    // derived class whose storage goes before this base calls it first.
    void DeactivateOnDestruction() noexcept;

private:
    friend class TPersistentActionThread;

    void Activate();
    void Deactivate();
    // Drops every entry; under FCS.
    void ClearActions();
    // Converts, runs and books one handed-out entry (a worker's turn).
    void Execute(TPersistentAction &entry);

    // Guards the entries below: a record list takes no lock of its own.
    TKrCriticalSection FCS;

    // Written by the owning thread only.
    bool FActive = false;
    int FThreadCount = 1;
    std::string FQueueID;
    // Started at activation, stopped and freed at deactivation.
    std::vector<std::unique_ptr<TPersistentActionThread>> FThreads;

    // Guarded by FCS: the entries, their index "PI" (due time, then
    // priority) and the entries handed out and not yet finished.
    std::unique_ptr<TPersistentActions> FActions;
    TItemIndex *FPriorityIndex = nullptr;
    std::unordered_set<const TPersistentAction *> FLocks;
};

// The manager over the database: each storage operation is one transaction
// of its own query layer, on the item access of the thread that calls it; a
// worker thread holds an item access of its own for its whole life.
//
// Threads: as TPersistentActionManager.
class TPersistentActionManagerOODB : public TPersistentActionManager {
public:
    TPersistentActionManagerOODB() = default;
    // Deactivates while the query layer is still there, so that the entries
    // are saved back.
    ~TPersistentActionManagerOODB() override;

protected:
    void SaveAction(TPersistentActions &list, TPersistentAction &entry) override;
    void SaveActions(TPersistentActions &list) override;
    void LoadActions(TPersistentActions &list) override;
    void DelAction(TPersistentActions &list, TPersistentAction &entry) override;
    void Work(TKroThread &thread) override;

private:
    // Used by one thread at a time: see the note on the storage operations.
    TVeltoServerOODB FOODB;
};

} // namespace server
