#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// One reading of an R3300's clock: the time it showed, the server's time
// when the reading arrived, and Offset = ReceivedTime - MonitorTime in days
// (negative when the controller's clock is ahead). The key stays 0.
// Transferred only.

#define TAlarmMonitorTime_FIELDS(F) \
    F(Integer, AlarmMonitorTimeID)  \
    F(Integer, R3300ID)             \
    F(DateTime, MonitorTime)        \
    F(DateTime, ReceivedTime)       \
    F(DateTime, Offset)

namespace model {

class TAlarmMonitorTime : public TItem {
    KRO_ITEM(TAlarmMonitorTime, TItem, TAlarmMonitorTime_FIELDS)
};
KRO_ITEM_RULES(TAlarmMonitorTime, TAlarmMonitorTime_FIELDS)

class TAlarmMonitorTimes : public TItems {
    KRO_ITEMS(TAlarmMonitorTimes, TAlarmMonitorTime)
};

} // namespace model
