#include "model/events/uEventStateCount.h"

KRO_ITEM_IMPLEMENTATION(TEventStateCount, TEventStateCount_RulesBase, "EventStateCount", "EventStateCountID", 1,
                        TEventStateCount_FIELDS)
