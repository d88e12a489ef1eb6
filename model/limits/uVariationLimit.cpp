#include "model/limits/uVariationLimit.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TVariationLimit, TVariationLimit_RulesBase, "VariationLimit", "VariationLimitID", 21,
                        TVariationLimit_FIELDS)

} // namespace model
