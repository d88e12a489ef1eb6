#pragma once

#include "KroShare/uItemClass.h"
#include "model/measurements/uDischargeSummaryHeader.h"
#include "reports/uReportUtils.h"

#include <string>
#include <string_view>

using namespace kroshare;
using namespace model;

// The discharge activity report's records: one row per discharge of a
// string and one summary per string. They live in memory and in the
// report's output only and are never stored. One thread at a time.

namespace reports {

// One discharge: the string's discharge summary header with the string,
// the depth of discharge in percent (-1000000 when it cannot be computed),
// whether a monoblock ended beyond its voltage or temperature limit, and
// remarks on missing current data (at most 40 characters).
#define TDischargeActivityData_FIELDS(F) \
    F(Integer, DischargeActivityDataID)  \
    F(Integer, StringNumber)             \
    F(Single, DepthOfDischarge)          \
    F(Boolean, Alarm)                    \
    F(String<40>, Remarks)

class TDischargeActivityData : public TDischargeSummaryHeader {
    KRO_ITEM(TDischargeActivityData, TDischargeSummaryHeader, TDischargeActivityData_FIELDS)
public:
    // StartTime cut to the whole minute.
    TDateTime GetStartTimeInMinutes() const;
    // The text the discharge table shows for a field, temperatures in the
    // unit chosen; " " for every field of a row of string 0 (an empty row),
    // "?" for a name without a text.
    std::string GetFieldAsString(std::string_view name, TTemperatureType temperatureType = ttCelcius) const;
};
KRO_ITEM_RULES(TDischargeActivityData, TDischargeActivityData_FIELDS)

class TDischargeActivityDatas : public TItems {
    KRO_ITEMS(TDischargeActivityDatas, TDischargeActivityData)
public:
    // Orders the rows by start minute, then string; equal rows keep their
    // order.
    void SortByStartMinuteAndString();
};

// The discharges of one string added up: ampere-hours and kWh, the cycles
// counted and those over a minute, the average depth of discharge, and the
// life remaining in percent of the rated life and in cycles at the average
// depth (-1000000 when the battery type gives no cycle count).
#define TDischargeSummaryByString_FIELDS(F) \
    F(Integer, DischargeSummaryByStringID)  \
    F(String<>, StringName)                 \
    F(Integer, StringNumber)                \
    F(Double, TotalAh)                      \
    F(Double, TotalkWh)                     \
    F(Integer, TotalCycles)                 \
    F(Double, PercentRemaining)             \
    F(Integer, GreaterThan1Min)             \
    F(Single, AverageDOD)                   \
    F(Integer, CyclesRemaining)

class TDischargeSummaryByString : public TItem {
    KRO_ITEM(TDischargeSummaryByString, TItem, TDischargeSummaryByString_FIELDS)
public:
    // The text the summary table shows for a field; "FixedField" is "X" for
    // every row (the table's one group), "?" a name without a text.
    std::string GetFieldAsString(std::string_view name) const;
};
KRO_ITEM_RULES(TDischargeSummaryByString, TDischargeSummaryByString_FIELDS)

class TDischargeSummaryByStrings : public TItems {
    KRO_ITEMS(TDischargeSummaryByStrings, TDischargeSummaryByString)
};

// The framework's, the model's and the server's classes, then the report's
// two lists.
void RegisterQuessaryClasses();
void UnRegisterQuessaryClasses();

} // namespace reports
