/*
 * Expands the shared item macro for the join of string group and device input, using its rules
 * base as it stands.
 */
#include "model/topology/uMonoblockStringGroupDeviceInputJoin.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TMonoblockStringGroupDeviceInputJoin, TMonoblockStringGroupDeviceInputJoin_RulesBase,
                        "MonoblockStringGroupDeviceInputJoin", "MonoblockStringGroupDeviceInputJoinID", 21,
                        TMonoblockStringGroupDeviceInputJoin_FIELDS)

} // namespace model
