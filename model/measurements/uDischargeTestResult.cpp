#include "model/measurements/uDischargeTestResult.h"

KRO_ITEM_IMPLEMENTATION(TDischargeTestResult, TDischargeTestResult_RulesBase, "DischargeTestResult",
                        "DischargeTestResultID", 1, TDischargeTestResult_FIELDS)
