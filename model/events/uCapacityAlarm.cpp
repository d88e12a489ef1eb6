#include "model/events/uCapacityAlarm.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TCapacityAlarm, TCapacityAlarm_RulesBase, "CapacityAlarm", "EventID", 21, TCapacityAlarm_FIELDS)

} // namespace model
