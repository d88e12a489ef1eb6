#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// A pending check whether an R3300 alarm was cleared on the controller.
// Registered and carried in record XML; nothing fills it. Transferred only.

#define TAlarmMonitorClearJob_FIELDS(F) \
    F(Integer, AlarmMonitorClearJobID)  \
    F(Integer, R3300ID)                 \
    F(Integer, AlarmIndex)              \
    F(Integer, AlarmState)              \
    F(Integer, EventId)                 \
    F(DateTime, NextCheckTime)

namespace model {

class TAlarmMonitorClearJob : public TItem {
    KRO_ITEM(TAlarmMonitorClearJob, TItem, TAlarmMonitorClearJob_FIELDS)
};
KRO_ITEM_RULES(TAlarmMonitorClearJob, TAlarmMonitorClearJob_FIELDS)

class TAlarmMonitorClearJobs : public TItems {
    KRO_ITEMS(TAlarmMonitorClearJobs, TAlarmMonitorClearJob)
};

} // namespace model
