#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// The make and ratings of a kind of monoblock, named by its assets.

#define TMonoblockSpec_FIELDS(F)    \
    F(Integer, MonoblockSpecID)     \
    F(String<20>, Make)             \
    F(String<20>, Model)            \
    F(Single, Capacity)             \
    F(Single, Power)

namespace model {

class TMonoblockSpec : public TItem {
    KRO_ITEM(TMonoblockSpec, TItem, TMonoblockSpec_FIELDS)
};
KRO_ITEM_RULES(TMonoblockSpec, TMonoblockSpec_FIELDS)

class TMonoblockSpecs : public TItems {
    KRO_ITEMS(TMonoblockSpecs, TMonoblockSpec)
};

} // namespace model
