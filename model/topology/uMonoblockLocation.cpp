#include "model/topology/uMonoblockLocation.h"

KRO_ITEM_IMPLEMENTATION(TMonoblockLocation, TMonoblockLocation_RulesBase, "MonoblockLocation", "MonoblockLocationID",
                        21, TMonoblockLocation_FIELDS)
