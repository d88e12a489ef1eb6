#include "model/events/uAlarmMonitorTime.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TAlarmMonitorTime, TAlarmMonitorTime_RulesBase, "AlarmMonitorTime", "AlarmMonitorTimeID", 1,
                        TAlarmMonitorTime_FIELDS)

} // namespace model
