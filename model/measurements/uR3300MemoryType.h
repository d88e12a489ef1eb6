#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// Describes one kind of R3300 memory. Kept in the database; no part of the
// system fills or reads it beyond the generic record handling.

#define TR3300MemoryType_FIELDS(F)     \
    F(Integer, R3300MemoryTypeID)      \
    F(String<20>, Description)         \
    F(Boolean, IsTriggered)            \
    F(Integer, ModMemoryType)          \
    F(Integer, Samples)                \
    F(Integer, SecondsPerIntervalUnit)

namespace model {

class TR3300MemoryType : public TItem {
    KRO_ITEM(TR3300MemoryType, TItem, TR3300MemoryType_FIELDS)
};
KRO_ITEM_RULES(TR3300MemoryType, TR3300MemoryType_FIELDS)

class TR3300MemoryTypes : public TItems {
    KRO_ITEMS(TR3300MemoryTypes, TR3300MemoryType)
};

} // namespace model
