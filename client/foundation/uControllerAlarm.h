#pragma once

#include "KroShare/uItemClass.h"

// A controller alarm as a record: its state, where it arose (scope,
// monitor, string, monoblock, device), its times in controller and local
// time, its values and range, and how it is classed. Only registered, so
// that lists of it can be made by class name.

#define TControllerAlarm_FIELDS(F)   \
    F(Integer, ControllerAlarmID)    \
    F(Integer, AlarmState)           \
    F(Integer, ScopeHierarchyId)     \
    F(Integer, AlarmDefinitionId)    \
    F(Integer, MonitorId)            \
    F(DateTime, Timestamp)           \
    F(DateTime, TimestampLocal)      \
    F(DateTime, LowerTimestamp)      \
    F(DateTime, LowerTimestampLocal) \
    F(Integer, StringNumber)         \
    F(Integer, MonoblockNumber)      \
    F(Double, Min)                   \
    F(Double, Max)                   \
    F(Double, RangeV1)               \
    F(Double, RangeV2)               \
    F(Integer, Severity)             \
    F(Integer, EventGroup)           \
    F(Integer, StringState)          \
    F(Integer, ReadingState)         \
    F(Integer, VeltoAlarmTypeId)     \
    F(String<64>, DeviceName)        \
    F(Integer, PendingStart)

using namespace kroshare;

class TControllerAlarm : public TItem {
    KRO_ITEM(TControllerAlarm, TItem, TControllerAlarm_FIELDS)
};
KRO_ITEM_RULES(TControllerAlarm, TControllerAlarm_FIELDS)

class TControllerAlarms : public TItems {
    KRO_ITEMS(TControllerAlarms, TControllerAlarm)
};
