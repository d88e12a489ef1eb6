#pragma once

#include "KroShare/uItemClass.h"
#include "model/events/uMonitorAlarmDetail.h"
#include "model/uModelNamespace.h"

// The alarm details of one R3300 with the bookkeeping of reading them.
// Registered and carried in record XML; nothing fills it. Transferred only.

#define TAlarmDetailRegister_FIELDS(F)                 \
    F(Integer, AlarmDetailRegisterID)                  \
    F(Integer, R3300ID)                                \
    F(List<TMonitorAlarmDetails>, MonitorAlarmDetails) \
    F(Boolean, ClearAlarmsFlag)                        \
    F(Integer, LastUpdatedDetail)                      \
    F(DateTime, NextUpdateTime)                        \
    F(Boolean, TransitionAlarmsFlag)

namespace model {

class TAlarmDetailRegister : public TItem {
    KRO_ITEM(TAlarmDetailRegister, TItem, TAlarmDetailRegister_FIELDS)
};
KRO_ITEM_RULES(TAlarmDetailRegister, TAlarmDetailRegister_FIELDS)

class TAlarmDetailRegisters : public TItems {
    KRO_ITEMS(TAlarmDetailRegisters, TAlarmDetailRegister)
};

} // namespace model
