#pragma once

#include "KroShare/uItem.h"
#include "KroShare/uItemClass.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"

#include <memory>
#include <string>

using namespace kroshare;

// Helpers on committed records. The calling thread must have a database open
// for the item layer.

// A committed record of class T filled by the call; answers its key.
template <typename T, typename TFill>
int Stored(TFill fill)
{
    auto record = T::Create();
    fill(*record);
    record->EndUpdate();
    TKroItemAccessLock access;
    access->PutInstance(*record);
    return record->GetPrimaryKey();
}

// Loads the stored record of class T, lets the call change it and stores it
// again.
template <typename T, typename TChange>
void Change(int key, TChange change)
{
    TKroItemAccessLock access;
    std::unique_ptr<T> record = access->Get<T>(key);
    {
        TItemUpdate bracket(*record);
        change(*record);
    }
    access->PutInstance(*record);
}

// Whether the class's table has a committed row of the key.
inline bool Exists(TItemClass itemClass, int key)
{
    TKroItemAccessLock access;
    return access
               ->ExecSQLAggregate("SELECT COUNT(*) FROM " + access->ClassNameToTable(itemClass) +
                                      " WHERE PKEY = :KEY",
                                  {{"KEY", key}})
               .AsInteger() == 1;
}

// Committed rows of the class's table, those that meet the SQL condition
// when one is given.
inline int Count(TItemClass itemClass, const std::string &condition = "")
{
    TKroItemAccessLock access;
    return static_cast<int>(access
                                ->ExecSQLAggregate("SELECT COUNT(*) FROM " + access->ClassNameToTable(itemClass) +
                                                   (condition.empty() ? "" : " WHERE " + condition))
                                .AsInteger());
}

// Every committed record of the list's class and its subclasses.
template <typename TList>
std::unique_ptr<TList> StoredRecords()
{
    auto list = std::make_unique<TList>();
    TKroItemAccessLock access;
    access->GetInstances(*list);
    return list;
}
