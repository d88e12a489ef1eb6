/*
 * Turns one thread's record operations into work on its connection. A record is read and deleted
 * as one row per class level, and its sub-records and lists are followed recursively through the
 * associations. Load does the reading for single records and whole lists; PutInstance and PutOwned
 * call each other to save. OpenTran and CloseTran count locks and map those from the commit point
 * up onto the session's nested transaction levels. The counters restart when StartTransaction
 * begins an outermost transaction and are logged when a slow one ends. Loading and saving open no
 * transaction level of their own, while a deletion does.
 */
#include "KroShare/uKroItemAccess.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uItems.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroIBSessionManager.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroItemAssociations.h"
#include "KroShare/uKroItemFilter.h"
#include "KroShare/uKroItemStructures.h"
#include "KroShare/uKroItemTableAccess.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroThread.h"
#include "platform/uOSThread.h"

#include <cmath>
#include <mutex>

namespace kroshare {

namespace {

// Guards CallStackProvider, which belongs to the whole process while each access belongs to one
// thread.
std::mutex CallStackProviderLock;
std::function<std::string()> CallStackProvider;

// The states in which a record has nothing of its own to store: PutInstance passes over such a
// record silently and DestroyInstance answers false for it.
bool NeverWritten(TItemState state)
{
    return state == isKeyOnly || state == isUnknown || state == isReplacement;
}

// The column value as the field's setter takes it. NULL columns read as the
// type's empty value; Booleans are stored as "Y" or "N".
TVariant FieldValue(const TItemField &field, const TVariant &column)
{
    // Kind alone does not settle the setter's type: the three Float types are told apart by
    // TypeName, with Double as the fallback. For an Enumeration, anything other than exactly "Y"
    // reads as false. A Class field has no column value, so it falls out of the switch and raises.
    switch (field.Kind) {
    case TFieldKind::Integer: return TVariant(column.AsInteger());
    case TFieldKind::Enumeration: return TVariant(column.AsString() == "Y");
    case TFieldKind::String: return TVariant(column.AsString());
    case TFieldKind::Float:
        if (field.TypeName == "Single")
            return TVariant(column.AsSingle());
        if (field.TypeName == "TDateTime")
            return TVariant(column.AsDateTime());
        return TVariant(column.AsDouble());
    case TFieldKind::Class: break;
    }
    throw Exception(field.DeclaringClass->ClassName() + "." + field.Name + " is of unknown type");
}

// The value of a level's second key, 0 when the level has none.
int SecondKey(const TItem &item, TItemClass level)
{
    const TItemField *field = level->FindField("PKEY2");
    // FindField may answer a field declared at another level of the hierarchy. Comparing
    // DeclaringClass keeps a PKEY2 of one level from being used in the seek on another level's
    // table.
    return field && field->DeclaringClass == level ? static_cast<int>(field->Get(item).AsInteger()) : 0;
}

std::string ExceptionText(const std::exception &e)
{
    return ExceptionClassName(e) + ":" + e.what();
}

} // namespace

void SetTransactionCallStackProvider(std::function<std::string()> provider)
{
    std::lock_guard guard(CallStackProviderLock);
    CallStackProvider = std::move(provider);
}

// Must run on the thread that will use the access, since the current thread's id becomes the one
// CheckThread accepts. The commit point decides which lock begins the transaction: with firstCall
// it is 1 and the first lock opens none, otherwise it is 0 and the first lock already does.
TKroItemAccess::TKroItemAccess(TKroItemAccessPool &pool, TKroItemAccessPoolInfo &thread, bool firstCall)
    : FPool(pool), FThread(thread), FConnection(*thread.Connection), FOwnerThreadID(platform::CurrentThreadId()),
      FOwnerThreadName(ThreadName()), FCommitPoint(firstCall ? 1 : 0)
{
    ++FThread.LockCount;
    if (!FThread.Active || FThread.LockCount == 1)
        FThread.LockTime = Now();
    FThread.Active = true;
    // The session is started for the first lock on this thread entry and ended by the destructor
    // that brings LockCount back to 0, so the two counts must stay paired.
    if (FThread.LockCount == 1)
        FConnection.StartSession();
}

TKroItemAccess::~TKroItemAccess()
{
    TKroIBSessionManager &session = FConnection.Session();
    try {
        // Levels still open are ended; the outermost end commits.
        while (session.ActiveTransactions() > 0) {
            // EndTransaction does nothing when the connection has no active transaction, so the
            // level count could stay above zero forever. Comparing the count before and after
            // turns that endless loop into a log line and a reset.
            const int before = session.ActiveTransactions();
            session.EndTransaction();
            if (session.ActiveTransactions() == before) {
                KroLog("TKroItemAccess.Destroy: " + std::to_string(before) +
                           " transaction levels open without a transaction on the connection",
                       kltError);
                session.ResetTransaction();
                break;
            }
        }
    } catch (const std::exception &e) {
        // The exception must not leave the destructor, which would end the program. It is logged,
        // the remaining levels are dropped, and the lock bookkeeping below still runs.
        KroLogExcept(e, "TKroItemAccess.Destroy");
        session.ResetTransaction();
    }
    --FThread.LockCount;
    if (FThread.LockCount == 0)
        FConnection.EndSession();
    FThread.Active = false;
    FThread.UnlockTime = Now();
}

void TKroItemAccess::CheckThread() const
{
    const int caller = platform::CurrentThreadId();
    if (caller != FOwnerThreadID)
        throw Exception("TKroItemAccess Bad Thread Access OwnerThreadID=" + std::to_string(FOwnerThreadID) +
                        " AccessThreadID=" + std::to_string(caller));
}

void TKroItemAccess::StartTransaction()
{
    CheckThread();
    // An inner level is just a savepoint in the running transaction, so it leaves the start time
    // and counters alone: the statistics cover the outermost transaction with everything nested in
    // it.
    if (FConnection.Session().InTransaction()) {
        FConnection.Session().StartTransaction();
        return;
    }
    // May renew the connection's session: no reference to it is kept here.
    FConnection.StartOutermostTransaction();
    FStartTime = Now();
    FGets = FPuts = FQueries = 0;
}

void TKroItemAccess::CommitAndEnd()
{
    CheckThread();
    FConnection.Session().EndTransaction();
    // Still being in a transaction here means that an inner level has ended; the report waits for
    // the outermost one. If EndTransaction raises, no report is made.
    if (!FConnection.Session().InTransaction())
        ReportStatistics();
}

void TKroItemAccess::RollbackAndEnd()
{
    CheckThread();
    FConnection.Session().RollbackTransaction();
    if (!FConnection.Session().InTransaction())
        ReportStatistics();
}

int TKroItemAccess::ActiveTransactions() const
{
    return FConnection.Session().ActiveTransactions();
}

void TKroItemAccess::ReportStatistics()
{
    // TDateTime counts in days, hence the factor. The integer division sets the limit at five full
    // seconds: 4999 ms gives 4 and is not logged, 5000 ms gives 5 and is.
    const auto milliseconds = static_cast<long long>(std::llround((Now() - FStartTime) * MSecsPerDay));
    if (milliseconds / 1000 <= 4)
        return;
    std::string line = "DBTransaction. Duration=" + std::to_string(milliseconds) + ", Gets=" + std::to_string(FGets) +
                       ", Puts=" + std::to_string(FPuts) + ", Queries=" + std::to_string(FQueries);
    std::function<std::string()> provider;
    {
        // The provider is copied under the lock and called after it is released, so a slow
        // provider does not hold up other threads, and one that calls
        // SetTransactionCallStackProvider does not lock the mutex twice.
        std::lock_guard guard(CallStackProviderLock);
        provider = CallStackProvider;
    }
    if (provider)
        line += ". Callstack=" + provider();
    KroLog(line, kltDebug);
}

// Every lock above the commit point is a level of the transaction: the
// first begins it, each further one is a savepoint, so a failed inner unit
// of work is undone alone even when its caller catches the error.
void TKroItemAccess::OpenTran()
{
    // With a commit point of 1, the first lock finds a count of 0 and opens nothing, the second
    // finds 1 and begins the transaction, and the third finds 2 and sets a savepoint. The count
    // rises last, so a start that raises leaves it unchanged.
    if (FLockCount >= FCommitPoint)
        StartTransaction();
    ++FLockCount;
}

bool TKroItemAccess::CloseTran(bool failing)
{
    // Lowering the count first makes the test below mirror the one in OpenTran. With a commit
    // point of 1, closing from 2 to 1 ends the transaction, and closing from 1 to 0 ends nothing
    // but answers true. The count stays lowered even when the commit raises to the caller.
    --FLockCount;
    if (FLockCount >= FCommitPoint) {
        if (failing) {
            // The exception itself is only at hand inside a handler.
            try {
                // Rethrowing inside this try is the way to get at the text of the exception being
                // handled; the handlers below catch it again, so it does not leave this block.
                // Outside a handler the pointer is null and the plain line is logged.
                if (const std::exception_ptr current = std::current_exception())
                    std::rethrow_exception(current);
                KroLog("TKroItemAccess.Release (Transaction Rolled Back", kltException);
            } catch (const std::exception &e) {
                KroLogExcept(e, "TKroItemAccess.Release (Transaction Rolled Back");
            } catch (...) {
                KroLog("TKroItemAccess.Release (Transaction Rolled Back", kltException);
            }
            // Already on an error path: a failing rollback is logged, and
            // the connection drops whatever is left open.
            try {
                RollbackAndEnd();
            } catch (const std::exception &e) {
                KroLogExcept(e, "TKroItemAccess.Release");
                FConnection.Session().ResetTransaction();
            }
        } else {
            CommitAndEnd();
        }
    }
    return FLockCount <= 0;
}

// ---- loading ----

TItem *TKroItemAccess::GetInstance(TItemClass itemClass, int key, TItems &items, const TItem *owner, bool skipOwned)
{
    return Load(itemClass, key, &items, nullptr, owner, skipOwned);
}

std::unique_ptr<TItem> TKroItemAccess::GetInstance(TItemClass itemClass, int key, const TItem *owner, bool skipOwned)
{
    std::unique_ptr<TItem> item;
    Load(itemClass, key, nullptr, &item, owner, skipOwned);
    return item;
}

TItem *TKroItemAccess::Load(TItemClass itemClass, int key, TItems *items, std::unique_ptr<TItem> *free,
                            const TItem *owner, bool skipOwned, int key2, bool *gone)
{
    // The single path for reading a record. Exactly one of items and free is given by the callers
    // that want a result: with items the list holds the record, otherwise it is built in created
    // and handed over at the end. FGets counts owned records too, because they come through here
    // as well.
    CheckThread();
    ++FGets;
    TKroItemTableAccessDBXpress &access = FConnection.GetAccessIntf();
    const bool fastScan = UseBaseClassFastScan;
    // This check covers ancestors: the class must sit directly under TItem. Descendants show up
    // only in the rows, so they are caught further down, when the stored class differs from
    // itemClass.
    if (fastScan && itemClass->ItemClassParent() != &TItem::StaticClass())
        throw Exception("UseBaseClassFastScan cannot be used on classes that have subclasses, or are decendants");

    std::unique_ptr<TItem> created;
    TItem *item = nullptr;
    // The record leaves the list again when loading it fails.
    auto discard = [&] {
        if (items && item)
            items->Extract(item);
    };
    try {
        // Starts with the base level alone, because the stored class is not known until the base
        // row has been read. The list grows inside the loop, so the loop goes by index and copies
        // the element; an iterator or reference would dangle after the insert.
        std::vector<TItemClass> levels{itemClass->BaseClass()};
        TItemClass actual = itemClass;
        for (std::size_t i = 0; i < levels.size(); ++i) {
            const TItemClass level = levels[i];
            bool found;
            // In a fast scan GetInstances has already moved to the row, so there is no seek and
            // the key passed in is 0. Otherwise the level's row is sought by key and closed again
            // after its fields are read.
            if (fastScan) {
                access.ActivateClassLevel(level);
                found = !access.Eof();
            } else {
                access.ActivateClassLevel(level);
                found = access.SeekKey(key, key2);
            }
            // Only a missing base row counts as a deleted record. A row missing at a deeper level
            // means that the record is incomplete, and that raises even when gone is given. No
            // record has been created yet, so the list is untouched.
            if (!found && i == 0 && gone) {
                access.CloseKey();
                *gone = true;
                return nullptr;
            }
            if (!found) {
                const std::string text =
                    owner ? "Key data not located " + std::to_string(key) + " for Class:" + actual->ClassName() +
                                " at classlevel:" + level->ClassName() + " Owned By Class:" + owner->ClassName() +
                                ", Key=" + std::to_string(owner->GetPrimaryKey())
                          : "Key data not located " + std::to_string(key) + " for Class:" + actual->ClassName() +
                                " at level:" + level->ClassName();
                KroLog(text, kltError);
                throw Exception(text);
            }
            if (i == 0) {
                // The base row names the class the record was stored as, which may be a descendant
                // of the one asked for. The record is created as that class, and its remaining
                // levels are read after the base.
                actual = access.GetDerivedClass();
                if (!actual)
                    throw Exception("Derived_ of " + std::to_string(key) + " in " + level->ClassName() +
                                    " names no registered class");
                if (fastScan && actual != itemClass)
                    throw Exception(
                        "UseBaseClassFastScan cannot be used on classes that have subclasses, or are decendants");
                if (items) {
                    item = items->Add(actual);
                } else {
                    created = actual->Create();
                    item = created.get();
                }
                // Walks from the stored class up to the base and inserts at the front, which gives
                // top-down order. For a leaf under a middle class under the base, the chain
                // becomes middle, leaf, and the levels become base, middle, leaf. When the stored
                // class is the base itself, the chain is empty and the loop ends.
                std::vector<TItemClass> chain;
                for (TItemClass down = actual; down != levels[0]; down = down->ItemClassParent())
                    chain.insert(chain.begin(), down);
                levels.insert(levels.end(), chain.begin(), chain.end());
            }
            ReadLevelFields(*item, level);
            if (!fastScan)
                access.CloseKey();
        }
        // The record's own rows are complete and, outside a fast scan, closed by now. Owned
        // records must wait until here, since loading them calls Load again, which works through
        // the connection's access interface as well.
        item->ForceState(isPersistent);
        for (const TItemField &field : item->ItemClass()->Fields()) {
            if (field.Kind != TFieldKind::Class)
                continue;
            if (skipOwned || fastScan) {
                // Their stored associations stay as they are on the next save.
                if (field.IsList())
                    field.List(*item)->ForceState(isContentUnknown);
                continue;
            }
            LoadOwned(*item, field);
        }
        item->EndUpdate();
    } catch (...) {
        discard();
        throw;
    }
    // Ownership passes to the caller only after everything has succeeded; on an exception created
    // frees the record itself. The raw pointer returned stays valid because moving a unique_ptr
    // does not move the object.
    if (free)
        *free = std::move(created);
    return item;
}

void TKroItemAccess::ReadLevelFields(TItem &item, TItemClass level)
{
    const TKroItemTableAccessDBXpress &access = FConnection.GetAccessIntf();
    for (const TItemField &field : item.ItemClass()->Fields()) {
        // Fields lists inherited fields too, while the current row holds just this level's
        // columns. Each level therefore fills the fields it declares, and Class fields are left to
        // LoadOwned.
        if (field.DeclaringClass != level || field.Kind == TFieldKind::Class)
            continue;
        field.Set(item, FieldValue(field, access.ReadValue(field.Name)));
    }
}

void TKroItemAccess::LoadOwned(TItem &item, const TItemField &field)
{
    TKroItemAssociationsDBXpress &associations = FConnection.GetItemAssociations();
    // A local copy of the keys, so that the nested loads below, which fetch associations of their
    // own, do not disturb it.
    TIntegerList keys;
    associations.GetAssociations(item.ItemClass(), item.GetPrimaryKey(), keys, field.Name);
    if (field.IsSubItem()) {
        if (keys.Count() == 0) {
            field.SetSubItem(item, nullptr);
            return;
        }
        // An association with key 0 leaves the field as it is, whereas no association at all sets
        // it to null above.
        if (keys.Get(0) == 0)
            return;
        std::unique_ptr<TItem> sub = GetInstance(field.FieldClass, keys.Get(0), &item);
        // This reference is needed because sub is empty after the move, while the record's state
        // must still be set. The record is isReplacement during SetSubItem and ends as
        // isPersistent, like any other loaded record.
        TItem &loaded = *sub;
        loaded.ForceState(isReplacement);
        field.SetSubItem(item, std::move(sub));
        loaded.ForceState(isPersistent);
        return;
    }
    TItems &list = *field.List(item);
    if (keys.Count() == 0) {
        // PutOwned rewrites the associations of a list just when its state is isComplete, so a
        // list left in this state does not touch them on a save.
        list.ForceState(isContentUnknown);
        return;
    }
    list.BeginUpdate();
    try {
        list.Clear();
        for (int i = 0; i < keys.Count(); ++i)
            GetInstance(list.GetItemClass(), keys.Get(i), list, &item);
    } catch (...) {
        // Balances BeginUpdate before the error goes on. One member that cannot be loaded fails
        // the whole list, and with it the owner, unlike in GetInstances, which carries on with the
        // next record.
        list.EndUpdate();
        throw;
    }
    list.EndUpdate();
    list.ForceState(isComplete);
}

void TKroItemAccess::GetInstances(TItems &items)
{
    CheckThread();
    const TItemClass itemClass = items.GetItemClass();
    TKroItemTableAccessDBXpress &access = FConnection.GetAccess(itemClass);
    items.BeginUpdate();
    if (UseBaseClassFastScan) {
        try {
            // Each row of the open query is turned into a record directly, so the query must stay
            // open until the loop ends and Load does not close it. The first error ends the scan.
            for (bool row = access.First(); row; row = access.Next())
                Load(itemClass, 0, &items, nullptr, nullptr, false);
        } catch (...) {
            items.EndUpdate();
            access.Close();
            throw;
        }
        items.EndUpdate();
        access.Close();
        return;
    }
    items.Clear();
    // A class keyed by PKEY2 as well is loaded by both keys.
    const TItemField *second = itemClass->BaseClass()->FindField("PKEY2");
    if (second && second->DeclaringClass != itemClass->BaseClass())
        second = nullptr;
    // The keys are collected and the rows query closed before the first Load, because loading
    // moves the same connection's access from level to level.
    std::vector<std::pair<int, int>> keys;
    for (bool row = access.First(); row; row = access.Next())
        keys.emplace_back(static_cast<int>(access.ReadValue(itemClass->PrimaryField()).AsInteger()),
                          second ? static_cast<int>(access.ReadValue(second->Name).AsInteger()) : 0);
    access.Close();
    bool failed = false;
    for (const auto &[key, key2] : keys) {
        try {
            // Another connection may delete a listed row before it is read:
            // the list then goes without it.
            bool gone = false;
            Load(itemClass, key, &items, nullptr, nullptr, false, key2, &gone);
        } catch (const std::exception &e) {
            // One bad record does not stop the rest. With keys 5, 7 and 9 where 7 raises, the list
            // ends up with 5 and 9, the error is in the log, and the exception below tells the
            // caller that the list is incomplete.
            KroLog(ExceptionText(e), kltException);
            failed = true;
        }
    }
    items.EndUpdate();
    if (failed)
        throw Exception("GetInstance:" + itemClass->ClassName() + ". Errors we logged during this process");
}

// ---- saving ----

void TKroItemAccess::PutInstance(TItem &item)
{
    ++FPuts;
    CheckThread();
    if (NeverWritten(item.State()))
        return;
    // The record's own rows go first, then its sub-records and lists, each of which comes back
    // here for its own owned fields. Without a transaction level opened by the caller, a failure
    // further down does not undo this write through any step taken here.
    FConnection.GetAccessIntf().WriteItem(item);
    item.ForceState(isPersistent);
    for (const TItemField &field : item.ItemClass()->Fields())
        if (field.Kind == TFieldKind::Class)
            PutOwned(item, field);
}

void TKroItemAccess::PutOwned(TItem &item, const TItemField &field)
{
    TKroItemAssociationsDBXpress &associations = FConnection.GetItemAssociations();
    const TItemClass itemClass = item.ItemClass();
    const int itemKey = item.GetPrimaryKey();
    // Builds the log text for a failed owned record. The exception is rethrown after logging, so
    // with deeper nesting each owner on the way out adds its own line, and together they show the
    // path to the record that failed.
    auto failure = [&](const TItem &owned) {
        return "PutInstance Failed Saving " + owned.ClassName() + "=" + std::to_string(owned.GetPrimaryKey()) +
               " from " + itemClass->ClassName() + "=" + std::to_string(itemKey);
    };
    if (field.IsSubItem()) {
        TItem *sub = field.SubItem(item);
        if (!sub) {
            // A sub-record taken away loses its association; one never
            // loaded (SkipOwned) keeps it.
            if (item.IsModified(field.Name))
                associations.UpdateAssociations(itemClass, itemKey, TIntegerList(), field.FieldClass, field.Name);
            return;
        }
        // A key of 0 marks a record that has none yet. It has to get one before the association is
        // stored, because the association refers to the record by that key.
        if (sub->GetPrimaryKey() == 0)
            sub->SetPrimaryKey(NewKey(sub->ItemClass()));
        TIntegerList keys;
        keys.Add(sub->GetPrimaryKey());
        associations.UpdateAssociations(itemClass, itemKey, keys, sub->ItemClass(), field.Name);
        try {
            PutInstance(*sub);
        } catch (...) {
            KroLog(failure(*sub), kltException);
            throw;
        }
        return;
    }
    TItems &list = *field.List(item);
    TIntegerList keys;
    // A first pass gives every member a key, so that the associations can be written once with the
    // complete list in list order. The members themselves are saved in the second pass.
    for (int i = 0; i < list.Count(); ++i) {
        TItem *member = list.GetItem(i);
        if (member->GetPrimaryKey() == 0)
            member->SetPrimaryKey(NewKey(member->ItemClass()));
        keys.Add(member->GetPrimaryKey());
    }
    // A list whose content is known is stored as it is, also when it became
    // empty; one never loaded (SkipOwned) keeps its associations.
    if (list.State() == isComplete)
        associations.UpdateAssociations(itemClass, itemKey, keys, list.GetItemClass(), field.Name);
    for (int i = 0; i < list.Count(); ++i) {
        TItem &member = *list.GetItem(i);
        try {
            PutInstance(member);
        } catch (...) {
            KroLog(failure(member) + ", FieldList Index=" + std::to_string(i), kltException);
            throw;
        }
    }
}

void TKroItemAccess::PutInstances(TItems &items)
{
    // Stops at the first record that raises; those before it have been written, and undoing them
    // is up to the caller's transaction.
    for (int i = 0; i < items.Count(); ++i)
        PutInstance(*items.GetItem(i));
}

// ---- deleting ----

bool TKroItemAccess::DestroyInstance(TItem &item)
{
    CheckThread();
    if (NeverWritten(item.State()))
        return false;
    // A record newly created and still without a key has no row to delete.
    if (item.GetPrimaryKey() == 0 && item.State() == isCreated)
        return false;
    const bool destroyed = Destroy(item.ItemClass(), item.GetPrimaryKey(), &item);
    ++FQueries;
    return destroyed;
}

bool TKroItemAccess::DestroyInstanceID(TItemClass itemClass, int key)
{
    return Destroy(itemClass, key, nullptr);
}

bool TKroItemAccess::Destroy(TItemClass itemClass, int key, const TItem *item)
{
    CheckThread();
    ++FQueries;
    TKroIBSessionManager &session = FConnection.Session();
    // A deletion that fails half-way is undone to here.
    bool levelOpen = false;
    try {
        // Calls the session directly and not this class's StartTransaction, so the start time and
        // counters of a running transaction are kept. Inside an open transaction this is a
        // savepoint, and a failed deletion leaves the caller's earlier work in place.
        session.StartTransaction();
        levelOpen = true;
        TKroItemTableAccessDBXpress &access = FConnection.GetAccess(itemClass);
        // Goes from itemClass up to the last class below TItem, so rows at levels below itemClass
        // are not visited. A level without a row is passed over, and the answer is true even if no
        // row was found.
        for (TItemClass level = itemClass; level != &TItem::StaticClass(); level = level->ItemClassParent()) {
            access.ActivateClassLevel(level);
            if (access.SeekKey(key, item ? SecondKey(*item, level) : 0))
                access.Delete();
            access.CloseKey();
        }
        // Removes the associations stored for this key. The owned records are not deleted here; a
        // caller that wants them gone destroys them itself.
        FConnection.GetItemAssociations().RemoveAssociations(itemClass, key);
        // Cleared before the end, so that when EndTransaction itself raises, the handler does not
        // try a rollback as well.
        levelOpen = false;
        session.EndTransaction();
        return true;
    } catch (const std::exception &e) {
        if (levelOpen) {
            try {
                session.RollbackTransaction();
            } catch (const std::exception &rollback) {
                KroLogExcept(rollback, "TKroItemAccess.DestroyInstanceID");
            }
        }
        KroLog("Failed to Destroy " + itemClass->ClassName() + "=" + std::to_string(key) + " " + ExceptionText(e),
               kltException);
        // Failures derived from std::exception are logged and answered with false, not raised, so
        // the caller must check the result to learn that the record is still there.
        return false;
    }
}

// ---- queries ----

void TKroItemAccess::GetKeyQuery(TIntegerList &keys, TItemClass itemClass, const TKroItemFilter &filter)
{
    CheckThread();
    ++FQueries;
    FConnection.GetAccess(itemClass).GetKeyQuery(keys, itemClass, filter);
}

void TKroItemAccess::SetRowQuery(TItemClass itemClass, const TKroItemFilter &filter)
{
    CheckThread();
    FConnection.GetAccess(itemClass).SetRowQuery(itemClass, filter);
}

std::shared_ptr<TKroItemFilter> TKroItemAccess::NewFilter() const
{
    // Touches no connection, so it needs no thread check.
    return std::make_shared<TKroItemFilter>();
}

void TKroItemAccess::ExecSQLUpdate(const std::string &sql, const TFbParams &params)
{
    CheckThread();
    ++FQueries;
    FConnection.GetAccessIntf().ExecSQLUpdate(sql, params);
}

TVariant TKroItemAccess::ExecSQLAggregate(const std::string &sql, const TFbParams &params)
{
    CheckThread();
    ++FQueries;
    return FConnection.GetAccessIntf().ExecSQLAggregate(sql, params);
}

std::string TKroItemAccess::ClassNameToTable(TItemClass itemClass)
{
    CheckThread();
    return FConnection.GetItemStructures().TableNameOfClass(itemClass);
}

std::string TKroItemAccess::PropertyNameToField(TItemClass itemClass, std::string_view fieldName)
{
    CheckThread();
    return FConnection.GetItemStructures().FieldNameOfClass(itemClass, fieldName);
}

int TKroItemAccess::NewKey(TItemClass itemClass, int)
{
    CheckThread();
    ++FQueries;
    return FConnection.GetKey(itemClass);
}

} // namespace kroshare
