#include "model/events/uEventStateChange.h"

KRO_ITEM_IMPLEMENTATION(TEventStateChange, TEventStateChange_RulesBase, "EventStateChange", "EventStateChangeID", 1,
                        TEventStateChange_FIELDS)
