/*
 * Expands the shared item macro for TMonoblockAsset, using its rules base as it stands.
 */
#include "model/topology/uMonoblockAsset.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TMonoblockAsset, TMonoblockAsset_RulesBase, "MonoblockAsset", "MonoblockAssetID", 21,
                        TMonoblockAsset_FIELDS)

} // namespace model
