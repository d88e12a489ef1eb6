#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// A row the server adds at every start (FirstTime set, LastTime 0) and at
// every stop (LastTime set, FirstTime 0); rows are never merged.

#define TServerActivity_FIELDS(F)   \
    F(Integer, ServerActivityID)    \
    F(String<32>, Version)          \
    F(DateTime, FirstTime)          \
    F(DateTime, LastTime)

namespace model {

class TServerActivity : public TItem {
    KRO_ITEM(TServerActivity, TItem, TServerActivity_FIELDS)
};
KRO_ITEM_RULES(TServerActivity, TServerActivity_FIELDS)

class TServerActivities : public TItems {
    KRO_ITEMS(TServerActivities, TServerActivity)
};

} // namespace model
