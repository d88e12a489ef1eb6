#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// Ties a device input to the R3300 that measures it.

#define TR3300DeviceInputJoin_FIELDS(F) \
    F(Integer, R3300DeviceInputJoinID)  \
    F(Integer, DeviceInputID)           \
    F(Integer, R3300ID)

namespace model {

class TR3300DeviceInputJoin : public TItem {
    KRO_ITEM(TR3300DeviceInputJoin, TItem, TR3300DeviceInputJoin_FIELDS)
};
KRO_ITEM_RULES(TR3300DeviceInputJoin, TR3300DeviceInputJoin_FIELDS)

class TR3300DeviceInputJoins : public TItems {
    KRO_ITEMS(TR3300DeviceInputJoins, TR3300DeviceInputJoin)
};

} // namespace model
