#include "model/limits/uDischargeTestLimit.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDischargeTestLimit, TDischargeTestLimit_RulesBase, "DischargeTestLimit",
                        "DischargeTestLimitID", 1, TDischargeTestLimit_FIELDS)

} // namespace model
