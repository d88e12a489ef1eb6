#include "client/foundation/uEventStateMode.h"

KRO_ITEM_IMPLEMENTATION(TEventStateMode, TEventStateMode_RulesBase, "EventStateMode", "EventStateModeID", 1,
                        TEventStateMode_FIELDS)
