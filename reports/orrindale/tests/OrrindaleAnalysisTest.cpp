/*
 * Checks the ohmic value analysis on records built in memory, with no database or report file.
 * Small helpers append block records to a list, an analysis object reads that list for one string,
 * and the tests compare its alarms and summary with values worked out by hand. Tables of cases put
 * readings and limits just inside, exactly on and beyond each other. Other tests cover the record
 * classes' registration and the functions that put the report's own limits over the recorded ones.
 */
#include "reports/orrindale/uOrrindale.h"
#include "reports/orrindale/uOrrindaleRecords.h"

#include "KroShare/uKroDateTime.h"
#include "model/measurements/uMBImpedance.h"
#include "model/measurements/uMBImpedanceDelta.h"
#include "model/topology/uStringDetail.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kroshare;
using namespace model;

namespace reports {
namespace {

// Stands for a missing reading or limit. A float holds it exactly, so results can be compared with
// EXPECT_EQ. As a plain number it lies below any real limit, so code that forgot to test for it
// would raise false alarms.
constexpr float NoValue = -1000000;

class OrrindaleAnalysis : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, so the tests share one registration whichever
    // of them is run.
    static void SetUpTestSuite() { RegisterOrrindaleClasses(); }
};

TEST_F(OrrindaleAnalysis, RecordClassesAreRegisteredWithoutClashes)
{
    const struct {
        TItemClass Class;
        const char *TagName, *PrimaryField;
    } cases[] = {
        {&TMBAlarm::StaticClass(), "MBAlarm", "MBAlarmID"},
        {&TMBAlarmDelta::StaticClass(), "MBAlarmDelta", "MBAlarmDeltaID"},
        {&TStringSummary::StaticClass(), "StringSummary", "StringSummaryID"},
        {&TStringSummaryDelta::StaticClass(), "StringSummaryDelta", "StringSummaryDeltaID"},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.TagName);
        EXPECT_EQ(test.Class->TagName(), test.TagName);
        EXPECT_EQ(test.Class->PrimaryField(), test.PrimaryField);
        EXPECT_EQ(test.Class->ObjectVersion(), 0);
        // Both lookups must give back this very class: had another class taken the tag, the
        // pointers would differ although the names still matched.
        EXPECT_EQ(ItemClassByTagName(test.TagName), test.Class);
        EXPECT_EQ(ItemClassByCompactTagName(test.Class->CompactTagName()), test.Class);
        EXPECT_EQ(test.Class->Create()->GetDisplayName(), test.TagName);
        // The model's own clashes are older; none may name these tags.
        for (const std::string &problem : ItemRegistrationProblems())
            EXPECT_NE(problem.rfind(test.Class->CompactTagName() + " ", 0), 0U) << problem;
    }
}

// One block's lowest, highest and latest ohmic value with its two limits. Any of the last three
// may be NoValue.
struct TMonoblock {
    int MBNum;
    float Min, Max, Latest, Low, High;
};

// Appends a block whose dates follow from its number, so a summary's date tells which block it was
// taken from: block 2 has its minimum on 2 January and its maximum on 2 February. The number must
// therefore be a day of both months, 1 to 29 in 2024.
void AddMonoblock(TMBImpedances &list, int stringNumber, const TMonoblock &mb)
{
    TMBImpedance &record = *list.Add();
    record.SetStringNum(stringNumber);
    record.SetMBNum(mb.MBNum);
    record.SetBaseImpedance(1900);
    record.SetMinImpedance(mb.Min);
    record.SetMaxImpedance(mb.Max);
    record.SetDateImpedance(mb.Latest);
    record.SetLowLimitImpedance(mb.Low);
    record.SetHighLimitImpedance(mb.High);
    record.SetMinDate(EncodeDate(2024, 1, mb.MBNum));
    record.SetMaxDate(EncodeDate(2024, 2, mb.MBNum));
    record.SetMinVoltage(13.1F);
    record.SetMaxVoltage(13.7F);
    record.SetDateVoltage(13.5F);
    record.SetDateTemperature(21);
    record.EndUpdate();
}

