#pragma once

#include "KroShare/uItemClass.h"
#include "model/topology/uMonoblockLocation.h"
#include "model/uModelNamespace.h"

// A battery string of a controller with its monoblock locations in
// ascending MonoblockIndex. StringIndex is the string's number on the
// controller, the number its device inputs carry. Reached only through its
// string group.

#define TMonoblockString_FIELDS(F)                      \
    F(Integer, MonoblockStringID)                       \
    F(Integer, StringIndex)                             \
    F(List<TMonoblockLocations>, MonoblockLocations)

namespace model {

class TMonoblockString : public TItem {
    KRO_ITEM(TMonoblockString, TItem, TMonoblockString_FIELDS)
};
KRO_ITEM_RULES(TMonoblockString, TMonoblockString_FIELDS)

class TMonoblockStrings : public TItems {
    KRO_ITEMS(TMonoblockStrings, TMonoblockString)
};

} // namespace model
