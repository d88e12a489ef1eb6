#include "model/events/uAlarmMonitorClearJob.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TAlarmMonitorClearJob, TAlarmMonitorClearJob_RulesBase, "AlarmMonitorClearJob",
                        "AlarmMonitorClearJobID", 1, TAlarmMonitorClearJob_FIELDS)

} // namespace model
