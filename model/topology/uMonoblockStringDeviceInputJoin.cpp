/*
 * Expands the shared item macro for the join of string and device input, using its rules base as
 * it stands.
 */
#include "model/topology/uMonoblockStringDeviceInputJoin.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TMonoblockStringDeviceInputJoin, TMonoblockStringDeviceInputJoin_RulesBase,
                        "MonoblockStringDeviceInputJoin", "MonoblockStringDeviceInputJoinID", 21,
                        TMonoblockStringDeviceInputJoin_FIELDS)

} // namespace model
