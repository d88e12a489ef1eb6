#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// Places a monoblock asset at a location. Carries the controller's key so
// that a controller's placements come back by one query on R3300ID.

#define TMonoblockAssetLocationJoin_FIELDS(F)   \
    F(Integer, MonoblockAssetLocationJoinID)    \
    F(Integer, MonoblockAssetID)                \
    F(Integer, MonoblockLocationID)             \
    F(Integer, R3300ID)

namespace model {

class TMonoblockAssetLocationJoin : public TItem {
    KRO_ITEM(TMonoblockAssetLocationJoin, TItem, TMonoblockAssetLocationJoin_FIELDS)
};
KRO_ITEM_RULES(TMonoblockAssetLocationJoin, TMonoblockAssetLocationJoin_FIELDS)

class TMonoblockAssetLocationJoins : public TItems {
    KRO_ITEMS(TMonoblockAssetLocationJoins, TMonoblockAssetLocationJoin)
};

} // namespace model
