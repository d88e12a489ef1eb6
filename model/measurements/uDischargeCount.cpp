/*
 * Implements the discharge-count record from its field list at object version 1.
 */
#include "model/measurements/uDischargeCount.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDischargeCount, TDischargeCount_RulesBase, "DischargeCount", "DischargeCountID", 1,
                        TDischargeCount_FIELDS)

} // namespace model
