#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// Attaches a string-level device input (string current, string voltage,
// ambient temperature) to its string; selected by the controller's R3300ID.

#define TMonoblockStringDeviceInputJoin_FIELDS(F)   \
    F(Integer, MonoblockStringDeviceInputJoinID)    \
    F(Integer, DeviceInputID)                       \
    F(Integer, MonoblockStringID)                   \
    F(Integer, R3300ID)

namespace model {

class TMonoblockStringDeviceInputJoin : public TItem {
    KRO_ITEM(TMonoblockStringDeviceInputJoin, TItem, TMonoblockStringDeviceInputJoin_FIELDS)
};
KRO_ITEM_RULES(TMonoblockStringDeviceInputJoin, TMonoblockStringDeviceInputJoin_FIELDS)

class TMonoblockStringDeviceInputJoins : public TItems {
    KRO_ITEMS(TMonoblockStringDeviceInputJoins, TMonoblockStringDeviceInputJoin)
};

} // namespace model
