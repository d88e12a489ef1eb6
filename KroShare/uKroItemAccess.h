#pragma once

#include "KroShare/uFbStatement.h"
#include "KroShare/uItem.h"
#include "KroShare/uKroDateTime.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kroshare {

class TIntegerList;
class TItems;
class TKroItemAccessPool;
class TKroItemFilter;
class TKroItemTableAccessConnectionDBXpress;
struct TKroItemAccessPoolInfo;

// The one object through which a thread loads, saves, deletes and queries
// records: every depth of record as the rows of its class levels, owned
// sub-records and lists through ASSOC_, keys, and the connection's nested
// transaction. Each thread has at most one, made by the pool's Lock and freed
// at its outermost UnLock.
//
// Only the owning thread may use it; its database operations check that they
// run on that thread.
class TKroItemAccess {
public:
    // A bulk load of a flat class (no ancestors but TItem, no descendants)
    // reads every record from the rows query instead of seeking each key.
    bool UseBaseClassFastScan = false;

    // `pool` and `thread`, with the thread's connection, must outlive the
    // access; the pool frees the access before either.
    TKroItemAccess(TKroItemAccessPool &pool, TKroItemAccessPoolInfo &thread, bool firstCall);
    ~TKroItemAccess();
    TKroItemAccess(const TKroItemAccess &) = delete;
    TKroItemAccess &operator=(const TKroItemAccess &) = delete;

    void StartTransaction();
    void CommitAndEnd();
    void RollbackAndEnd();
    int ActiveTransactions() const;

    // Loads the record stored under the key as its stored class (AClass or a
    // descendant): into the list, or as a free record owned by the caller.
    // Owner serves the error text only. SkipOwned leaves sub-records and
    // lists alone (lists are then marked isContentUnknown).
    TItem *GetInstance(TItemClass itemClass, int key, TItems &items, const TItem *owner = nullptr,
                       bool skipOwned = false);
    std::unique_ptr<TItem> GetInstance(TItemClass itemClass, int key, const TItem *owner = nullptr,
                                       bool skipOwned = false);
    // The same, typed; EConvertError "Invalid class typecast" when the record
    // loads as a class that is not a T.
    template <typename T>
    std::unique_ptr<T> Get(int key, bool skipOwned = false);
    // Loads every row of the list's record class (or SetRowQuery's filter).
    void GetInstances(TItems &items);

    void PutInstance(TItem &item);
    void PutInstances(TItems &items);

    bool DestroyInstance(TItem &item);
    bool DestroyInstanceID(TItemClass itemClass, int key);

    void GetKeyQuery(TIntegerList &keys, TItemClass itemClass, const TKroItemFilter &filter);
    void SetRowQuery(TItemClass itemClass, const TKroItemFilter &filter);
    std::shared_ptr<TKroItemFilter> NewFilter() const;

    void ExecSQLUpdate(const std::string &sql, const TFbParams &params = {});
    TVariant ExecSQLAggregate(const std::string &sql, const TFbParams &params = {});

    std::string ClassNameToTable(TItemClass itemClass);
    std::string PropertyNameToField(TItemClass itemClass, std::string_view fieldName);

    // A new key from the generator of the class's hierarchy.
    int NewKey(TItemClass itemClass, int count = 1);

    // The lock nesting of the pool.
    void OpenTran();
    // Answers whether the access is to be freed (the outermost unlock).
    bool CloseTran(bool failing);

    int LockCount() const { return FLockCount; }
    int OwnerThreadID() const { return FOwnerThreadID; }
    const std::string &OwnerThreadName() const { return FOwnerThreadName; }

private:
    void CheckThread() const;
    // With gone set, a key without a row at the base level (deleted since it
    // was listed) sets *gone and loads nothing instead of raising.
    TItem *Load(TItemClass itemClass, int key, TItems *items, std::unique_ptr<TItem> *free, const TItem *owner,
                bool skipOwned, int key2 = 0, bool *gone = nullptr);
    void ReadLevelFields(TItem &item, TItemClass level);
    void LoadOwned(TItem &item, const TItemField &field);
    void PutOwned(TItem &item, const TItemField &field);
    void ReportStatistics();
    bool Destroy(TItemClass itemClass, int key, const TItem *item);

    // Constant after construction.
    TKroItemAccessPool &FPool;
    TKroItemAccessPoolInfo &FThread;
    TKroItemTableAccessConnectionDBXpress &FConnection;
    int FOwnerThreadID;
    std::string FOwnerThreadName;
    int FCommitPoint;
    // The owning thread's.
    int FLockCount = 0;
    TDateTime FStartTime;
    int FGets = 0;
    int FPuts = 0;
    int FQueries = 0;
};

template <typename T>
std::unique_ptr<T> TKroItemAccess::Get(int key, bool skipOwned)
{
    std::unique_ptr<TItem> item = GetInstance(&T::StaticClass(), key, nullptr, skipOwned);
    // A class outside the persisted list is stored through its nearest listed
    // ancestor and loads as that ancestor, which is not a T.
    if (!dynamic_cast<T *>(item.get()))
        throw EConvertError("Invalid class typecast");
    return std::unique_ptr<T>(static_cast<T *>(item.release()));
}

// The call stack text appended to the slow-transaction log line; the server
// installs GetCallStack. Empty: none.
void SetTransactionCallStackProvider(std::function<std::string()> provider);

} // namespace kroshare
