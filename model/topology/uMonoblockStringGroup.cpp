#include "model/topology/uMonoblockStringGroup.h"

KRO_ITEM_IMPLEMENTATION(TMonoblockStringGroup, TMonoblockStringGroup_RulesBase, "MonoblockStringGroup",
                        "MonoblockStringGroupID", 21, TMonoblockStringGroup_FIELDS)
