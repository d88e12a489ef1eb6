#pragma once

#include "KroShare/uItem.h"
#include "KroShare/uItems.h"
#include "KroShare/uKroExceptions.h"
#include "protocol/uCvParamReader.h"

#include <string>

// A record of a reply, read into the list that owns it, as the class the
// stub expects: a record of any other class is taken out of the list again
// and raises EConvertError, so a caller never works on a record it does not
// know. nullptr for a missing record.
template <class T>
T *GetItemAs(TCvParamRIndyCompression &reader, TItems &owner)
{
    TItem *item = reader.GetItem(owner);
    if (!item)
        return nullptr;
    if (auto *typed = dynamic_cast<T *>(item))
        return typed;
    const std::string read = item->ClassName();
    owner.Remove(item);
    throw EConvertError("Invalid class typecast: " + read + " read where " + T::StaticClass().ClassName() +
                        " was expected");
}
