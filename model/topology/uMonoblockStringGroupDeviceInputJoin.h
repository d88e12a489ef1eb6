#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// Attaches a group-level device input to its string group; selected by the
// controller's R3300ID.

#define TMonoblockStringGroupDeviceInputJoin_FIELDS(F)  \
    F(Integer, MonoblockStringGroupDeviceInputJoinID)   \
    F(Integer, DeviceInputID)                           \
    F(Integer, MonoblockStringGroupID)                  \
    F(Integer, R3300ID)

namespace model {

class TMonoblockStringGroupDeviceInputJoin : public TItem {
    KRO_ITEM(TMonoblockStringGroupDeviceInputJoin, TItem, TMonoblockStringGroupDeviceInputJoin_FIELDS)
};
KRO_ITEM_RULES(TMonoblockStringGroupDeviceInputJoin, TMonoblockStringGroupDeviceInputJoin_FIELDS)

class TMonoblockStringGroupDeviceInputJoins : public TItems {
    KRO_ITEMS(TMonoblockStringGroupDeviceInputJoins, TMonoblockStringGroupDeviceInputJoin)
};

} // namespace model
