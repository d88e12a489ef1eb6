#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// A variation limit of one element (SHID) of a controller, per R3302
// measurement type (MTID) and charge state.

#define TVariationLimit_FIELDS(F) \
    F(Integer, VariationLimitID)  \
    F(Integer, R3300ID)           \
    F(Integer, SHID)              \
    F(Integer, MTID)              \
    F(Integer, StringState)       \
    F(Single, Limit)

namespace model {

class TVariationLimit : public TItem {
    KRO_ITEM(TVariationLimit, TItem, TVariationLimit_FIELDS)
};
KRO_ITEM_RULES(TVariationLimit, TVariationLimit_FIELDS)

class TVariationLimits : public TItems {
    KRO_ITEMS(TVariationLimits, TVariationLimit)
};

} // namespace model
