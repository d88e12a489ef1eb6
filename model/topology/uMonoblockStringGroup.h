#pragma once

#include "KroShare/uItemClass.h"
#include "model/topology/uMonoblockString.h"
#include "model/uModelNamespace.h"

// The strings of a controller gathered in a group; the top of a
// controller's battery topology and, with the joins, what is selected by
// R3300ID. GroupID numbers the group within its controller.

#define TMonoblockStringGroup_FIELDS(F)             \
    F(Integer, MonoblockStringGroupID)              \
    F(Integer, R3300ID)                             \
    F(List<TMonoblockStrings>, MonoblockStrings)    \
    F(String<40>, Description)                      \
    F(Integer, GroupID)

namespace model {

class TMonoblockStringGroup : public TItem {
    KRO_ITEM(TMonoblockStringGroup, TItem, TMonoblockStringGroup_FIELDS)
};
KRO_ITEM_RULES(TMonoblockStringGroup, TMonoblockStringGroup_FIELDS)

class TMonoblockStringGroups : public TItems {
    KRO_ITEMS(TMonoblockStringGroups, TMonoblockStringGroup)
};

} // namespace model
