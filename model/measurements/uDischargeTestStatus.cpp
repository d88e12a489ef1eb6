/*
 * Implements the test-status record from its field list, keyed by DischargeTestStatusID, at object
 * version 1.
 */
#include "model/measurements/uDischargeTestStatus.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDischargeTestStatus, TDischargeTestStatus_RulesBase, "DischargeTestStatus",
                        "DischargeTestStatusID", 1, TDischargeTestStatus_FIELDS)

} // namespace model
