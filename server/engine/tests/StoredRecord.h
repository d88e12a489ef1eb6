#pragma once

#include "KroShare/uItem.h"
#include "KroShare/uItemClass.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"

#include <memory>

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
