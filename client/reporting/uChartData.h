#pragma once

#include "KroShare/uItemClass.h"

// One measured value with the alarm limits and warning levels that apply to
// it and whether it is in alarm or in warning. The client registers the
// class; nothing of the client makes, sends or stores one.

#define TChartData_FIELDS(F)   \
    F(Integer, ChartDataID)    \
    F(Integer, MeasurementType) \
    F(Double, LowLimit)        \
    F(Double, HighLimit)       \
    F(Double, LowWarning)      \
    F(Double, HighWarning)     \
    F(Double, RawValue)        \
    F(Double, Value)           \
    F(Boolean, IsAlarm)        \
    F(Boolean, IsWarning)

using namespace kroshare;

class TChartData : public TItem {
    KRO_ITEM(TChartData, TItem, TChartData_FIELDS)
};
KRO_ITEM_RULES(TChartData, TChartData_FIELDS)

// Every hook keeps the value as given.
struct TChartData_Rules : TChartData_RulesBase {};

class TChartDatas : public TItems {
    KRO_ITEMS(TChartDatas, TChartData)
};
