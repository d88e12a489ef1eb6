#include "model/limits/uStringLimit.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TStringLimit, TStringLimit_RulesBase, "StringLimit", "StringLimitID", 1, TStringLimit_FIELDS)

} // namespace model
