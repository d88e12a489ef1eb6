#include "model/events/uInputAlarm.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TInputAlarm, TInputAlarm_RulesBase, "InputAlarm", "EventID", 21, TInputAlarm_FIELDS)

} // namespace model
