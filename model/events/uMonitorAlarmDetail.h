#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// One alarm of one R3300 as its detail register describes it. AlarmIndex
// counts from 1; AlarmStatus is "A" (active) or "I" (inactive) in the
// controller's status register. When the register holds no detail, only
// R3300ID, AlarmIndex and AlarmStatus are filled (Category 0, dtDateTime 0,
// MonitorType 0). UnitNumber is the LAN unit that raised the alarm, as the
// controller wrote it into the detail register. Transferred only.

#define TMonitorAlarmDetail_FIELDS(F) \
    F(Integer, MonitorAlarmDetailID)  \
    F(Integer, AlarmIndex)            \
    F(Integer, Category)              \
    F(Integer, R3300ID)               \
    F(Integer, ChainNum)              \
    F(Integer, Location)              \
    F(DateTime, dtDateTime)           \
    F(Word, MBNum2)                   \
    F(Word, MBNum1)                   \
    F(Word, MaxLimit)                 \
    F(Word, MinLimit)                 \
    F(String<>, AlarmStatus)          \
    F(Integer, MonitorType)           \
    F(Integer, UnitNumber)

namespace model {

class TMonitorAlarmDetail : public TItem {
    KRO_ITEM(TMonitorAlarmDetail, TItem, TMonitorAlarmDetail_FIELDS)
};
KRO_ITEM_RULES(TMonitorAlarmDetail, TMonitorAlarmDetail_FIELDS)

class TMonitorAlarmDetails : public TItems {
    KRO_ITEMS(TMonitorAlarmDetails, TMonitorAlarmDetail)
};

} // namespace model