// The value in the alarm is chosen in a fixed order: the latest if it is outside, else the
// maximum, else the minimum. With 1600, 2200 and 2150 against 1700 to 2100 all three are outside,
// and the alarm carries 2150.
TEST_F(OrrindaleAnalysis, OneAlarmPerMonoblockWithItsLatestElseMaximumElseMinimumOutsideValue)
{
    // A value equal to a limit is inside. The last two cases show that NoValue is not compared as
    // a number: 2200 is above -1000000 and a missing latest value is below 1700, yet neither may
    // raise an alarm.
    const struct {
        const char *Case;
        TMonoblock Block;
        bool Alarm;
        float Impedance;
    } cases[] = {
        {"inside", {1, 1800, 2000, 1900, 1700, 2100}, false, 0},
        {"minimum and latest below: latest", {1, 1600, 2000, 1650, 1700, 2100}, true, 1650},
        {"maximum only above: maximum", {1, 1800, 2200, 1900, 1700, 2100}, true, 2200},
        {"minimum only below: minimum", {1, 1600, 2000, 1900, 1700, 2100}, true, 1600},
        {"all three outside: latest", {1, 1600, 2200, 2150, 1700, 2100}, true, 2150},
        {"equal to both limits is inside", {1, 1700, 2100, 2100, 1700, 2100}, false, 0},
        {"no low limit", {1, 1600, 2000, 1650, NoValue, 2100}, false, 0},
        {"no high limit", {1, 1800, 2200, 1900, 1700, NoValue}, false, 0},
        {"latest no reading", {1, 1800, 2000, NoValue, 1700, 2100}, false, 0},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.Case);
        TMBImpedances list;
        AddMonoblock(list, 2, test.Block);
        // This block is far below its low limit, so it would add a second alarm if the analysis
        // did not keep to the string asked for.
        AddMonoblock(list, 3, {1, 100, 100, 100, 1700, 2100});  // another string's
        TStringImpedanceData data;
        data.Analyse(2, list);
        ASSERT_EQ(data.MBsInAlarm().Count(), test.Alarm ? 1 : 0);
        EXPECT_EQ(data.StringSummary().GetInAlarm(), test.Alarm ? 1 : 0);
        // Analysing one string must leave the records of both in the list, as the same list serves
        // for the next string.
        EXPECT_EQ(list.Count(), 2);
        if (test.Alarm) {
            const TMBAlarm &alarm = *data.MBsInAlarm().GetItem(0);
            EXPECT_EQ(alarm.GetStringNum(), 2);
            EXPECT_EQ(alarm.GetImpedance(), test.Impedance);
            EXPECT_EQ(alarm.GetLowLimitImpedance(), test.Block.Low);
            EXPECT_EQ(alarm.GetHighLimitImpedance(), test.Block.High);
            EXPECT_EQ(alarm.GetBaseImpedance(), 1900);
        }
    }
}

// Blocks 2 and 3 share the minimum 1800 and the first one wins, which its date of 2 January
// confirms. The latest values 1900, 2000 and 2100 average 2000, and their spread of 200 is 10 % of
// that.
TEST_F(OrrindaleAnalysis, StringSummaryTakesTheFirstOfEqualMinimaAndTheSpreadOfLatestValues)
{
    TMBImpedances list;
    AddMonoblock(list, 1, {1, 1850, 1950, 1900, NoValue, NoValue});
    AddMonoblock(list, 1, {2, 1800, 2050, 2000, NoValue, NoValue});
    AddMonoblock(list, 1, {3, 1800, 2150, 2100, NoValue, NoValue});
    TStringImpedanceData data;
    data.Analyse(1, list);
    const TStringSummary &summary = data.StringSummary();
    EXPECT_EQ(summary.GetMinMBNum(), 2);
    EXPECT_EQ(summary.GetMinImpedance(), 1800);
    EXPECT_EQ(summary.GetMinDate(), EncodeDate(2024, 1, 2));
    EXPECT_EQ(summary.GetMaxMBNum(), 3);
    EXPECT_EQ(summary.GetMaxImpedance(), 2150);
    EXPECT_FLOAT_EQ(summary.GetImpedanceVariation(), 10);
    EXPECT_FLOAT_EQ(summary.GetDateAvgImpedance(), 2000);

    // String 9 has no records in the list: block numbers stay 0, dates stay at their default and
    // values are NoValue, so no average is taken over nothing.
    TStringImpedanceData empty;
    empty.Analyse(9, list);
    EXPECT_EQ(empty.StringSummary().GetMinMBNum(), 0);
    EXPECT_EQ(empty.StringSummary().GetMinImpedance(), NoValue);
    EXPECT_EQ(empty.StringSummary().GetMaxDate(), TDateTime());
    EXPECT_EQ(empty.StringSummary().GetDateAvgImpedance(), NoValue);
    EXPECT_EQ(empty.StringSummary().GetImpedanceVariation(), NoValue);
}

