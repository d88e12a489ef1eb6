#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// A physical monoblock with its life data, placed at a location through a
// TMonoblockAssetLocationJoin. MonoblockSpecID names its TMonoblockSpec
// (0: none).

#define TMonoblockAsset_FIELDS(F)       \
    F(Integer, MonoblockAssetID)        \
    F(Integer, AgeAtInstallation)       \
    F(DateTime, CommissionDate)         \
    F(DateTime, DecommissionDate)       \
    F(Single, FinalCapacity)            \
    F(Single, InitialCapacity)          \
    F(DateTime, InstallationDate)       \
    F(Integer, MonoblockSpecID)

namespace model {

class TMonoblockAsset : public TItem {
    KRO_ITEM(TMonoblockAsset, TItem, TMonoblockAsset_FIELDS)
};
KRO_ITEM_RULES(TMonoblockAsset, TMonoblockAsset_FIELDS)

class TMonoblockAssets : public TItems {
    KRO_ITEMS(TMonoblockAssets, TMonoblockAsset)
};

} // namespace model
