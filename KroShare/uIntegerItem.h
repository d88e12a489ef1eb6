#pragma once

#include "KroShare/uItemClass.h"

// A keyed integer, held in memory and transferred only.

#define TIntegerItem_FIELDS(F) \
    F(Integer, IntegerItemID)  \
    F(Integer, Value)

namespace kroshare {

class TIntegerItem : public TItem {
    KRO_ITEM(TIntegerItem, TItem, TIntegerItem_FIELDS)
};
KRO_ITEM_RULES(TIntegerItem, TIntegerItem_FIELDS)

class TIntegerItems : public TItems {
    KRO_ITEMS(TIntegerItems, TIntegerItem)
};

} // namespace kroshare
