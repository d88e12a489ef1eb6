#pragma once

#include "KroShare/uItemClass.h"

// A field row of the database catalogue ("META_F_"): which field of a class
// level went to which column. Kept in memory by the catalogue, never stored
// as a record itself.

#define TItemFieldStructure_FIELDS(F)  \
    F(Integer, ItemFieldStructureID)   \
    F(String<60>, ItemFieldName)       \
    F(Integer, ItemFieldIndex)         \
    F(String<>, EntityField)           \
    F(Integer, ItemClassStructureID)

namespace kroshare {

class TItemFieldStructure : public TItem {
    KRO_ITEM(TItemFieldStructure, TItem, TItemFieldStructure_FIELDS)

public:
    // The column name is the catalogue's own bookkeeping: set without change
    // tracking.
    void StoreEntityField(std::string value) { FEntityField = std::move(value); }
};
KRO_ITEM_RULES(TItemFieldStructure, TItemFieldStructure_FIELDS)

class TItemFieldStructures : public TItems {
    KRO_ITEMS(TItemFieldStructures, TItemFieldStructure)
};

} // namespace kroshare
