#include "model/topology/uMonoblockAsset.h"

KRO_ITEM_IMPLEMENTATION(TMonoblockAsset, TMonoblockAsset_RulesBase, "MonoblockAsset", "MonoblockAssetID", 21,
                        TMonoblockAsset_FIELDS)
