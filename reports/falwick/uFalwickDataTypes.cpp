/*
 * Gives the discharge records their start values and turns their fields into report text. Each
 * GetFieldAsString looks a column name up in a table of functions that is built on the first call
 * and then shared by every object, so an entry receives the record as an argument and holds no
 * state of its own. Numbers start at NotSet where no result exists yet, while a few fields start
 * at 0 or -1 instead, and readers have to know which. RegisterFalwickClasses has to run before any
 * record is made, and PreDischargeFilePath stands apart from the records.
 */
#include "reports/falwick/uFalwickDataTypes.h"

#include "KroShare/uKroFrameworkClasses.h"
#include "model/uModelClasses.h"
#include "reports/uReportUtils.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "server/uServerClasses.h"

#include <cmath>
#include <filesystem>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>

using namespace kroshare;
using namespace model;
using namespace server;

namespace reports {

namespace {

// A whole number that double and int both hold exactly, so the casts to int below lose nothing.
constexpr double NotSet = -1000000;

// Whole milliseconds of a span, rounded as the time of day is.
std::int64_t SpanMilliseconds(TDateTime span)
{
    // Rounding matters because a second is not an exact binary fraction of a day: a product of
    // 999.9999 would be cut to 999 ms, and a later division by 1000 would then lose the whole
    // second.
    return std::llround(span.Value * MSecsPerDay);
}

std::string Integer(int value)
{
    return ReportFormatInteger(value, 0);
}

} // namespace

std::string FormatDuration(TDateTime span)
{
    // The test is for exactly 0, so a span of half a second (about 0.0000058 days) still goes
    // through FormatWholeHours.
    return span.Value == 0 ? std::string() : FormatWholeHours(span, ':', true);
}

// ---- TMonoblockPerformance ----

void TMonoblockPerformance_Rules::InitializeInstance(TMonoblockPerformance &block)
{
    block.SetMonoblock(static_cast<int>(NotSet));
    block.SetStringNumber(static_cast<int>(NotSet));
    block.SetStartVoltage(NotSet);
    block.SetEndVoltage(NotSet);
    block.SetMinVoltage(NotSet);
    // Starts at 0, unlike the voltages around it, so 0 can mean equal voltages or a block not
    // calculated yet.
    block.SetEndMinusMinVoltage(0);
    block.SetMinVLimit(NotSet);
    block.SetMaxTLimit(NotSet);
    block.SetEndPostTemp(NotSet);
    block.SetPreImpedance(NotSet);
    block.SetPreVoltage(NotSet);
    block.SetPreTemp(NotSet);
    block.SetVoltageAt25(NotSet);
    block.SetVoltageAt50(NotSet);
    block.SetVoltageAt75(NotSet);
    block.SetAlarm(false);
    block.SetAlarmMBVoltageOrError(false);
}

// Names must match a key exactly, case included, and some keys differ from the field they show:
// "String" gives StringNumber. A new field stays "?" in reports until it gets an entry here;
// EndMinusMinVoltage has none.
std::string TMonoblockPerformance::GetFieldAsString(std::string_view name) const
{
    using TText = std::function<std::string(const TMonoblockPerformance &)>;
    // The keys are views of string literals, which live as long as the program, so the static map
    // can keep them without copies.
    static const std::map<std::string_view, TText> texts = {
        {"Monoblock", [](auto &b) { return ReportFormatInteger(b.GetMonoblock(), 4); }},
        {"String", [](auto &b) { return Integer(b.GetStringNumber()); }},
        {"StartVoltage", [](auto &b) { return FloatToString(mtMBVoltage, b.GetStartVoltage()); }},
        {"EndVoltage", [](auto &b) { return FloatToString(mtMBVoltage, b.GetEndVoltage()); }},
        {"MinVoltage", [](auto &b) { return FloatToString(mtMBVoltage, b.GetMinVoltage()); }},
        {"MinVLimit", [](auto &b) { return FloatToString(mtMBVoltage, b.GetMinVLimit()); }},
        {"PreVoltage", [](auto &b) { return FloatToString(mtMBVoltage, b.GetPreVoltage()); }},
        {"VoltageAt25", [](auto &b) { return FloatToString(mtMBVoltage, b.GetVoltageAt25()); }},
        {"VoltageAt50", [](auto &b) { return FloatToString(mtMBVoltage, b.GetVoltageAt50()); }},
        {"VoltageAt75", [](auto &b) { return FloatToString(mtMBVoltage, b.GetVoltageAt75()); }},
        {"EndPostTemp", [](auto &b) { return FloatToString(mtMBPostTemp, b.GetEndPostTemp()); }},
        {"MaxTLimit", [](auto &b) { return FloatToString(mtMBPostTemp, b.GetMaxTLimit()); }},
        {"PreTemp", [](auto &b) { return FloatToString(mtMBPostTemp, b.GetPreTemp()); }},
        {"PreImpedance", [](auto &b) { return FloatToString(mtMBImpedance, b.GetPreImpedance()); }},
        {"Alarm", [](auto &b) { return ReportFormatBoolean(b.GetAlarm()); }},
        {"AlarmMBVoltageOrError", [](auto &b) { return ReportFormatBoolean(b.GetAlarmMBVoltageOrError()); }},
    };
    // Uses find because operator[] would not compile on a const map and would otherwise add an
    // empty function for each unknown name.
    const auto found = texts.find(name);
    return found == texts.end() ? "?" : found->second(*this);
}

// ---- TStringDischargeSummary ----

void TStringDischargeSummary_Rules::InitializeInstance(TStringDischargeSummary &s)
{
    const int notSet = static_cast<int>(NotSet);
    s.SetStringNumber(notSet);
    s.SetMBCount(0);
    // The list can only hold setters of one member-pointer type, so the Integer and Single fields
    // are set one by one below.
    for (auto set : {&TStringDischargeSummary::SetStartVoltage, &TStringDischargeSummary::SetEndVoltage,
                     &TStringDischargeSummary::SetMinVoltage, &TStringDischargeSummary::SetAvgCurrent,
                     &TStringDischargeSummary::SetTotalAh, &TStringDischargeSummary::SetTotalPower,
                     &TStringDischargeSummary::SetStartAmbTemp, &TStringDischargeSummary::SetEndAmbTemp,
                     &TStringDischargeSummary::SetAvgMBStartVoltage, &TStringDischargeSummary::SetAvgMBEndVoltage,
                     &TStringDischargeSummary::SetAvgMBMinVoltage, &TStringDischargeSummary::SetAvgMBEndTemp,
                     &TStringDischargeSummary::SetDepthOfDischarge, &TStringDischargeSummary::SetAvgAmbTemp,
                     &TStringDischargeSummary::SetMBLowVLimit, &TStringDischargeSummary::SetMBHighTLimit})
        (s.*set)(NotSet);
    s.SetNumMBBelowVLimit(notSet);
    // The text of this field is always wrapped as "(...%)" with no test for a missing value, so it
    // starts at a number that can be shown.
    s.SetNumMBBelowVLimitPercentage(0);
    s.SetNumMBAboveTLimit(notSet);
    s.SetNumMBWithErrors(notSet);
    s.SetHasAlarms(false);
    // Here -1 stands for no block, so a test against NotSet does not recognise these two as unset.
    s.SetMinEndMB(-1);
    s.SetMaxEndMB(-1);
}

// Works in three steps: strip a "WithUnits" ending, find the entry for the plain name, then append
// the entry's unit if it was asked for. The small lambdas at the top make the table's entries.
// They capture member pointers and literals by value because the entries outlive the call that
// builds them; a captured reference would dangle.
std::string TStringDischargeSummary::GetFieldAsString(std::string_view name) const
{
    using TSummary = TStringDischargeSummary;
    // The text of a field and, for a "WithUnits" name, the unit after it.
    struct TEntry {
        std::function<std::string(const TSummary &)> Text;
        // Left empty for a field without a unit; calling an empty std::function throws, so it is
        // tested before use.
        std::function<std::string(const TSummary &)> Unit;
    };
    // Keeps only the pointer, so it must be given string literals.
    const auto fixed = [](const char *unit) { return [unit](const TSummary &) { return std::string(unit); }; };
    // Asks the summary on each call instead of storing the unit, so one shared table serves
    // Celsius and Fahrenheit reports alike.
    const auto temperature = [](const TSummary &s) { return s.TempUnits(); };
    using TNumber = double (TSummary::*)() const;
    const auto strV = [](TNumber get) {
        return [get](const TSummary &s) { return FloatToString(mtStrVoltage, (s.*get)()); };
    };
    const auto by = [](TMeasurementType type, TNumber get) {
        return [type, get](const TSummary &s) { return FloatToString(type, (s.*get)()); };
    };
    // The int first argument selects another FloatToString overload than the measurement type in
    // the helper above.
    const auto decimals = [](int count, TNumber get) {
        return [count, get](const TSummary &s) { return FloatToString(count, (s.*get)()); };
    };
    const auto integer = [](int (TSummary::*get)() const) { return [get](const TSummary &s) { return Integer((s.*get)()); }; };
    // Goes through FormatDuration, so a duration of 0 leaves the column blank.
    const auto duration = [](TDateTime (TSummary::*get)() const) { return [get](const TSummary &s) { return FormatDuration((s.*get)()); }; };
    using S = TSummary;
    // Built on the first call only. Fields without an entry, such as MBCount, MinEndMB, MaxEndMB
    // and CalculationDuration, give "?".
    static const std::map<std::string_view, TEntry> texts = {
        {"String", {integer(&S::GetStringNumber), {}}},
        {"StringName", {[](const S &s) { return s.GetStringName(); }, {}}},
        {"StartVoltage", {strV(&S::GetStartVoltage), fixed("V")}},
        {"EndVoltage", {strV(&S::GetEndVoltage), fixed("V")}},
        {"MinVoltage", {strV(&S::GetMinVoltage), fixed("V")}},
        {"AvgCurrent", {by(mtStrCurrent, &S::GetAvgCurrent), fixed("A")}},
        {"TotalAh", {decimals(1, &S::GetTotalAh), fixed("Ah")}},
        {"TotalPower", {decimals(1, &S::GetTotalPower), fixed("kW")}},
        {"StartAmbTemp", {by(mtStrAmbientT, &S::GetStartAmbTemp), temperature}},
        {"EndAmbTemp", {by(mtStrAmbientT, &S::GetEndAmbTemp), temperature}},
        {"AvgAmbTemp", {by(mtStrAmbientT, &S::GetAvgAmbTemp), temperature}},
        {"AvgMBStartVoltage", {by(mtMBVoltage, &S::GetAvgMBStartVoltage), fixed("V")}},
        {"AvgMBEndVoltage", {by(mtMBVoltage, &S::GetAvgMBEndVoltage), fixed("V")}},
        {"AvgMBMinVoltage", {by(mtMBVoltage, &S::GetAvgMBMinVoltage), fixed("V")}},
        {"AvgMBPreVoltage", {by(mtMBVoltage, &S::GetAvgMBPreVoltage), fixed("V")}},
        {"EndMBVar", {by(mtMBVoltage, &S::GetEndMBVar), {}}},
        {"AvgMBVoltageAt25", {by(mtMBVoltage, &S::GetAvgMBVoltageAt25), {}}},
        {"AvgMBVoltageAt50", {by(mtMBVoltage, &S::GetAvgMBVoltageAt50), {}}},
        {"AvgMBVoltageAt75", {by(mtMBVoltage, &S::GetAvgMBVoltageAt75), {}}},
        {"AvgMBEndTemp", {by(mtMBPostTemp, &S::GetAvgMBEndTemp), temperature}},
        {"AvgMBPreTemp", {by(mtMBPostTemp, &S::GetAvgMBPreTemp), temperature}},
        {"AvgMBPreImpedance", {by(mtMBImpedance, &S::GetAvgMBPreImpedance), {}}},
        {"DepthOfDischarge", {decimals(0, &S::GetDepthOfDischarge), fixed("%")}},
        {"NumMBBelowVLimit", {integer(&S::GetNumMBBelowVLimit), {}}},
        {"NumMBAboveTLimit", {integer(&S::GetNumMBAboveTLimit), {}}},
        {"NumMBWithErrors", {integer(&S::GetNumMBWithErrors), {}}},
        {"NumMBBelowVLimitPercentage",
         {[](const S &s) { return "(" + FloatToString(0, s.GetNumMBBelowVLimitPercentage()) + "%)"; }, {}}},
        {"MBsBelowVLimit", {[](const S &s) { return s.GetMBsBelowVLimit(); }, {}}},
        {"MBLowVLimit",
         {[](const S &s) {
              // The unit is part of the text here, because "not set" must not be followed by one.
              // The entry therefore has no Unit, and "MBLowVLimitWithUnits" gives "?".
              return IsMeasValid(s.GetMBLowVLimit()) ? FloatToString(mtStrVoltage, s.GetMBLowVLimit()) + "V"
                                                     : std::string("not set");
          },
          {}}},
        {"MBHighTLimit",
         {[](const S &s) {
              // Follows the same pattern as MBLowVLimit, with the summary's own temperature unit.
              return IsMeasValid(s.GetMBHighTLimit())
                         ? FloatToString(mtMBPostTemp, s.GetMBHighTLimit()) + s.TempUnits()
                         : std::string("not set");
          },
          {}}},
        {"Alarms", {[](const S &s) { return ReportFormatBoolean(s.GetHasAlarms()); }, {}}},
        {"StartTime", {[](const S &s) { return ReportFormatDateTime(s.GetStartTime()); }, {}}},
        {"EndTime", {[](const S &s) { return ReportFormatDateTime(s.GetEndTime()); }, {}}},
        {"LoggedDuration", {duration(&S::GetLoggedDuration), {}}},
        {"ReportingDuration", {duration(&S::GetReportingDuration), {}}},
        {"Time25", {duration(&S::GetTime25), {}}},
        {"Time50", {duration(&S::GetTime50), {}}},
        {"Time75", {duration(&S::GetTime75), {}}},
        {"StartDate", {[](const S &s) { return ReportFormatDate(s.GetStartTime()); }, {}}},
        {"EndTimeWarning",
         {[](const S &s) {
              // Compares whole seconds, so small differences raise no warning: 3600.4 s and 3600.9
              // s both become 3600. Rounding to milliseconds comes first, so 3599.9996 s also
              // counts as 3600.
              const auto logged = SpanMilliseconds(s.GetLoggedDuration()) / 1000;
              const auto reporting = SpanMilliseconds(s.GetReportingDuration()) / 1000;
              if (logged == reporting)
                  return std::string();
              // Equal spans have already returned, so this names the shorter one: 3600 s logged
              // against 7200 s reporting blames the Logged Duration, and the reverse blames the
              // Reporting Duration.
              return std::string(reporting >= logged
                                     ? "(Warning: the End Time for this string is based on the Logged Duration)"
                                     : "(Warning: the End Time for this string is based on the Reporting Duration)");
          },
          {}}},
        {"EndMinWarning",
         {[](const S &) {
              // A fixed footnote: it is returned for every summary, whether or not the two
              // voltages differ.
              return std::string("*When the Minimum Voltage and End Voltage are not equal please review the "
                                 "report's end of discharge time");
          },
          {}}},
    };
    constexpr std::string_view suffix = "WithUnits";
    std::string_view plain = name;
    const bool withUnits = name.ends_with(suffix);
    // "EndVoltageWithUnits" becomes "EndVoltage". The bare name "WithUnits" leaves an empty key,
    // which has no entry.
    if (withUnits)
        plain.remove_suffix(suffix.size());
    const auto found = texts.find(plain);
    // The end test has to come first, since found may not be dereferenced otherwise. Asking for
    // units on a field without one, as in "StringWithUnits", gives "?" and not the plain text.
    if (found == texts.end() || (withUnits && !found->second.Unit))
        return "?";
    std::string text = found->second.Text(*this);
    // Appended directly, with no space and whatever the value is.
    if (withUnits)
        text += found->second.Unit(*this);
    return text;
}

// ---- TPreDischargeMonoblockData ----

void TPreDischargeMonoblockData_Rules::InitializeInstance(TPreDischargeMonoblockData &row)
{
    // The numbers that identify a row start unset too, so a fresh row cannot pass for block 0 of
    // string 0.
    row.SetStringNumber(static_cast<int>(NotSet));
    row.SetMonoblock(static_cast<int>(NotSet));
    row.SetImpedance(NotSet);
    row.SetVoltage(NotSet);
    row.SetTemp(NotSet);
}

KRO_ITEM_IMPLEMENTATION(TMonoblockPerformance, TMonoblockPerformance_Rules, "MonoblockPerformance", "Monoblock", 1,
                        TMonoblockPerformance_FIELDS)
KRO_ITEM_IMPLEMENTATION(TStringDischargeSummary, TStringDischargeSummary_Rules, "StringDischargeSummary",
                        "StringNumber", 1, TStringDischargeSummary_FIELDS)
KRO_ITEM_IMPLEMENTATION(TPreDischargeMonoblockData, TPreDischargeMonoblockData_Rules, "PreDischargeMonoblockData",
                        "Monoblock", 1, TPreDischargeMonoblockData_FIELDS)

void RegisterFalwickClasses()
{
    // The classes this report builds on are registered before its own.
    RegisterFrameworkClasses();
    RegisterModelClasses();
    RegisterServerClasses();
    TMonoblockPerformances::Register();
    TStringDischargeSummaries::Register();
    TPreDischargeMonoblockDatas::Register();
}

void UnRegisterFalwickClasses()
{
    // Not a mirror image of RegisterFalwickClasses: the framework, model and server classes stay
    // registered.
    TMonoblockPerformances::UnRegister();
    TStringDischargeSummaries::UnRegister();
    TPreDischargeMonoblockDatas::UnRegister();
}

std::string PreDischargeFilePath(const std::string &dataPath, const std::string &name)
{
    // Both separators count on every platform, so "C:\data\pre.csv" and "../data/pre.csv" both
    // come down to "pre.csv".
    const std::size_t slash = name.find_last_of("/\\");
    const std::string part = slash == std::string::npos ? name : name.substr(slash + 1);
    // An empty name and one ending in a separator, such as "data/", both leave nothing here, so a
    // caller with no pre-discharge file must not call this. "." and ".." would name the data
    // folder itself or its parent instead of a file in it.
    if (part.empty() || part == "." || part == "..")
        throw EPreDischargeFile("The pre-discharge data file \"" + name + "\" names no file");
    // Only puts the path together; whether the file exists is not checked. With an empty dataPath
    // the result is the bare file name, relative to the current directory.
    return (std::filesystem::path(dataPath) / part).string();
}

} // namespace reports
