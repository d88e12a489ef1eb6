/*
 * Implements the test-result record at object version 1; its key is the second field listed.
 */
#include "model/measurements/uDischargeTestResult.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDischargeTestResult, TDischargeTestResult_RulesBase, "DischargeTestResult",
                        "DischargeTestResultID", 1, TDischargeTestResult_FIELDS)

} // namespace model
