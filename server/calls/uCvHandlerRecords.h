#pragma once

#include "KroShare/uItem.h"
#include "KroShare/uKroExceptions.h"
#include "server/settings/uServerNamespace.h"

#include <memory>

namespace server {

// The record a call's request carries, as the class the call names. A
// record of another class, or none, fails the call: a handler never works
// on a record it did not ask for.
template <class T>
std::unique_ptr<T> RecordAs(std::unique_ptr<TItem> record)
{
    auto *typed = dynamic_cast<T *>(record.get());
    if (!typed)
        throw EConvertError("Invalid class typecast");
    record.release();
    return std::unique_ptr<T>(typed);
}

// A fresh record of the class, out of its update bracket: what a call
// answers when nothing has the key asked for.
template <class T>
std::unique_ptr<T> EmptyRecord()
{
    auto record = T::Create();
    record->EndUpdate();
    return record;
}

} // namespace server
