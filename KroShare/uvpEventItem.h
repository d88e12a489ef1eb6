#pragma once

#include "KroShare/uItemClass.h"

// A calendar event of the operators' planner; ResourceID names the
// resource that owns it. The planner records have no rules: their hooks are
// those of the rules base, which do nothing.

#define TvpEventItem_FIELDS(F)      \
    F(Integer, vpEventItemID)       \
    F(Boolean, AllDayEvent)         \
    F(DateTime, StartTime)          \
    F(DateTime, EndTime)            \
    F(String<60>, Description)      \
    F(String<280>, Note)            \
    F(Integer, Category)            \
    F(Boolean, AlarmSet)            \
    F(Integer, AlarmAdv)            \
    F(Integer, AlarmAdvType)        \
    F(Integer, RepeatCode)          \
    F(DateTime, RepeatRangeEnd)     \
    F(String<100>, UserField0)      \
    F(String<100>, UserField1)      \
    F(String<100>, UserField2)      \
    F(String<100>, UserField3)      \
    F(String<100>, UserField4)      \
    F(String<100>, UserField5)      \
    F(String<100>, UserField6)      \
    F(String<100>, UserField7)      \
    F(String<100>, UserField8)      \
    F(String<20>, UserField9)       \
    F(Integer, ResourceID)          \
    F(Integer, CustInterval)

namespace kroshare {

class TvpEventItem : public TItem {
    KRO_ITEM(TvpEventItem, TItem, TvpEventItem_FIELDS)
};
KRO_ITEM_RULES(TvpEventItem, TvpEventItem_FIELDS)

class TvpEventItems : public TItems {
    KRO_ITEMS(TvpEventItems, TvpEventItem)
};

} // namespace kroshare
