#include "model/events/uMonitorAlarmDetail.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TMonitorAlarmDetail, TMonitorAlarmDetail_RulesBase, "MonitorAlarmDetail",
                        "MonitorAlarmDetailID", 1, TMonitorAlarmDetail_FIELDS)

} // namespace model
