#include "model/events/uCapacityAlarm.h"

KRO_ITEM_IMPLEMENTATION(TCapacityAlarm, TCapacityAlarm_RulesBase, "CapacityAlarm", "EventID", 21, TCapacityAlarm_FIELDS)
