/*
 * Implements the discharge-test record, keyed by DischargeTestID, at object version 21.
 */
#include "model/measurements/uDischargeTest.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDischargeTest, TDischargeTest_RulesBase, "DischargeTest", "DischargeTestID", 21,
                        TDischargeTest_FIELDS)

} // namespace model
