#pragma once

#include "KroShare/uItemClass.h"

// The records of a site alarm history, built in memory from the period's
// events and never stored. Like every record, one thread at a time.

// One battery or system-health alarm as the report lists it.
#define TAlarmHistoryDetail_FIELDS(F) \
    F(Integer, AlarmHistoryDetailID)  \
    F(DateTime, Time)                 \
    F(String<80>, Description)        \
    F(String<32>, DeviceName)         \
    F(Integer, Source)                \
    F(Integer, StringNumber)          \
    F(Integer, MonoblockNumber)       \
    F(String<32>, Severity)           \
    F(Integer, Group)                 \
    F(Integer, VeltoAlarmType)        \
    F(Integer, MonitorAlarmType)      \
    F(String<32>, Value)

using namespace kroshare;

class TAlarmHistoryDetail : public TItem {
    KRO_ITEM(TAlarmHistoryDetail, TItem, TAlarmHistoryDetail_FIELDS)
};
KRO_ITEM_RULES(TAlarmHistoryDetail, TAlarmHistoryDetail_FIELDS)

// No checks and no initial values.
struct TAlarmHistoryDetail_Rules : TAlarmHistoryDetail_RulesBase {};

class TAlarmHistoryDetails : public TItems {
    KRO_ITEMS(TAlarmHistoryDetails, TAlarmHistoryDetail)
};

// A string's alarm counts by severity; the key is the string number.
#define TAlarmHistorySummary_FIELDS(F) \
    F(Integer, AlarmHistorySummaryID)  \
    F(Integer, StringNumber)           \
    F(String<32>, StringName)          \
    F(Integer, Infoes)                 \
    F(Integer, Warnings)               \
    F(Integer, Alarms)

class TAlarmHistorySummary : public TItem {
    KRO_ITEM(TAlarmHistorySummary, TItem, TAlarmHistorySummary_FIELDS)
};
KRO_ITEM_RULES(TAlarmHistorySummary, TAlarmHistorySummary_FIELDS)

struct TAlarmHistorySummary_Rules : TAlarmHistorySummary_RulesBase {};

// Looked up by string number: the list keeps its primary index.
class TAlarmHistorySummaries : public TItems {
    KRO_ITEMS(TAlarmHistorySummaries, TAlarmHistorySummary)
};

// How often one of the controller's own system-health alarm types occurred;
// the key is that alarm type.
#define TSystemAlarmHistorySummary_FIELDS(F) \
    F(Integer, SystemAlarmHistorySummaryID)  \
    F(Integer, AlarmType)                    \
    F(String<50>, AlarmTypeDesc)             \
    F(Integer, Total)

class TSystemAlarmHistorySummary : public TItem {
    KRO_ITEM(TSystemAlarmHistorySummary, TItem, TSystemAlarmHistorySummary_FIELDS)
};
KRO_ITEM_RULES(TSystemAlarmHistorySummary, TSystemAlarmHistorySummary_FIELDS)

struct TSystemAlarmHistorySummary_Rules : TSystemAlarmHistorySummary_RulesBase {};

class TSystemAlarmHistorySummaries : public TItems {
    KRO_ITEMS(TSystemAlarmHistorySummaries, TSystemAlarmHistorySummary)
};

// The program's record classes and those of the framework, model and server
// it reads; called once at start, before any record is made.
void RegisterPellinorClasses();
