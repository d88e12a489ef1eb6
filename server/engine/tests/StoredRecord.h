#pragma once

#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"

// A committed record of class T filled by the call; answers its key. The
// calling thread must have a database open for the item layer.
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
