/*
 * Expands the shared item macro for TMonoblockString, whose field list includes its locations.
 */
#include "model/topology/uMonoblockString.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TMonoblockString, TMonoblockString_RulesBase, "MonoblockString", "MonoblockStringID", 21,
                        TMonoblockString_FIELDS)

} // namespace model
