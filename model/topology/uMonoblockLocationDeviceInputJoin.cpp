/*
 * Expands the shared item macro for the join of monoblock location and device input, using its
 * rules base as it stands.
 */
#include "model/topology/uMonoblockLocationDeviceInputJoin.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TMonoblockLocationDeviceInputJoin, TMonoblockLocationDeviceInputJoin_RulesBase,
                        "MonoblockLocationDeviceInputJoin", "MonoblockLocationDeviceInputJoinID", 21,
                        TMonoblockLocationDeviceInputJoin_FIELDS)

} // namespace model
