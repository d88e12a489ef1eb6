#include "model/topology/uMonoblockSpec.h"

KRO_ITEM_IMPLEMENTATION(TMonoblockSpec, TMonoblockSpec_RulesBase, "MonoblockSpec", "MonoblockSpecID", 21,
                        TMonoblockSpec_FIELDS)
