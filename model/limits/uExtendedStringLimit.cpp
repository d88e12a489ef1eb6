#include "model/limits/uExtendedStringLimit.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TExtendedStringLimit, TExtendedStringLimit_RulesBase, "ExtendedStringLimit",
                        "ExtendedStringLimitID", 1, TExtendedStringLimit_FIELDS)

} // namespace model
