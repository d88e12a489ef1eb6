/*
 * Pins down how the report's records turn their values into text: durations, the defaults of new
 * records, the fields of blocks and string summaries, and the end time warning. The text tests are
 * tables of cases, and each case gets a new list with one new record, so a value set by one case
 * cannot leak into the next. Fields are looked up by name through GetFieldAsString, so the tables
 * also fix which names are known. Tests that create records go through a fixture that registers
 * the classes first.
 */
#include "reports/falwick/uFalwickDataTypes.h"

#include "reports/uReportUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace reports;

// Turns hours into the day fractions that TDateTime holds, so 26 hours become about 1.083.
TDateTime Hours(double hours)
{
    return TDateTime(hours / 24);
}

TEST(FalwickDurationTest, ShowsTotalHoursWithoutWrappingAtADay)
{
    // Zero gives an empty text, but any shown part of a second counts as a duration: 0.999 s gives
    // 00:00:00, which also shows that seconds are cut off and not rounded up. Hours take as many
    // digits as they need, as in 100:59:59, and exactly one day stays 24:00:00.
    const struct {
        TDateTime Span;
        const char *Text;
    } cases[] = {
        {TDateTime(0), ""},
        {Hours(26), "26:00:00"},
        {Hours(2) + 61 * OneSecond, "02:01:01"},
        {TDateTime(OneSecond - OneMillisecond), "00:00:00"},
        {Hours(100) + 3599 * OneSecond, "100:59:59"},
        {Hours(24), "24:00:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatDuration(c.Span), c.Text) << c.Span.Value;
}

class FalwickDataTypesTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so this runs before every TEST_F body
    // and registration has to tolerate being repeated in one process.
    FalwickDataTypesTest() { RegisterFalwickClasses(); }
};

TEST_F(FalwickDataTypesTest, NewRecordsStartNotSet)
{
    // Most measurements start at -1000000, which the field texts treat as not set.
    // EndMinusMinVoltage is an exception and starts at 0.
    TMonoblockPerformances blocks;
    const TMonoblockPerformance &block = *blocks.Add();
    EXPECT_EQ(block.GetMonoblock(), -1000000);
    EXPECT_EQ(block.GetStringNumber(), -1000000);
    EXPECT_EQ(block.GetEndVoltage(), -1000000);
    EXPECT_EQ(block.GetEndMinusMinVoltage(), 0);
    EXPECT_EQ(block.GetVoltageAt75(), -1000000);
    EXPECT_FALSE(block.GetAlarm());
    EXPECT_EQ(block.GetDisplayName(), "Monoblock Performance");

    // Three different defaults meet here. MBCount and AvgMBPreVoltage start at 0, while MinEndMB
    // and MaxEndMB start at -1, since 0 is a valid list position. NumMBWithErrors starts at
    // -1000000, so a real count of zero can be told from one never set.
    TStringDischargeSummaries summaries;
    const TStringDischargeSummary &summary = *summaries.Add();
    EXPECT_EQ(summary.GetStringNumber(), -1000000);
    EXPECT_EQ(summary.GetMBCount(), 0);
    EXPECT_EQ(summary.GetTotalAh(), -1000000);
    EXPECT_EQ(summary.GetMBHighTLimit(), -1000000);
    EXPECT_EQ(summary.GetNumMBWithErrors(), -1000000);
    EXPECT_EQ(summary.GetMinEndMB(), -1);
    EXPECT_EQ(summary.GetMaxEndMB(), -1);
    EXPECT_EQ(summary.GetAvgMBPreVoltage(), 0);
    EXPECT_EQ(summary.TempUnits(), "\u00B0C");
    EXPECT_EQ(summary.GetDisplayName(), "String Discharge Summary");

    TPreDischargeMonoblockDatas rows;
    const TPreDischargeMonoblockData &row = *rows.Add();
    EXPECT_EQ(row.GetImpedance(), -1000000);
    EXPECT_EQ(row.GetTemp(), -1000000);
    // The tag name is the class name without its leading T.
    EXPECT_EQ(TPreDischargeMonoblockData::StaticClass().TagName(), "PreDischargeMonoblockData");
}

TEST_F(FalwickDataTypesTest, BlockFieldTexts)
{
    using TSet = std::function<void(TMonoblockPerformance &)>;
    // Block numbers are padded on the left to four characters; an unset one gives four spaces and
    // 12345 is shown whole. Voltages keep four significant digits in these cases: 9.9994 gives
    // 9.999, but 12.6789 gives 12.68. Temperatures have one decimal and impedance none. An unset
    // measurement is a dash, an unset string number is empty, and -1000101 reads O/R.
    const struct {
        // A std::function gives the lambdas, each of its own type, one common type for the table.
        // An empty lambda leaves the record at its defaults, which is how the unset texts are
        // tested.
        TSet Set;
        const char *Name;
        const char *Text;
    } cases[] = {
        {[](auto &b) { b.SetMonoblock(7); }, "Monoblock", "   7"},
        {[](auto &) {}, "Monoblock", "    "},
        {[](auto &b) { b.SetMonoblock(12345); }, "Monoblock", "12345"},
        {[](auto &b) { b.SetStringNumber(2); }, "String", "2"},
        {[](auto &) {}, "String", ""},
        {[](auto &b) { b.SetStartVoltage(12.6789); }, "StartVoltage", "12.68"},
        {[](auto &b) { b.SetEndVoltage(1.98765); }, "EndVoltage", "1.988"},
        {[](auto &b) { b.SetMinVoltage(9.9994); }, "MinVoltage", "9.999"},
        {[](auto &) {}, "MinVoltage", "-"},
        {[](auto &b) { b.SetMinVLimit(10.5); }, "MinVLimit", "10.50"},
        {[](auto &b) { b.SetPreVoltage(13.1); }, "PreVoltage", "13.10"},
        {[](auto &b) { b.SetVoltageAt25(12.25); }, "VoltageAt25", "12.25"},
        {[](auto &b) { b.SetVoltageAt50(-1000101); }, "VoltageAt50", "O/R"},
        {[](auto &b) { b.SetVoltageAt75(11.75); }, "VoltageAt75", "11.75"},
        {[](auto &b) { b.SetEndPostTemp(25.46); }, "EndPostTemp", "25.5"},
        {[](auto &b) { b.SetMaxTLimit(50); }, "MaxTLimit", "50.0"},
        {[](auto &) {}, "PreTemp", "-"},
        {[](auto &b) { b.SetPreImpedance(3456.6); }, "PreImpedance", "3457"},
        {[](auto &b) { b.SetAlarm(true); }, "Alarm", "True"},
        {[](auto &) {}, "AlarmMBVoltageOrError", "False"},
        {[](auto &b) { b.SetEndMinusMinVoltage(0.5); }, "EndMinusMinVoltage", "?"},
        {[](auto &) {}, "Unknown", "?"},
        {[](auto &) {}, "StringNumber", "?"},
    };
    // A field name is not always the property name: the string number answers to "String", and
    // "StringNumber" gives a question mark. EndMinusMinVoltage gives one too even when it holds a
    // value, because it has no text of its own.
    for (const auto &c : cases) {
        TMonoblockPerformances blocks;
        TMonoblockPerformance &block = *blocks.Add();
        c.Set(block);
        EXPECT_EQ(block.GetFieldAsString(c.Name), c.Text) << c.Name;
    }
}

TEST_F(FalwickDataTypesTest, SummaryFieldTexts)
{
    using TSet = std::function<void(TStringDischargeSummary &)>;
    const TDateTime start = EncodeDateTime(2024, 3, 5, 9, 15, 30, 0);
    // String voltages, currents and temperatures show one decimal, while block average voltages
    // follow the block rule, so 1.95 gives 1.950 and 11.5 gives 11.50V. The value 21.25 is exact
    // in binary, a true tie, and must round up to 21.3. An unset count is empty but a zero count
    // is "0", and unset limits read "not set". The unit is added even to a missing value, hence
    // "-%", but an unknown name with units stays a bare question mark. EndMBVar has no form with
    // units.
    const struct {
        TSet Set;
        const char *Name;
        // Owns its text because the StartDate case takes its expected value from a call and not
        // from a literal.
        std::string Text;
    } cases[] = {
        {[](auto &s) { s.SetStringNumber(3); }, "String", "3"},
        {[](auto &s) { s.SetStringName("String A"); }, "StringName", "String A"},
        {[](auto &s) { s.SetStartVoltage(52.46); }, "StartVoltage", "52.5"},
        {[](auto &s) { s.SetStartVoltage(52.46); }, "StartVoltageWithUnits", "52.5V"},
        {[](auto &s) { s.SetEndVoltage(48.04); }, "EndVoltageWithUnits", "48.0V"},
        {[](auto &) {}, "MinVoltage", "-"},
        {[](auto &s) { s.SetMinVoltage(47); }, "MinVoltageWithUnits", "47.0V"},
        {[](auto &s) { s.SetAvgCurrent(49.96); }, "AvgCurrent", "50.0"},
        {[](auto &s) { s.SetAvgCurrent(49.96); }, "AvgCurrentWithUnits", "50.0A"},
        {[](auto &s) { s.SetTotalAh(100.04); }, "TotalAhWithUnits", "100.0Ah"},
        {[](auto &s) { s.SetTotalPower(2.54); }, "TotalPower", "2.5"},
        {[](auto &s) { s.SetTotalPower(50); }, "TotalPowerWithUnits", "50.0kW"},
        {[](auto &s) { s.SetStartAmbTemp(21.25); }, "StartAmbTemp", "21.3"},
        {[](auto &s) { s.SetEndAmbTemp(70); }, "EndAmbTempWithUnits", "70.0\u00B0C"},
        {[](auto &s) {
             // The number is not converted when the units change: 70 stays 70.0 and only the
             // suffix differs. The sign set here is U+00BA, whereas a new summary uses U+00B0, so
             // the case also shows that the units are printed exactly as set.
             s.SetAvgAmbTemp(70);
             s.SetTempUnits("\u00BA" "F");
         },
         "AvgAmbTempWithUnits", "70.0\u00BA" "F"},
        {[](auto &s) { s.SetAvgMBStartVoltage(12.345); }, "AvgMBStartVoltageWithUnits", "12.35V"},
        {[](auto &s) { s.SetAvgMBEndVoltage(1.95); }, "AvgMBEndVoltage", "1.950"},
        {[](auto &s) { s.SetAvgMBMinVoltage(11.5); }, "AvgMBMinVoltageWithUnits", "11.50V"},
        {[](auto &s) { s.SetAvgMBPreVoltage(13.2); }, "AvgMBPreVoltageWithUnits", "13.20V"},
        {[](auto &s) { s.SetEndMBVar(0.125); }, "EndMBVar", "0.125"},
        {[](auto &s) { s.SetEndMBVar(0.125); }, "EndMBVarWithUnits", "?"},
        {[](auto &s) { s.SetAvgMBVoltageAt25(12.5); }, "AvgMBVoltageAt25", "12.50"},
        {[](auto &s) { s.SetAvgMBVoltageAt50(12.4); }, "AvgMBVoltageAt50", "12.40"},
        {[](auto &s) { s.SetAvgMBVoltageAt75(12.3); }, "AvgMBVoltageAt75", "12.30"},
        {[](auto &s) { s.SetAvgMBEndTemp(30.04); }, "AvgMBEndTempWithUnits", "30.0\u00B0C"},
        {[](auto &s) { s.SetAvgMBPreTemp(22); }, "AvgMBPreTemp", "22.0"},
        {[](auto &s) { s.SetAvgMBPreImpedance(2500.4); }, "AvgMBPreImpedance", "2500"},
        {[](auto &s) { s.SetDepthOfDischarge(80.4); }, "DepthOfDischarge", "80"},
        {[](auto &s) { s.SetDepthOfDischarge(80.6); }, "DepthOfDischargeWithUnits", "81%"},
        {[](auto &) {}, "DepthOfDischargeWithUnits", "-%"},
        {[](auto &s) { s.SetNumMBBelowVLimit(2); }, "NumMBBelowVLimit", "2"},
        {[](auto &) {}, "NumMBAboveTLimit", ""},
        {[](auto &s) { s.SetNumMBWithErrors(0); }, "NumMBWithErrors", "0"},
        {[](auto &s) { s.SetNumMBBelowVLimitPercentage(2.0f / 24 * 100); }, "NumMBBelowVLimitPercentage", "(8%)"},
        {[](auto &s) { s.SetMBsBelowVLimit("3, 17"); }, "MBsBelowVLimit", "3, 17"},
        {[](auto &) {}, "MBLowVLimit", "not set"},
        {[](auto &s) { s.SetMBLowVLimit(10.5); }, "MBLowVLimit", "10.5V"},
        {[](auto &) {}, "MBHighTLimit", "not set"},
        {[](auto &s) { s.SetMBHighTLimit(45); }, "MBHighTLimit", "45.0\u00B0C"},
        {[](auto &s) { s.SetHasAlarms(true); }, "Alarms", "True"},
        {[](auto &) {}, "HasAlarms", "?"},
        {[start](auto &s) { s.SetStartTime(start); }, "StartTime", "09:15:30"},
        {[](auto &) {}, "StartTime", ""},
        {[start](auto &s) { s.SetEndTime(start + 1 + 2.0 / 24); }, "EndTime", "11:15:30"},
        {[](auto &s) { s.SetLoggedDuration(Hours(26)); }, "LoggedDuration", "26:00:00"},
        {[](auto &s) { s.SetReportingDuration(Hours(26.5)); }, "ReportingDuration", "26:30:00"},
        {[](auto &s) { s.SetTime25(Hours(0.5)); }, "Time25", "00:30:00"},
        {[](auto &s) { s.SetTime50(Hours(25)); }, "Time50", "25:00:00"},
        {[](auto &s) { s.SetTime75(Hours(1.5)); }, "Time75", "01:30:00"},
        {[](auto &) {}, "Time75", ""},
        {[start](auto &s) { s.SetStartTime(start); }, "StartDate", ReportFormatDate(start)},
        {[](auto &) {}, "StartDate", ""},
        {[](auto &) {}, "EndMinWarning",
         "*When the Minimum Voltage and End Voltage are not equal please review the report's end of discharge "
         "time"},
        {[](auto &) {}, "Unknown", "?"},
        {[](auto &) {}, "UnknownWithUnits", "?"},
    };
    // StartTime and EndTime show the time of day only: an end one day and two hours after 09:15:30
    // reads 11:15:30. Durations count on past a day instead, so 26 hours read 26:00:00.
    for (const auto &c : cases) {
        TStringDischargeSummaries summaries;
        TStringDischargeSummary &summary = *summaries.Add();
        c.Set(summary);
        EXPECT_EQ(summary.GetFieldAsString(c.Name), c.Text) << c.Name;
    }
    // The StartDate case compares against this same function, so it would pass on two empty texts.
    // This check makes sure there is a date to compare.
    EXPECT_FALSE(ReportFormatDate(start).empty());
}

TEST_F(FalwickDataTypesTest, EndTimeWarningComparesWholeSeconds)
{
    const std::string logged = "(Warning: the End Time for this string is based on the Logged Duration)";
    const std::string reporting = "(Warning: the End Time for this string is based on the Reporting Duration)";
    // The warning names the shorter of the two durations and is empty when they match. Both are
    // cut to whole seconds first: 2 h + 0.4 s and 2 h + 0.9 s are both 7200 s, so there is no
    // warning, although rounding would set them apart. In the last case 7201 s meets 7200.999 s,
    // which is cut to 7200, so the reporting duration is named; rounding would have hidden that
    // difference.
    const struct {
        TDateTime Logged, Reporting;
        std::string Text;
    } cases[] = {
        {Hours(2), Hours(2), ""},
        {Hours(2) + 400 * OneMillisecond, Hours(2) + 900 * OneMillisecond, ""},
        {Hours(2), Hours(3), logged},
        {Hours(3), Hours(1), reporting},
        {Hours(2), Hours(2) + OneSecond, logged},
        {Hours(2) + OneSecond, Hours(2) + 999 * OneMillisecond, reporting},
    };
    for (const auto &c : cases) {
        TStringDischargeSummaries summaries;
        TStringDischargeSummary &summary = *summaries.Add();
        // Both durations are set in every case, so the warning for an unset duration is not
        // covered by this table.
        summary.SetLoggedDuration(c.Logged);
        summary.SetReportingDuration(c.Reporting);
        EXPECT_EQ(summary.GetFieldAsString("EndTimeWarning"), c.Text) << c.Logged.Value << " " << c.Reporting.Value;
    }
}

} // namespace
