#pragma once

#include "KroShare/uItemClass.h"
#include "KroShare/uKroDateTime.h"

#include <memory>
#include <string>

namespace model {
class TMBImpedanceDeltas;
class TMBImpedances;
class TStringDetail;
} // namespace model

using namespace kroshare;

// The ohmic value report's own records and its two per-string analyses.
// The records live in memory and in the report's output only; they are never
// stored. In memory only; one thread at a time.

namespace reports {

// The report's limits from its parameter file. Ohmic values in microohm,
// voltages in volt, change limits in percent; -1000000 where none is given.
struct TLimits {
    bool Enabled = false;
    float ImpLowLimit = -1000000;
    float ImpHighLimit = -1000000;
    float VoltLowLimit = -1000000;
    float VoltHighLimit = -1000000;
    float ImpBase = -1000000;
    float TotalChangeLimit = -1000000;
    float PeriodChangeLimit = -1000000;
};

// The ohmic value report's parameters, copied whole into the layout and the
// CSV writer. DataSource: 0 built-in test data, 1 the data files of an
// earlier run, 2 the database. TemperatureType: 0 Celsius, any other
// Fahrenheit.
struct TOrrindaleParameters {
    std::string Sitename;
    std::string MBStrings = "1";  // comma-separated string numbers as given
    int TotalStrings = 0;
    TDateTime StartTime;
    TDateTime EndTime;
    std::string ReportFormat = "pdf";
    int PointsToAverage = 0;
    int DataSource = 2;
    TLimits UserLimits;
    int TemperatureType = 0;
    bool ShowMinMax = false;
    bool ShowOutside = false;
};

// A monoblock whose ohmic value lies outside its limits; State is not filled.
#define TMBAlarm_FIELDS(F)          \
    F(Integer, MBAlarmID)           \
    F(Integer, StringNum)           \
    F(Integer, MBNum)               \
    F(Single, Impedance)            \
    F(Single, HighLimitImpedance)   \
    F(Single, LowLimitImpedance)    \
    F(Integer, State)               \
    F(Single, BaseImpedance)

class TMBAlarm : public TItem {
    KRO_ITEM(TMBAlarm, TItem, TMBAlarm_FIELDS)
};
KRO_ITEM_RULES(TMBAlarm, TMBAlarm_FIELDS)

class TMBAlarms : public TItems {
    KRO_ITEMS(TMBAlarms, TMBAlarm)
};

// A monoblock whose change across the period (PeriodChange) or against its
// baseline (TotalChange) exceeds its limit; all in percent.
#define TMBAlarmDelta_FIELDS(F)     \
    F(Integer, MBAlarmDeltaID)      \
    F(Integer, StringNum)           \
    F(Integer, MBNum)               \
    F(Single, PeriodChange)         \
    F(Single, PeriodLimit)          \
    F(Single, TotalChange)          \
    F(Single, TotalLimit)

class TMBAlarmDelta : public TItem {
    KRO_ITEM(TMBAlarmDelta, TItem, TMBAlarmDelta_FIELDS)
};
KRO_ITEM_RULES(TMBAlarmDelta, TMBAlarmDelta_FIELDS)

class TMBAlarmDeltas : public TItems {
    KRO_ITEMS(TMBAlarmDeltas, TMBAlarmDelta)
};

// One string's ohmic values: the averages of the monoblocks' latest ohmic
// value, temperature and voltage; the monoblock with the lowest minimum and
// the one with the highest maximum of the period; the number of monoblocks
// outside limits; the spread of the latest values in percent of their mean.
#define TStringSummary_FIELDS(F)    \
    F(Integer, StringSummaryID)     \
    F(Integer, StringNum)           \
    F(Single, DateAvgImpedance)     \
    F(Single, DateAvgTemperature)   \
    F(Single, DateAvgVoltage)       \
    F(DateTime, MinDate)            \
    F(Integer, MinMBNum)            \
    F(Single, MinImpedance)         \
    F(Single, MinVoltage)           \
    F(DateTime, MaxDate)            \
    F(Integer, MaxMBNum)            \
    F(Single, MaxImpedance)         \
    F(Single, MaxVoltage)           \
    F(Integer, InAlarm)             \
    F(Single, ImpedanceVariation)

class TStringSummary : public TItem {
    KRO_ITEM(TStringSummary, TItem, TStringSummary_FIELDS)
};
KRO_ITEM_RULES(TStringSummary, TStringSummary_FIELDS)

class TStringSummaries : public TItems {
    KRO_ITEMS(TStringSummaries, TStringSummary)
};

// One string's change: the means of its monoblocks' baselines, first-days
// and last-days ohmic values, period and total changes (percent) and
// temperatures, the number of monoblocks with a change alarm, and the two
// change limits of the report. Date1 and Date2 are not filled.
#define TStringSummaryDelta_FIELDS(F)           \
    F(Integer, StringSummaryDeltaID)            \
    F(Integer, StringNum)                       \
    F(String<64>, StringName)                   \
    F(Single, BaseImpedanceAvg)                 \
    F(Single, Date1ImpedanceAvg)                \
    F(Single, Date2ImpedanceAvg)                \
    F(DateTime, Date1)                          \
    F(DateTime, Date2)                          \
    F(Single, Date1ToDate2ImpedanceDelta)       \
    F(Single, TotalImpedanceDelta)              \
    F(Single, Date1TemperatureAvg)              \
    F(Single, Date2TemperatureAvg)              \
    F(Integer, MBinAlarm)                       \
    F(Single, TotalImpedanceDeltaLimit)         \
    F(Single, Date1ToDate2ImpedanceDeltaLimit)

class TStringSummaryDelta : public TItem {
    KRO_ITEM(TStringSummaryDelta, TItem, TStringSummaryDelta_FIELDS)
};
KRO_ITEM_RULES(TStringSummaryDelta, TStringSummaryDelta_FIELDS)

class TStringSummaryDeltas : public TItems {
    KRO_ITEMS(TStringSummaryDeltas, TStringSummaryDelta)
};

// The absolute ohmic values of one string against their limits. Made for
// one string, used by one thread.
class TStringImpedanceData {
public:
    // The records of impedances whose StringNum is stringNumber, which are
    // left as they are: one alarm per monoblock outside its ohmic limits
    // (its latest value if that is outside, else its maximum, else its
    // minimum) and the string's summary.
    void Analyse(int stringNumber, const model::TMBImpedances &impedances);

