#pragma once

#include "KroShare/uItemClass.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroDateTime.h"

#include <string>
#include <string_view>
#include <vector>

using namespace kroshare;

// The records through which the discharge calculations hand their results to
// the report layouts: one result per block, one summary per string, a row of
// the pre-discharge block file, and the report-wide information. They live in
// memory only, are never stored, and start with -1000000 ("not set") wherever
// a value is not known yet. Like every record, one thread at a time.

namespace reports {

// Total hours, minutes and seconds of a span of days ("26:00:00"); empty for
// exactly 0. Unlike a time of day it does not wrap at a day.
std::string FormatDuration(TDateTime span);

// The result of one block of a discharge.
#define TMonoblockPerformance_FIELDS(F) \
    F(Integer, Monoblock)               \
    F(Integer, StringNumber)            \
    F(Double, StartVoltage)             \
    F(Double, EndVoltage)               \
    F(Double, MinVoltage)               \
    F(Double, EndMinusMinVoltage)       \
    F(Double, MinVLimit)                \
    F(Double, MaxTLimit)                \
    F(Double, EndPostTemp)              \
    F(Double, PreImpedance)             \
    F(Double, PreVoltage)               \
    F(Double, PreTemp)                  \
    F(Double, VoltageAt25)              \
    F(Double, VoltageAt50)              \
    F(Double, VoltageAt75)              \
    F(Boolean, Alarm)                   \
    F(Boolean, AlarmMBVoltageOrError)

class TMonoblockPerformance : public TItem {
    KRO_ITEM(TMonoblockPerformance, TItem, TMonoblockPerformance_FIELDS)
public:
    // The text a report column shows for a field; "?" for a name without one.
    std::string GetFieldAsString(std::string_view name) const;
};
KRO_ITEM_RULES(TMonoblockPerformance, TMonoblockPerformance_FIELDS)

struct TMonoblockPerformance_Rules : TMonoblockPerformance_RulesBase {
    static void InitializeInstance(TMonoblockPerformance &block);
    static std::string GetDisplayName(const TMonoblockPerformance &) { return "Monoblock Performance"; }
};

class TMonoblockPerformances : public TItems {
    KRO_ITEMS(TMonoblockPerformances, TMonoblockPerformance)
};

// The summary of one string of a discharge. Times are date-times, durations
// spans of days.
#define TStringDischargeSummary_FIELDS(F) \
    F(Integer, StringNumber)              \
    F(String<>, StringName)               \
    F(Integer, MBCount)                   \
    F(Double, StartVoltage)               \
    F(Double, EndVoltage)                 \
    F(Double, MinVoltage)                 \
    F(Double, AvgCurrent)                 \
    F(Double, TotalAh)                    \
    F(Double, TotalPower)                 \
    F(Double, StartAmbTemp)               \
    F(Double, EndAmbTemp)                 \
    F(Double, AvgMBStartVoltage)          \
    F(Double, AvgMBEndVoltage)            \
    F(Double, AvgMBMinVoltage)            \
    F(Double, AvgMBEndTemp)               \
    F(Double, DepthOfDischarge)           \
    F(Double, AvgAmbTemp)                 \
    F(Integer, NumMBBelowVLimit)          \
    F(Single, NumMBBelowVLimitPercentage) \
    F(String<>, MBsBelowVLimit)           \
    F(Integer, NumMBAboveTLimit)          \
    F(Integer, NumMBWithErrors)           \
    F(Boolean, HasAlarms)                 \
    F(DateTime, StartTime)                \
    F(DateTime, EndTime)                  \
    F(DateTime, LoggedDuration)           \
    F(DateTime, ReportingDuration)        \
    F(DateTime, CalculationDuration)      \
    F(Integer, MinEndMB)                  \
    F(Integer, MaxEndMB)                  \
    F(Double, MBLowVLimit)                \
    F(Double, MBHighTLimit)               \
    F(DateTime, Time25)                   \
    F(DateTime, Time50)                   \
    F(DateTime, Time75)                   \
    F(Double, AvgMBPreVoltage)            \
    F(Double, AvgMBPreTemp)               \
    F(Double, EndMBVar)                   \
    F(Double, AvgMBPreImpedance)          \
    F(Double, AvgMBVoltageAt25)           \
    F(Double, AvgMBVoltageAt50)           \
    F(Double, AvgMBVoltageAt75)

class TStringDischargeSummary : public TItem {
    KRO_ITEM(TStringDischargeSummary, TItem, TStringDischargeSummary_FIELDS)
public:
    // The temperature unit of the texts; "°C" until the report sets its own.
    void SetTempUnits(std::string units) { FTempUnits = std::move(units); }
    const std::string &TempUnits() const { return FTempUnits; }

