/*
 * Instantiates the item implementation macro for string date ranges, with the base rules
 * unchanged.
 */
#include "client/foundation/uStringDataRange.h"

KRO_ITEM_IMPLEMENTATION(TStringDataRange, TStringDataRange_RulesBase, "StringDataRange", "StringDataRangeID", 1,
                        TStringDataRange_FIELDS)
