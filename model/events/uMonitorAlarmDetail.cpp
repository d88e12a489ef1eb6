#include "model/events/uMonitorAlarmDetail.h"

KRO_ITEM_IMPLEMENTATION(TMonitorAlarmDetail, TMonitorAlarmDetail_RulesBase, "MonitorAlarmDetail",
                        "MonitorAlarmDetailID", 1, TMonitorAlarmDetail_FIELDS)
