#include "model/events/uAlarmMonitorTime.h"

KRO_ITEM_IMPLEMENTATION(TAlarmMonitorTime, TAlarmMonitorTime_RulesBase, "AlarmMonitorTime", "AlarmMonitorTimeID", 1,
                        TAlarmMonitorTime_FIELDS)
