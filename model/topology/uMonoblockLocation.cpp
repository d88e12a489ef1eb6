/*
 * Expands the shared item macro for TMonoblockLocation, using its rules base as it stands.
 */
#include "model/topology/uMonoblockLocation.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TMonoblockLocation, TMonoblockLocation_RulesBase, "MonoblockLocation", "MonoblockLocationID",
                        21, TMonoblockLocation_FIELDS)

} // namespace model
