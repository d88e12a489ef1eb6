#pragma once

#include "KroShare/uItemClass.h"

// A task of the operators' planner, owned by its resource (TvpResourceItem)
// and stored in a table of its own, the last of the persisted classes. No
// rules: the hooks of the rules base do nothing.

#define TvpTaskItem_FIELDS(F)      \
    F(Integer, vpTaskItemID)       \
    F(DateTime, DueDate)           \
    F(String<20>, Description)     \
    F(String<20>, Details)         \
    F(Boolean, Complete)           \
    F(DateTime, CreatedOn)         \
    F(DateTime, CompletedOn)       \
    F(Integer, Priority)           \
    F(Integer, Category)           \
    F(String<100>, UserField0)     \
    F(String<20>, UserField1)      \
    F(String<20>, UserField2)      \
    F(String<20>, UserField3)      \
    F(String<20>, UserField4)      \
    F(String<20>, UserField5)      \
    F(String<20>, UserField6)      \
    F(String<20>, UserField7)      \
    F(String<20>, UserField8)      \
    F(String<20>, UserField9)

namespace kroshare {

class TvpTaskItem : public TItem {
    KRO_ITEM(TvpTaskItem, TItem, TvpTaskItem_FIELDS)
};
KRO_ITEM_RULES(TvpTaskItem, TvpTaskItem_FIELDS)

class TvpTaskItems : public TItems {
    KRO_ITEMS(TvpTaskItems, TvpTaskItem)
};

} // namespace kroshare
