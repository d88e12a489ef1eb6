/*
 * Expands the shared item macro for the join of asset and location, using its rules base as it
 * stands.
 */
#include "model/topology/uMonoblockAssetLocationJoin.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TMonoblockAssetLocationJoin, TMonoblockAssetLocationJoin_RulesBase,
                        "MonoblockAssetLocationJoin", "MonoblockAssetLocationJoinID", 21,
                        TMonoblockAssetLocationJoin_FIELDS)

} // namespace model
