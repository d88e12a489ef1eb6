#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// The number of events in one state, as record XML.

#define TEventStateCount_FIELDS(F)  \
    F(Integer, EventStateCountID)   \
    F(String<3>, EventState)        \
    F(Integer, Count)

namespace model {

class TEventStateCount : public TItem {
    KRO_ITEM(TEventStateCount, TItem, TEventStateCount_FIELDS)
};
KRO_ITEM_RULES(TEventStateCount, TEventStateCount_FIELDS)

class TEventStateCounts : public TItems {
    KRO_ITEMS(TEventStateCounts, TEventStateCount)
};

} // namespace model
