#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// One monoblock position of a string. MonoblockIndex is the monoblock's
// number on the controller, the number its device inputs carry; no two
// locations of one controller share it. Reached only through its string.

#define TMonoblockLocation_FIELDS(F)    \
    F(Integer, MonoblockLocationID)     \
    F(Integer, MonoblockIndex)

namespace model {

class TMonoblockLocation : public TItem {
    KRO_ITEM(TMonoblockLocation, TItem, TMonoblockLocation_FIELDS)
};
KRO_ITEM_RULES(TMonoblockLocation, TMonoblockLocation_FIELDS)

class TMonoblockLocations : public TItems {
    KRO_ITEMS(TMonoblockLocations, TMonoblockLocation)
};

} // namespace model
