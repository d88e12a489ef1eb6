#include "model/limits/uExtendedStringLimit.h"

KRO_ITEM_IMPLEMENTATION(TExtendedStringLimit, TExtendedStringLimit_RulesBase, "ExtendedStringLimit",
                        "ExtendedStringLimitID", 1, TExtendedStringLimit_FIELDS)
