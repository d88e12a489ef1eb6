/*
 * Expands the shared item macro for TMonoblockSpec, using its rules base as it stands.
 */
#include "model/topology/uMonoblockSpec.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TMonoblockSpec, TMonoblockSpec_RulesBase, "MonoblockSpec", "MonoblockSpecID", 21,
                        TMonoblockSpec_FIELDS)

} // namespace model