// The change is relative to the base: 2000 to 1760 is -240 / 2000 = -12 %. A base of zero or less
// gives NoValue, which also avoids a division by zero, and so does a missing value on either side.
TEST_F(OrrindaleAnalysis, PercentageChangeNeedsTwoReadingsAndAPositiveBase)
{
    const struct {
        double Base, Value;
        float Expected;
    } cases[] = {
        {2000, 2200, 10}, {2000, 1760, -12}, {0, 2000, NoValue}, {-5, 2000, NoValue},
        {NoValue, 2000, NoValue}, {2000, NoValue, NoValue},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(testing::Message() << test.Base << " " << test.Value);
        EXPECT_FLOAT_EQ(TStringImpedanceDataDelta::PercentageChange(test.Base, test.Value), test.Expected);
    }
}

// Leaves the two percentage fields unset, as Analyse works them out from the three values given
// here and writes them back into the list's records.
void AddDelta(TMBImpedanceDeltas &list, int stringNumber, int mbNum, float base, float first, float last,
              float periodLimit, float totalLimit)
{
    TMBImpedanceDelta &delta = *list.Add();
    delta.SetStringNum(stringNumber);
    delta.SetMBNum(mbNum);
    delta.SetBaseImpedance(base);
    delta.SetDate1AvgImpedance(first);
    delta.SetDate2AvgImpedance(last);
    delta.SetDate1Temperature(20);
    delta.SetDate2Temperature(22);
    delta.SetDate1ToDate2HighLimit(periodLimit);
    delta.SetBaselineToDate2Limit(totalLimit);
    delta.EndUpdate();
}

// Block alarms ignore the sign of a change: 2000 to 1760 is -12 %, which passes a limit of 10,
// while exactly 10 % does not. In the last case the value triples without an alarm, since both
// limits are missing.
TEST_F(OrrindaleAnalysis, ChangeAlarmsCompareAbsoluteChangesStrictlyAboveTheirLimits)
{
    const struct {
        const char *Case;
        float Base, First, Last, PeriodLimit, TotalLimit;
        bool Alarm;
    } cases[] = {
        {"period change exactly the limit", 2000, 2000, 2200, 10, NoValue, false},
        {"period change -12 against 10", 1760, 2000, 1760, 10, NoValue, true},
        {"total change over its limit", 1000, 2000, 2000, NoValue, 50, true},
        {"baseline 0: no total change", 0, 2000, 2000, NoValue, 5, false},
        {"no limits", 1000, 1000, 3000, NoValue, NoValue, false},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.Case);
        TMBImpedanceDeltas list;
        AddDelta(list, 1, 1, test.Base, test.First, test.Last, test.PeriodLimit, test.TotalLimit);
        const std::unique_ptr<TStringDetail> string = TStringDetail::Create();
        string->SetStringNumber(1);
        string->SetStringName("String one");
        TStringImpedanceDataDelta delta;
        delta.Analyse(*string, list);
        EXPECT_EQ(delta.MBAlarmDeltas().Count(), test.Alarm ? 1 : 0);
        EXPECT_EQ(delta.StringSummary().GetMBinAlarm(), test.Alarm ? 1 : 0);
    }
}

