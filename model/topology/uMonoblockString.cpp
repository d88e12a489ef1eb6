#include "model/topology/uMonoblockString.h"

KRO_ITEM_IMPLEMENTATION(TMonoblockString, TMonoblockString_RulesBase, "MonoblockString", "MonoblockStringID", 21,
                        TMonoblockString_FIELDS)
