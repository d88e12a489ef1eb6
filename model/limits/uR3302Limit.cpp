#include "model/limits/uR3302Limit.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TR3302Limit, TR3302Limit_RulesBase, "R3302Limit", "R3302LimitID", 1, TR3302Limit_FIELDS)

} // namespace model