    TMBAlarms &MBsInAlarm() { return FMBsInAlarm; }
    TStringSummary &StringSummary() { return *FStringSummary; }

private:
    std::unique_ptr<TStringSummary> FStringSummary{TStringSummary::Create()};
    TMBAlarms FMBsInAlarm;
};

// The change of one string's ohmic values across the period and against
// the baselines. Made for one string, used by one thread.
class TStringImpedanceDataDelta {
public:
    // The records of deltas of the string: writes their period and total
    // changes, one change alarm per monoblock over a limit, and the string's
    // change summary. The records go back to the end of deltas in their
    // order.
    void Analyse(const model::TStringDetail &stringDetail, model::TMBImpedanceDeltas &deltas);

    // (value - base) / base x 100 in single precision; -1000000 unless both
    // are readings and base is above 0.
    static float PercentageChange(double base, double value);

    TMBAlarmDeltas &MBAlarmDeltas() { return FMBAlarmDeltas; }
    TStringSummaryDelta &StringSummary() { return *FStringSummary; }

private:
    std::unique_ptr<TStringSummaryDelta> FStringSummary{TStringSummaryDelta::Create()};
    TMBAlarmDeltas FMBAlarmDeltas;
};

// The report's record classes and those of the framework, model and server
// it reads; called once at start, before any record is made.
void RegisterOrrindaleClasses();
// Takes the report's own classes off the register again, at the end.
void UnRegisterOrrindaleClasses();

} // namespace reports
