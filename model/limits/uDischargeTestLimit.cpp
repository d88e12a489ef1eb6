#include "model/limits/uDischargeTestLimit.h"

KRO_ITEM_IMPLEMENTATION(TDischargeTestLimit, TDischargeTestLimit_RulesBase, "DischargeTestLimit",
                        "DischargeTestLimitID", 1, TDischargeTestLimit_FIELDS)