// The analysis moves the records of its string behind those of the others and keeps their own
// order, so blocks 1, 9, 2 become 9, 1, 2. Code holding a position in the list across Analyse
// would then read another block.
TEST_F(OrrindaleAnalysis, DeltaRecordsKeepTheirPercentagesAndOrderBehindOtherStrings)
{
    TMBImpedanceDeltas list;
    AddDelta(list, 1, 1, 2000, 2000, 2200, 5, 30);
    AddDelta(list, 2, 9, 2000, 2000, 2000, 5, 30);
    AddDelta(list, 1, 2, 2000, 2000, 2100, 5, 30);
    const std::unique_ptr<TStringDetail> string = TStringDetail::Create();
    string->SetStringNumber(1);
    // Longer than the summary keeps: only 64 of the 70 characters remain.
    string->SetStringName(std::string(70, 'n'));
    TStringImpedanceDataDelta delta;
    delta.Analyse(*string, list);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetItem(0)->GetMBNum(), 9);
    EXPECT_EQ(list.GetItem(1)->GetMBNum(), 1);
    EXPECT_EQ(list.GetItem(2)->GetMBNum(), 2);
    EXPECT_FLOAT_EQ(list.GetItem(1)->GetDate1ToDate2Delta(), 10);
    EXPECT_FLOAT_EQ(list.GetItem(2)->GetBaselinetoDate2Delta(), 5);
    EXPECT_EQ(delta.MBAlarmDeltas().Count(), 1);  // block 2 is at its limit
    const TStringSummaryDelta &summary = delta.StringSummary();
    // The average of 10 % and 5 %. The unchanged block of string 2 would pull it down to 5 if it
    // were counted.
    EXPECT_FLOAT_EQ(summary.GetDate1ToDate2ImpedanceDelta(), 7.5);
    EXPECT_FLOAT_EQ(summary.GetDate2ImpedanceAvg(), 2150);
    EXPECT_FLOAT_EQ(summary.GetDate2TemperatureAvg(), 22);
    EXPECT_EQ(summary.GetStringName().size(), 64U);
}

// Unlike the block alarms, this count keeps the sign, so an average change of -20 is not over a
// limit of 10.
TEST_F(OrrindaleAnalysis, AStringCountsOverTheChangeLimitOnlyWhenChangeAndLimitAreReadings)
{
    const struct {
        const char *Case;
        float Change, Limit;
        int Count;
    } cases[] = {
        {"over", 12, 10, 1},
        {"at the limit", 10, 10, 0},
        {"no limit", 12, NoValue, 0},
        {"no change", NoValue, 10, 0},
        {"negative change below a limit", -20, 10, 0},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.Case);
        TStringSummaryDeltas summaries;
        TStringSummaryDelta &summary = *summaries.Add();
        summary.SetTotalImpedanceDelta(test.Change);
        summary.SetDate1ToDate2ImpedanceDelta(test.Change);
        summary.EndUpdate();
        TLimits limits;
        limits.TotalChangeLimit = test.Limit;
        limits.PeriodChangeLimit = test.Limit;
        // Returns the number of strings over the period limit first, then over the total limit. It
        // also writes the limits into the summaries, a missing one included, which the last two
        // checks read through the reference into the list.
        const auto [period, total] = ApplyReportLimits(limits, summaries);
        EXPECT_EQ(period, test.Count);
        EXPECT_EQ(total, test.Count);
        EXPECT_EQ(summary.GetTotalImpedanceDeltaLimit(), test.Limit);
        EXPECT_EQ(summary.GetDate1ToDate2ImpedanceDeltaLimit(), test.Limit);
    }
}

// The records start with change limits of 3 and 4, which must give way to 7 and 20 in both passes.
// The low limit of the period change is the high one negated.
TEST_F(OrrindaleAnalysis, ChangeLimitsAlwaysComeFromTheReportAbsoluteOnesOnlyWhenEnabled)
{
    for (const bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        TMBImpedances impedances;
        AddMonoblock(impedances, 1, {1, 1800, 2000, 1900, 1700, 2100});
        TMBImpedanceDeltas deltas;
        AddDelta(deltas, 1, 1, 2000, 2000, 2000, 3, 4);
        TLimits limits;
        limits.Enabled = enabled;
        limits.ImpBase = 1500;
        limits.ImpLowLimit = 1000;
        limits.PeriodChangeLimit = 7;
        limits.TotalChangeLimit = 20;
        OverwriteLimits(limits, impedances, deltas);
        const TMBImpedanceDelta &delta = *deltas.GetItem(0);
        EXPECT_EQ(delta.GetDate1ToDate2HighLimit(), 7);
        EXPECT_EQ(delta.GetDate1ToDate2LowLimit(), -7);
        EXPECT_EQ(delta.GetBaselineToDate2Limit(), 20);
        EXPECT_EQ(delta.GetBaseImpedance(), enabled ? 1500 : 2000);
        EXPECT_EQ(impedances.GetItem(0)->GetLowLimitImpedance(), enabled ? 1000 : 1700);
        // The custom high limit is left unset above. When custom limits are enabled it still
        // replaces the recorded 2100, so an unset custom limit means no limit and not the
        // monitor's one.
        EXPECT_EQ(impedances.GetItem(0)->GetHighLimitImpedance(), enabled ? NoValue : 2100);
    }
}

} // namespace
} // namespace reports
