#include "model/limits/uVariationLimit.h"

KRO_ITEM_IMPLEMENTATION(TVariationLimit, TVariationLimit_RulesBase, "VariationLimit", "VariationLimitID", 21,
                        TVariationLimit_FIELDS)
