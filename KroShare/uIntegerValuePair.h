#pragma once

#include "KroShare/uItemClass.h"

// An integer keyed by an integer: a small cache entry that server threads
// keep and hand over calls. Held in memory and transferred only.

#define TIntegerValuePair_FIELDS(F) \
    F(Integer, IntegerValuePairID)  \
    F(Integer, Value)

namespace kroshare {

class TIntegerValuePair : public TItem {
    KRO_ITEM(TIntegerValuePair, TItem, TIntegerValuePair_FIELDS)
};
KRO_ITEM_RULES(TIntegerValuePair, TIntegerValuePair_FIELDS)

class TIntegerValuePairs : public TItems {
    KRO_ITEMS(TIntegerValuePairs, TIntegerValuePair)
};

} // namespace kroshare
