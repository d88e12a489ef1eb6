#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// A change of event state with the counts before and after, as record XML.

#define TEventStateChange_FIELDS(F)  \
    F(Integer, EventStateChangeID)   \
    F(Integer, Id)                   \
    F(String<3>, StateFrom)          \
    F(String<3>, StateTo)            \
    F(Integer, StateFromCount)       \
    F(Integer, StateToCount)

namespace model {

class TEventStateChange : public TItem {
    KRO_ITEM(TEventStateChange, TItem, TEventStateChange_FIELDS)
};
KRO_ITEM_RULES(TEventStateChange, TEventStateChange_FIELDS)

class TEventStateChanges : public TItems {
    KRO_ITEMS(TEventStateChanges, TEventStateChange)
};

} // namespace model
