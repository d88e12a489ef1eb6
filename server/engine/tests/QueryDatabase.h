#pragma once

#include "KroShare/uIntegerList.h"
#include "KroShare/uItems.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "server/engine/tests/EngineDatabase.h"
#include "testing/uStoredRecord.h"
#include "testing/uLockHolder.h"
#include "testing/uTestSupport.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace kroshare;
using namespace server;

// Keys in ascending order: queries return them in the database's order.
inline std::vector<int> Sorted(const TIntegerList &keys)
{
    std::vector<int> sorted;
    for (int i = 0; i < keys.Count(); ++i)
        sorted.push_back(keys.Get(i));
    std::ranges::sort(sorted);
    return sorted;
}

// The keys of a list's records, in list order.
inline std::vector<int> KeysOf(const TItems &list)
{
    std::vector<int> keys;
    for (int i = 0; i < list.Count(); ++i)
        keys.push_back(list.GetItem(i)->GetPrimaryKey());
    return keys;
}

inline std::vector<int> SortedKeysOf(const TItems &list)
{
    std::vector<int> keys = KeysOf(list);
    std::ranges::sort(keys);
    return keys;
}

// Holds an uncommitted change of one row on a connection of its own until it
// goes. Transactions do not wait for locks, so a write of that row elsewhere
// fails at once: the way to make the database refuse a delete or a save.
class TRowLock {
public:
    TRowLock(TItemClass itemClass, int key)
        : FHolder([this, itemClass, key] { Take(itemClass, key); }, [this] { Give(); })
    {
        if (!FError.empty())
            throw Exception("Row lock not taken: " + FError);
    }

private:
    void Take(TItemClass itemClass, int key)
    {
        try {
            FOODB.StartTransaction();
            FOODB.ExecuteUpdateQuery("UPDATE " + FOODB.GetTableName(itemClass) + " SET PKEY = PKEY WHERE PKEY = :KEY",
                                     {{"KEY", key}});
        } catch (const std::exception &e) {
            FError = e.what();
        }
    }

    void Give()
    {
        if (FOODB.NestingCount() > 0)
            FOODB.CommitAndEnd(true);
    }

    TVeltoServerOODB FOODB;
    std::string FError;
    TLockHolder FHolder; // last: it takes the lock once the rest exists
};

// A scratch database whose records the tests store and read back through the
// item access itself, apart from the layer under test.
class QueryDatabase : public EngineDatabase {
protected:
    // Key query results compared as sets: the database fixes no order.
    static std::set<int> Keys(const TIntegerList &keys)
    {
        std::set<int> result;
        for (int i = 0; i < keys.Count(); ++i)
            result.insert(keys.Get(i));
        return result;
    }

    static std::set<int> Keys(const TItems &list)
    {
        std::set<int> result;
        for (int i = 0; i < list.Count(); ++i)
            result.insert(list.GetItem(i)->GetPrimaryKey());
        return result;
    }

    template <typename T>
    std::unique_ptr<T> Loaded(int key)
    {
        TKroItemAccessLock access;
        return access->Get<T>(key);
    }

    struct TDeleteCase {
        const char *Name;
        TItemClass Class;
        std::function<int()> Seed; // stores one record, answers its key
        std::function<void(TVeltoServerOODB &, int key)> Delete;
    };

    // While another connection holds the row, the delete raises and the row
    // stays; once the row is free, the same delete removes it.
    void ExpectRefusedWhileLocked(const TDeleteCase &deleteCase)
    {
        SCOPED_TRACE(deleteCase.Name);
        const int key = deleteCase.Seed();
        {
            TRowLock lock(deleteCase.Class, key);
            EXPECT_EQ(ErrorOf([&] { InTransaction([&](TVeltoServerOODB &db) { deleteCase.Delete(db, key); }); }),
                      "Exception: Failed to delete " + deleteCase.Class->ClassName() + "=" + std::to_string(key));
        }
        EXPECT_TRUE(Exists(deleteCase.Class, key));
        InTransaction([&](TVeltoServerOODB &db) { deleteCase.Delete(db, key); });
        EXPECT_FALSE(Exists(deleteCase.Class, key));
    }
};
