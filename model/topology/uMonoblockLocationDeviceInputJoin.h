#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// Attaches a monoblock-level device input (block voltage, ohmic value,
// block temperature) to its location; selected by the controller's R3300ID.

#define TMonoblockLocationDeviceInputJoin_FIELDS(F)     \
    F(Integer, MonoblockLocationDeviceInputJoinID)      \
    F(Integer, MonoblockLocationID)                     \
    F(Integer, DeviceInputID)                           \
    F(Integer, R3300ID)

namespace model {

class TMonoblockLocationDeviceInputJoin : public TItem {
    KRO_ITEM(TMonoblockLocationDeviceInputJoin, TItem, TMonoblockLocationDeviceInputJoin_FIELDS)
};
KRO_ITEM_RULES(TMonoblockLocationDeviceInputJoin, TMonoblockLocationDeviceInputJoin_FIELDS)

class TMonoblockLocationDeviceInputJoins : public TItems {
    KRO_ITEMS(TMonoblockLocationDeviceInputJoins, TMonoblockLocationDeviceInputJoin)
};

} // namespace model
