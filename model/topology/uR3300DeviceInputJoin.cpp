/*
 * Expands the shared item macro for the join of R3300 and device input, with its plain rules base.
 */
#include "model/topology/uR3300DeviceInputJoin.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TR3300DeviceInputJoin, TR3300DeviceInputJoin_RulesBase, "R3300DeviceInputJoin",
                        "R3300DeviceInputJoinID", 21, TR3300DeviceInputJoin_FIELDS)

} // namespace model
