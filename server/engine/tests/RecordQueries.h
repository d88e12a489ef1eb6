#pragma once

#include "EngineDatabase.h"

#include "uIntegerList.h"
#include "uItems.h"
#include "uKroItemAccess.h"
#include "uKroItemAccessPool.h"

#include <set>

// The database of the record query tests, with seeding of any record class,
// also of those the layer only reads.
class RecordQueries : public EngineDatabase {
protected:
    // A new record filled by `fill` and stored in a transaction of its own
    // (or in the open one); answers its key.
    template <typename T, typename TFill>
    int Add(TFill fill)
    {
        const std::unique_ptr<T> record = T::Create();
        fill(*record);
        record->EndUpdate();
        Store(*record);
        return record->GetPrimaryKey();
    }

    static void Store(TItem &record)
    {
        TKroItemAccessLock access;
        access->PutInstance(record);
    }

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
};
