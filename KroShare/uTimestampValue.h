#pragma once

#include "KroShare/uItemClass.h"

// A keyed point in time, held in memory and transferred only. Its setter
// compares date-times exactly, as every date-time field does.

#define TTimestampValue_FIELDS(F)  \
    F(Integer, TimestampValueID)   \
    F(DateTime, Value)

namespace kroshare {

class TTimestampValue : public TItem {
    KRO_ITEM(TTimestampValue, TItem, TTimestampValue_FIELDS)
};
KRO_ITEM_RULES(TTimestampValue, TTimestampValue_FIELDS)

class TTimestampValues : public TItems {
    KRO_ITEMS(TTimestampValues, TTimestampValue)
};

} // namespace kroshare