    // The text a report column shows for a field; a name ending in
    // "WithUnits" adds the unit where the plain name has one. "?" for a name
    // without a text.
    std::string GetFieldAsString(std::string_view name) const;

private:
    std::string FTempUnits = "\u00B0C";
};
KRO_ITEM_RULES(TStringDischargeSummary, TStringDischargeSummary_FIELDS)

struct TStringDischargeSummary_Rules : TStringDischargeSummary_RulesBase {
    static void InitializeInstance(TStringDischargeSummary &summary);
    static std::string GetDisplayName(const TStringDischargeSummary &) { return "String Discharge Summary"; }
};

class TStringDischargeSummaries : public TItems {
    KRO_ITEMS(TStringDischargeSummaries, TStringDischargeSummary)
};

// One row of the pre-discharge block file: ohmic value (microohms), voltage
// and temperature (degrees Celsius) of a block before the discharge.
#define TPreDischargeMonoblockData_FIELDS(F) \
    F(Integer, StringNumber)                 \
    F(Integer, Monoblock)                    \
    F(Double, Impedance)                     \
    F(Double, Voltage)                       \
    F(Double, Temp)

class TPreDischargeMonoblockData : public TItem {
    KRO_ITEM(TPreDischargeMonoblockData, TItem, TPreDischargeMonoblockData_FIELDS)
};
KRO_ITEM_RULES(TPreDischargeMonoblockData, TPreDischargeMonoblockData_FIELDS)

struct TPreDischargeMonoblockData_Rules : TPreDischargeMonoblockData_RulesBase {
    static void InitializeInstance(TPreDischargeMonoblockData &row);
    static std::string GetDisplayName(const TPreDischargeMonoblockData &) { return "Pre-Discharge Monoblock Data"; }
};

class TPreDischargeMonoblockDatas : public TItems {
    KRO_ITEMS(TPreDischargeMonoblockDatas, TPreDischargeMonoblockData)
};

// The report-wide information, filled by the calculations and copied whole
// into the layout.
struct TFalwickInfo {
    std::string SiteName;
    // String numbers of the string-voltage series, in list order.
    std::vector<int> Strings;
    int NumberOfStrings = 0;
    // Blocks with a valid end voltage in the last string summary.
    int MonoblocksPerString = 0;
    // The battery type's standard capacity (Ah) and nominal block voltage;
    // -1000000 without a battery type.
    double BatteryCapacity = -1000000;
    double BatteryVoltage = -1000000;
    // Earliest string-voltage sample of the discharge.
    TDateTime DischargeTimestamp;
    bool UseReportingDuration = false;
    TDateTime ReportingDuration;
    // Empty with a reporting duration, else "Maximum".
    std::string ReportingDurationText;
    TDateTime LongestRawDischargeDuration;
    bool AllRawDischargeDurationsNotTheSame = false;
    // "ºC" or "ºF".
    std::string TempUnits = "\u00BA" "C";
    bool PreDischargeDataAvailable = false;
    // Charts scale themselves instead of using the fixed ranges.
    bool AutoScale = false;
    // The operator's limits replace the stored ones.
    bool UserLimitsEnabled = false;
};

// The discharge report's record classes and those of the framework, model
// and server it reads; called once at start, before any record is made.
void RegisterFalwickClasses();
// Takes the report's own classes off the register again, at the end.
void UnRegisterFalwickClasses();

KRO_DECLARE_EXCEPTION(EPreDischargeFile, Exception);

// The pre-discharge block file: the file-name part of `name` (after its last
// "/" or "\") inside `dataPath`, whatever folders the name gives. Raises
// EPreDischargeFile when that part is empty, "." or "..". Any thread.
std::string PreDischargeFilePath(const std::string &dataPath, const std::string &name);

} // namespace reports
