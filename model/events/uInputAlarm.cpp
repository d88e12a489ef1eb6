#include "model/events/uInputAlarm.h"

KRO_ITEM_IMPLEMENTATION(TInputAlarm, TInputAlarm_RulesBase, "InputAlarm", "EventID", 21, TInputAlarm_FIELDS)
