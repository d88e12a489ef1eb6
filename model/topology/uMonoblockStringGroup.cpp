/*
 * Expands the shared item macro for TMonoblockStringGroup, whose field list includes the strings
 * it holds.
 */
#include "model/topology/uMonoblockStringGroup.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TMonoblockStringGroup, TMonoblockStringGroup_RulesBase, "MonoblockStringGroup",
                        "MonoblockStringGroupID", 21, TMonoblockStringGroup_FIELDS)

} // namespace model
