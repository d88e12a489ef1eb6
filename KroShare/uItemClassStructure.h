#pragma once

#include "KroShare/uItemClass.h"

// A class row of the database catalogue ("META_"): which record class level
// went to which table. Kept in memory by the catalogue, never stored as a
// record itself.

#define TItemClassStructure_FIELDS(F)  \
    F(Integer, ItemClassStructureID)   \
    F(String<60>, ItemClassName)       \
    F(Integer, ItemClassIndex)         \
    F(String<>, EntityName)            \
    F(Integer, ItemClassVersion)

namespace kroshare {

class TItemClassStructure : public TItem {
    KRO_ITEM(TItemClassStructure, TItem, TItemClassStructure_FIELDS)

public:
    // The table name is the catalogue's own bookkeeping: set without change
    // tracking.
    void StoreEntityName(std::string value) { FEntityName = std::move(value); }
};
KRO_ITEM_RULES(TItemClassStructure, TItemClassStructure_FIELDS)

class TItemClassStructures : public TItems {
    KRO_ITEMS(TItemClassStructures, TItemClassStructure)
};

} // namespace kroshare
