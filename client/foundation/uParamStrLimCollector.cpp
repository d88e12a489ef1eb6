/*
 * Instantiates the item implementation macro for one item type, with the generated base rules
 * unchanged.
 */
#include "client/foundation/uParamStrLimCollector.h"

KRO_ITEM_IMPLEMENTATION(TParamStrLimCollector, TParamStrLimCollector_RulesBase, "ParamStrLimCollector",
                        "ParamStrLimCollectorID", 1, TParamStrLimCollector_FIELDS)
