#include "KroShare/uIntegerValuePair.h"

KRO_ITEM_IMPLEMENTATION(TIntegerValuePair, TIntegerValuePair_RulesBase, "IntegerValuePair", "IntegerValuePairID", 1,
                        TIntegerValuePair_FIELDS)
