#pragma once

#include "KroShare/uItemClass.h"
#include "KroShare/uvpEventItem.h"
#include "KroShare/uvpTaskItem.h"

// A resource of the operators' planner with its events and tasks. The
// stored layout puts the key fourteenth, after the texts, and the two owned
// lists last. No rules: the hooks of the rules base do nothing.

#define TvpResourceItem_FIELDS(F)        \
    F(Boolean, Active)                   \
    F(String<100>, Description)          \
    F(String<290>, Notes)                \
    F(String<100>, UserField0)           \
    F(String<100>, UserField1)           \
    F(String<20>, UserField2)            \
    F(String<20>, UserField3)            \
    F(String<20>, UserField4)            \
    F(String<20>, UserField5)            \
    F(String<20>, UserField6)            \
    F(String<20>, UserField7)            \
    F(String<20>, UserField8)            \
    F(String<20>, UserField9)            \
    F(Integer, vpResourceItemID)         \
    F(List<TvpEventItems>, vpEventItems) \
    F(List<TvpTaskItems>, vpTaskItems)

namespace kroshare {

class TvpResourceItem : public TItem {
    KRO_ITEM(TvpResourceItem, TItem, TvpResourceItem_FIELDS)
};
KRO_ITEM_RULES(TvpResourceItem, TvpResourceItem_FIELDS)

class TvpResourceItems : public TItems {
    KRO_ITEMS(TvpResourceItems, TvpResourceItem)
};

} // namespace kroshare
