/*
 * Runs the discharge calculations over series built in memory and checks the summaries, block
 * results, error text and log lines they leave behind. A test fills FData and FOptions first;
 * RunStrings() or RunAll() then makes a calculator over the fixture's members and calls its steps
 * in order, and the results are read back by list position. Later steps work on the rows that
 * earlier ones made. The figure -1000000 marks a value that is not there, both in the input and in
 * results that could not be computed.
 */
#include "reports/falwick/uFalwickCalculations.h"

#include "KroShare/uKroClock.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/topology/uBatteryType.h"
#include "reports/falwick/uDischargeData.h"
#include "reports/uConfigurationDetails.h"
#include "reports/uItemsCSV.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uLogCapture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

using namespace reports;

const TDateTime T0 = EncodeDateTime(2024, 6, 3, 10, 0, 0, 0);
// TDateTime counts in days, so an hour is 1/24, and the durations compared below are in days as
// well.
constexpr double Hour = 1.0 / 24;
constexpr double Minute = Hour / 60;

// Samples every ten minutes from T0; one value per sample.
void Fill(TSensorData &series, const std::vector<double> &values, double step = 10 * Minute)
{
    // Times are counted from T0 on every call, so a second Fill on the same series starts again at
    // T0 instead of going on after the last sample.
    for (std::size_t i = 0; i < values.size(); ++i) {
        TDeviceInputDataDetail &sample = *series.GetData().Add();
        sample.SetValue(static_cast<float>(values[i]));
        sample.SetRecordedTime(T0 + static_cast<double>(i) * step);
    }
}

std::vector<double> Constant(double value, int count)
{
    return std::vector<double>(count, value);
}

// A string series of the given values.
TSensorData &Add(TSensorDatas &list, int string, const std::vector<double> &values, const char *name = "")
{
    TSensorData &series = *list.Add();
    series.SetStringIndex(string);
    series.SetDeviceName(name);
    // Both limits get the no-value figure, so a series made here has no limit until a test gives
    // it one.
    series.GetDataHeader()->SetLowLimit(-1000000);
    series.GetDataHeader()->SetHighLimit(-1000000);
    Fill(series, values);
    return series;
}

// The counterpart of Add for block series, with limits as arguments. Samples and limits are
// narrowed from double to float, so 10.499 comes back as the nearest float and is compared as
// 10.499f.
TSensorMBData &AddBlock(TSensorMBDatas &list, int string, int block, const std::vector<double> &values,
                        double lowLimit = -1000000, double highLimit = -1000000)
{
    TSensorMBData &series = *list.Add();
    series.SetStringIndex(string);
    series.SetIndex(block);
    series.GetDataHeader()->SetLowLimit(static_cast<float>(lowLimit));
    series.GetDataHeader()->SetHighLimit(static_cast<float>(highLimit));
    Fill(series, values);
    return series;
}

// Owns what a TFalwickCalculations reads and writes, so results can be checked after the
// calculator is gone. GoogleTest makes a new fixture for each test, so lists, options and captured
// log start afresh; within one test, a second run needs the result lists cleared by hand.
class FalwickCalculationsTest : public ::testing::Test {
protected:
    FalwickCalculationsTest()
    {
        RegisterFalwickClasses();
        // The span then comes from the options: DurationEnd seconds from ReportStart. A test that
        // turns automatic duration on has the span found in the current instead.
        FOptions.AutomaticDuration = false;
        FOptions.ReportStart = T0;
    }

    // A string of a constant-current discharge of the given hours: 1000 V
    // and -50 A sampled every ten minutes.
    void AddDischarge(int string, int hours)
    {
        // Six intervals an hour and the closing sample: 2 hours give 13 samples, the last one
        // exactly at T0 + 2 h.
        Add(FData.StrVoltages(), string, Constant(1000, hours * 6 + 1), "String");
        Add(FData.StrCurrents(), string, Constant(-50, hours * 6 + 1));
    }

    TFalwickCalculations Calculations(const TBatteryType *batteryType = nullptr)
    {
        // A new calculator each time, over the same members. The battery type is a plain pointer,
        // so its owner has to keep it alive while the steps run.
        return TFalwickCalculations(FData, FSummaries, FBlocks, FInfo, FErrors, FConfiguration, batteryType,
                                    FOptions);
    }

    // The string steps of the report, in the order the report runs them.
    void RunStrings(const TBatteryType *batteryType = nullptr)
    {
        TFalwickCalculations calculations = Calculations(batteryType);
        calculations.CalculateStringData();
        calculations.CalculateDischargeSummaryInformation();
    }

    void RunAll(bool lithium = false)
    {
        // The block step looks up the summary of each block's string, so the summaries come first.
        // It makes the rows that pre-discharge values are put into, and the string's block
        // statistics are averages over those rows, so they follow both.
        TFalwickCalculations calculations = Calculations();
        calculations.CalculateStringData();
        calculations.CalculateDischargeSummaryInformation();
        if (lithium)
            calculations.CalculateLithiumModulePerformance();
        else
            calculations.CalculateMonoblockPerformance();
        calculations.ReadPreDischargeData();
        calculations.CalculateStringMBStats();
        calculations.CalculateInfoLast();
    }

    TStringDischargeSummary &Summary(int position) { return *FSummaries.GetItem(position); }
    TMonoblockPerformance &Block(int position) { return *FBlocks.GetItem(position); }

    // Stands before FData, which is built from it: members are constructed in the order declared
    // and destroyed in reverse.
    const TServerServices FServices{ServerParameters()};
    TDischargeData FData{FServices};
    TStringDischargeSummaries FSummaries;
    TMonoblockPerformances FBlocks;
    TFalwickInfo FInfo;
    std::string FErrors;
    TConfigurationDetails FConfiguration;
    TFalwickCalculationOptions FOptions;
    // Collects log lines for the whole test, so the counts of several runs add up.
    TLogCapture FLog;
};

TEST_F(FalwickCalculationsTest, ChargeAndPowerOfAConstantCurrentDischarge)
{
    FOptions.DurationEnd = 2 * 3600;
    AddDischarge(1, 2);
    RunStrings();

    const TStringDischargeSummary &s = Summary(0);
    EXPECT_NEAR(s.GetLoggedDuration().Value, 2 * Hour, 1e-9);
    // 50 A over 2 h is 100 Ah. The samples are negative, but charge and average current come out
    // positive.
    EXPECT_NEAR(s.GetTotalAh(), 100, 1e-6);
    EXPECT_NEAR(s.GetAvgCurrent(), 50, 1e-6);
    // 3.6e8 J over 2 h.
    EXPECT_NEAR(s.GetTotalPower(), 50, 1e-6);
    EXPECT_EQ(s.GetDepthOfDischarge(), -1000000) << "no battery type";
    EXPECT_EQ(s.GetStartVoltage(), 1000);
    EXPECT_EQ(s.GetStringName(), "String");
    EXPECT_EQ(s.GetStartTime(), T0);
    EXPECT_EQ(FErrors, "");
}

// The charge covers the whole logged span: a shorter reporting duration
// cuts the end time and the 25/50/75 % times, never the averages.
TEST_F(FalwickCalculationsTest, ReportingDurationShorterThanTheDischarge)
{
    FOptions.DurationEnd = 3 * 3600;
    FOptions.UseReportingDuration = true;
    FOptions.ReportingDuration = TDateTime(Hour);
    AddDischarge(1, 3);
    RunStrings();

    const TStringDischargeSummary &s = Summary(0);
    EXPECT_NEAR(s.GetCalculationDuration().Value, Hour, 1e-9);
    EXPECT_NEAR(s.GetEndTime().Value, (T0 + Hour).Value, 1e-9);
    // Half of the 1 h reporting duration. The charge below is still that of all 3 h at 50 A, 150
    // Ah.
    EXPECT_EQ(s.GetFieldAsString("Time50"), "00:30:00");
    EXPECT_NEAR(s.GetTotalAh(), 150, 1e-6);
    EXPECT_NEAR(s.GetAvgCurrent(), 50, 1e-6);
    // An average in kilowatts, whatever the name suggests: 1000 V times 50 A is 50 kW, for 3 h
    // just as for 2 h.
    EXPECT_NEAR(s.GetTotalPower(), 50, 1e-6);
    EXPECT_NEAR(s.GetReportingDuration().Value, Hour, 1e-9);
    EXPECT_TRUE(FInfo.UseReportingDuration);
    EXPECT_EQ(FInfo.ReportingDurationText, "");
}

TEST_F(FalwickCalculationsTest, StringsOfDifferentLoggedDurations)
{
    FOptions.AutomaticDuration = true;
    FOptions.UseCustomThreshold = true;
    FOptions.CustomThreshold = -5;
    // String 1 discharges for 2 h and string 2 for 3 h, and two zeros follow each. String 1 thus
    // has 15 samples with the last discharging one at position 12; the first zero is above the
    // threshold of -5 and ends the span there.
    for (int string : {1, 2}) {
        const int hours = string + 1;
        std::vector<double> current = Constant(-50, hours * 6 + 1);
        current.push_back(0);
        current.push_back(0);
        Add(FData.StrVoltages(), string, Constant(1000, hours * 6 + 3));
        Add(FData.StrCurrents(), string, current);
    }
    RunStrings();

    ASSERT_EQ(FSummaries.Count(), 2);
    EXPECT_NEAR(Summary(0).GetCalculationDuration().Value, 2 * Hour, 1e-9);
    EXPECT_NEAR(Summary(1).GetCalculationDuration().Value, 3 * Hour, 1e-9);
    // Both strings get the longest span as reporting duration. String 1 falls an hour short of it
    // and so carries the warning; string 2 does not.
    for (int i : {0, 1})
        EXPECT_NEAR(Summary(i).GetReportingDuration().Value, 3 * Hour, 1e-9) << i;
    EXPECT_EQ(Summary(0).GetFieldAsString("EndTimeWarning"),
              "(Warning: the End Time for this string is based on the Logged Duration)");
    EXPECT_EQ(Summary(1).GetFieldAsString("EndTimeWarning"), "");
    EXPECT_TRUE(FInfo.AllRawDischargeDurationsNotTheSame);
    EXPECT_NEAR(FInfo.LongestRawDischargeDuration.Value, 3 * Hour, 1e-9);
    EXPECT_FALSE(FInfo.UseReportingDuration);
    EXPECT_EQ(FInfo.ReportingDurationText, "Maximum");
    EXPECT_EQ(FInfo.DischargeTimestamp, T0);
    // The trailing samples above the threshold were cut off.
    EXPECT_EQ(FData.StrVoltages().GetItem(0)->GetData().Count(), 13);
}

// Without a divisor above 0 the averages stay unset instead of infinite.
TEST_F(FalwickCalculationsTest, NoDivisionByAZeroSpanOrCapacity)
{
    auto noCapacity = TBatteryType::Create();
    noCapacity->SetCapStd(0);
    auto standard = TBatteryType::Create();
    standard->SetCapStd(200);
    // The averages depend on the span and the depth of discharge on the capacity, so the rows test
    // them apart. In the last row 50 A for 1 h is 50 Ah, and 50 of 200 is 25 percent.
    const struct {
        const char *Case;
        int DurationEnd;
        const TBatteryType *Battery;
        bool Averages;
        double DepthOfDischarge;
    } cases[] = {
        {"span of 0", 0, standard.get(), false, -1000000},
        {"capacity 0", 3600, noCapacity.get(), true, -1000000},
        {"standard capacity", 3600, standard.get(), true, 25},
    };
    for (const auto &c : cases) {
        // The cases share one fixture, so the summaries and series of the case before have to go;
        // Summary(0) would otherwise still be the old one.
        FSummaries.Clear();
        FData.StrVoltages().Clear();
        FData.StrCurrents().Clear();
        FOptions.DurationEnd = c.DurationEnd;
        // Two samples at each end of the span, so a span of 0 keeps two.
        for (TSensorDatas *list : {&FData.StrVoltages(), &FData.StrCurrents()}) {
            TSensorData &series = Add(*list, 1, {});
            // A step of 0 puts both samples at T0. A string with a single voltage sample is turned
            // away as having too few points, and the division by the span would then not be put to
            // the test.
            Fill(series, {list == &FData.StrVoltages() ? 1000.0 : -50.0, list == &FData.StrVoltages() ? 1000.0 : -50.0},
                 0);
            // These seven start at T0 again and reach T0 + 60 minutes, the 3600 s of the case.
            if (c.DurationEnd > 0)
                Fill(series, Constant(list == &FData.StrVoltages() ? 1000.0 : -50.0, 7));
        }
        RunStrings(c.Battery);
        const TStringDischargeSummary &s = Summary(0);
        EXPECT_EQ(IsMeasValid(s.GetAvgCurrent()), c.Averages) << c.Case << " " << s.GetAvgCurrent();
        EXPECT_EQ(IsMeasValid(s.GetTotalPower()), c.Averages) << c.Case << " " << s.GetTotalPower();
        EXPECT_NEAR(s.GetDepthOfDischarge(), c.DepthOfDischarge, 1e-6) << c.Case;
        // The charge needs no divisor, so it is valid even for a span of 0.
        EXPECT_TRUE(IsMeasValid(s.GetTotalAh())) << c.Case;
        EXPECT_EQ(FErrors, "") << c.Case;
    }
}

TEST_F(FalwickCalculationsTest, StringsThatCannotBeCalculated)
{
    FOptions.DurationEnd = 3600;
    AddDischarge(1, 1);
    // Each of strings 2 to 5 lacks something else: 2 has a single voltage sample, 3 a voltage
    // series without samples, 4 no current series at all, and 5 an empty one. The last two end in
    // the same message.
    Add(FData.StrVoltages(), 2, {1000});
    Add(FData.StrCurrents(), 2, Constant(-50, 7));
    Add(FData.StrVoltages(), 3, {});
    Add(FData.StrCurrents(), 3, Constant(-50, 7));
    Add(FData.StrVoltages(), 4, Constant(1000, 7));
    Add(FData.StrVoltages(), 5, Constant(1000, 7));
    Add(FData.StrCurrents(), 5, {});
    RunStrings();

    // Messages are joined in string order, each with a space in front, and one unusable string
    // does not stop those after it.
    EXPECT_EQ(FErrors, " Not enough data points to calculate statistics for string 2."
                       " No voltage data for string 3."
                       " No current data for string 4."
                       " No current data for string 5.");
    EXPECT_EQ(FLog.Containing("Discharge has only one good data point for string:2").size(), 1u);
    EXPECT_EQ(FLog.Containing("No voltage data for string 3").size(), 1u);
    EXPECT_EQ(FLog.Containing("No current data for string 4").size(), 1u);
    EXPECT_EQ(FLog.Containing("No current data for string 5").size(), 1u);
    ASSERT_EQ(FSummaries.Count(), 5);
    // Positions 1 to 4 hold strings 2 to 5. They keep a summary row even though nothing could be
    // calculated.
    for (int i : {1, 2, 3, 4}) {
        EXPECT_EQ(Summary(i).GetTotalAh(), -1000000) << i;
        EXPECT_EQ(Summary(i).GetFieldAsString("AvgCurrent"), "-") << i;
    }
    // String 2 still shows its one voltage as the start voltage, although no statistics follow
    // from it.
    EXPECT_EQ(Summary(1).GetStartVoltage(), 1000);
    EXPECT_EQ(Summary(2).GetStartVoltage(), -1000000);
    // Strings without current samples have no span of their own, not the
    // one of the string before them.
    for (int i : {3, 4}) {
        EXPECT_EQ(Summary(i).GetFieldAsString("StartTime"), "") << i;
        EXPECT_EQ(Summary(i).GetFieldAsString("EndTime"), "") << i;
        EXPECT_EQ(Summary(i).GetFieldAsString("LoggedDuration"), "") << i;
        EXPECT_EQ(Summary(i).GetFieldAsString("Time50"), "") << i;
    }
    EXPECT_EQ(Summary(0).GetFieldAsString("StartTime"), "10:00:00");
}

TEST_F(FalwickCalculationsTest, AmbientTemperaturesInFahrenheit)
{
    FOptions.DurationEnd = 3600;
    FOptions.Fahrenheit = true;
    FInfo.TempUnits = "\u00BA" "F";
    AddDischarge(1, 1);
    // The middle sample has no value. It has to stay at -1000000 instead of being converted to
    // -1799968, and it is left out of the average: (68 + 86) / 2 is 77.
    TSensorData &ambient = Add(FData.StrTemps(), 1, {20, -1000000, 30});
    ambient.GetDataHeader()->SetLowLimit(10);
    ambient.GetDataHeader()->SetHighLimit(-1000000);
    RunStrings();

    // The samples and limits in FData are themselves converted: 20 becomes 20 x 1.8 + 32 = 68, and
    // the low limit 10 becomes 50.
    EXPECT_FLOAT_EQ(ambient.GetData().GetItem(0)->GetValue(), 68);
    EXPECT_FLOAT_EQ(ambient.GetData().GetItem(1)->GetValue(), -1000000);
    EXPECT_FLOAT_EQ(ambient.GetData().GetItem(2)->GetValue(), 86);
    EXPECT_FLOAT_EQ(ambient.GetDataHeader()->GetLowLimit(), 50);
    EXPECT_FLOAT_EQ(ambient.GetDataHeader()->GetHighLimit(), -1000000);
    const TStringDischargeSummary &s = Summary(0);
    EXPECT_FLOAT_EQ(s.GetStartAmbTemp(), 68);
    EXPECT_FLOAT_EQ(s.GetEndAmbTemp(), 86);
    EXPECT_FLOAT_EQ(s.GetAvgAmbTemp(), 77);
    EXPECT_EQ(s.GetFieldAsString("EndAmbTempWithUnits"), "86.0\u00BA" "F");
}

TEST_F(FalwickCalculationsTest, OperatorLimitsReplaceTheStoredOnes)
{
    FOptions.AmbTempMin = 5;
    FOptions.AmbTempMax = 40;
    FOptions.StrVoltageMin = 480;
    // The maximum current ends up as the low limit, because discharge currents are negative: more
    // than 200 A means a value below -200.
    FOptions.StrCurrentMax = -200;
    FOptions.MBVoltageMin = 10.5;
    FOptions.MBTempMax = 45;
    Add(FData.StrTemps(), 1, {});
    Add(FData.StrVoltages(), 1, {});
    Add(FData.StrCurrents(), 1, {});
    AddBlock(FData.MBVoltages(), 1, 1, {});
    AddBlock(FData.PostTemperatures(), 1, 1, {});
    Calculations().OverrideLimits();

    // Takes the common base TItems so that it serves string and block lists alike. The cast holds
    // for both, because a TSensorMBData is also a TSensorData.
    const auto header = [](TItems &list) { return static_cast<TSensorData *>(list.GetItem(0))->GetDataHeader(); };
    const struct {
        const char *Series;
        TDeviceInputDataHeader *Header;
        double Low, High;
    } cases[] = {
        {"ambient", header(FData.StrTemps()), 5, 40},
        {"string voltage", header(FData.StrVoltages()), 480, -1000000},
        {"current", header(FData.StrCurrents()), -200, -1000000},
        {"block voltage", header(FData.MBVoltages()), 10.5, -1000000},
        {"post temperature", header(FData.PostTemperatures()), -1000000, 45},
    };
    // An end for which no option was given is still at the -1000000 that Add and AddBlock put
    // there.
    for (const auto &c : cases) {
        EXPECT_FLOAT_EQ(c.Header->GetLowLimit(), c.Low) << c.Series;
        EXPECT_FLOAT_EQ(c.Header->GetHighLimit(), c.High) << c.Series;
    }
}

TEST_F(FalwickCalculationsTest, BlockResultsAndAlarms)
{
    FOptions.DurationEnd = 3600;
    FOptions.Fahrenheit = true;
    AddDischarge(1, 1);
    Add(FData.StrVoltages(), 2, Constant(1000, 7));
    Add(FData.StrCurrents(), 2, Constant(-50, 7));
    // String 1: at its limit; 0.001 V below it; an error sample; too hot.
    AddBlock(FData.MBVoltages(), 1, 1, {13, 12.5, 12, 11.5, 11, 10.75, 10.5}, 10.5);
    // This block ends at 10.8, above its limit, but its lowest sample is 10.499; the alarm follows
    // the minimum and not the end.
    AddBlock(FData.MBVoltages(), 1, 2, {13, 12, 11, 10.499, 10.6, 10.7, 10.8}, 10.5);
    // The second sample is far below the limit, yet it counts as an error and not as a low
    // voltage: the text of blocks below the limit names block 2 alone.
    AddBlock(FData.MBVoltages(), 1, 3, {13, -1000403, 12, 12, 12, 12, 12}, 10.5);
    AddBlock(FData.MBVoltages(), 1, 4, Constant(12, 7), 10.5);
    // Block 5 of a string without summary, then blocks of string 2: one
    // without samples.
    AddBlock(FData.MBVoltages(), 7, 5, Constant(12, 7), 10.5);
    AddBlock(FData.MBVoltages(), 2, 1, {});
    AddBlock(FData.MBVoltages(), 2, 2, Constant(12.2, 7), 10.5);
    // Reaches its limit of 30 without passing it, so there is no alarm. Block 4 touches 30.5 and
    // has one, although it ends at 30.
    AddBlock(FData.PostTemperatures(), 1, 1, {20, 25, 30, 25, 25, 25, 25}, -1000000, 30);
    AddBlock(FData.PostTemperatures(), 1, 4, {20, 25, 30.5, 25, 25, 25, 30}, -1000000, 30);
    RunAll();

    // Rows stand in the order the blocks were added: positions 0 to 3 are string 1, 4 is string 7,
    // and 5 and 6 are string 2.
    ASSERT_EQ(FBlocks.Count(), 7);
    const TStringDischargeSummary &one = Summary(0);
    EXPECT_FALSE(Block(0).GetAlarm()) << "a minimum at its limit";
    EXPECT_TRUE(Block(1).GetAlarm()) << "0.001 V below";
    EXPECT_TRUE(Block(1).GetAlarmMBVoltageOrError());
    EXPECT_TRUE(Block(2).GetAlarmMBVoltageOrError()) << "an error sample";
    EXPECT_TRUE(Block(3).GetAlarm()) << "too hot";
    EXPECT_FALSE(Block(3).GetAlarmMBVoltageOrError());
    EXPECT_EQ(one.GetMBCount(), 4);
    EXPECT_EQ(one.GetNumMBBelowVLimit(), 1);
    EXPECT_EQ(one.GetMBsBelowVLimit(), "2");
    EXPECT_EQ(one.GetNumMBWithErrors(), 1);
    EXPECT_EQ(one.GetNumMBAboveTLimit(), 1);
    EXPECT_TRUE(one.GetHasAlarms());
    EXPECT_FLOAT_EQ(one.GetMBLowVLimit(), 10.5);
    EXPECT_EQ(one.GetFieldAsString("NumMBBelowVLimitPercentage"), "(25%)");

    EXPECT_NEAR(Block(0).GetEndMinusMinVoltage(), 0, 1e-6);
    EXPECT_NEAR(Block(1).GetEndMinusMinVoltage(), 10.8 - 10.499, 1e-5);
    EXPECT_FLOAT_EQ(Block(1).GetMinVoltage(), 10.499f);
    // Post temperatures in the report's unit, the limit compared in Celsius.
    EXPECT_FLOAT_EQ(Block(0).GetEndPostTemp(), 77);
    EXPECT_FLOAT_EQ(Block(0).GetMaxTLimit(), 86);
    EXPECT_FLOAT_EQ(Block(3).GetEndPostTemp(), 86);
    EXPECT_FLOAT_EQ(one.GetMBHighTLimit(), 86);
    // Block 2 was given no post temperature series, so its end temperature stays unset.
    EXPECT_EQ(Block(1).GetEndPostTemp(), -1000000);
    // 15, 30 and 45 minutes into the hour: the samples at 10, 30 and 40.
    EXPECT_FLOAT_EQ(Block(0).GetVoltageAt25(), 12.5);
    // The latest sample at or before the time is taken, with no interpolation. At 30 minutes one
    // was recorded exactly then, 11.5; at 45 the choice falls on 11 from minute 40, not on 10.875
    // between its neighbours.
    EXPECT_FLOAT_EQ(Block(0).GetVoltageAt50(), 11.5);
    EXPECT_FLOAT_EQ(Block(0).GetVoltageAt75(), 11);

    // The block without its string's summary keeps its place; the walk
    // goes on with the next blocks.
    EXPECT_EQ(Block(4).GetMonoblock(), 5);
    EXPECT_EQ(Block(4).GetEndVoltage(), -1000000);
    EXPECT_EQ(FLog.Containing("Cannot find string summary data for monoblock 5 on string 7").size(), 1u);
    const TStringDischargeSummary &two = Summary(1);
    EXPECT_EQ(two.GetMBCount(), 2);
    EXPECT_FLOAT_EQ(Block(6).GetEndVoltage(), 12.2f);
    // A block without samples is an error, yet leaves the warning icon off.
    EXPECT_EQ(two.GetNumMBWithErrors(), 1);
    EXPECT_TRUE(Block(5).GetAlarm());
    EXPECT_FALSE(two.GetHasAlarms());
    EXPECT_EQ(FLog.Containing("No Monoblock Voltages Available for string 2 monoblock 1").size(), 1u);
}

// A 2 h discharge sampled every 10 minutes, its span found in the current,
// from starts a minute apart: the sample recorded exactly at a quarter, the
// half and three quarters of the span is the one taken, although start plus
// a fraction of the span, in days, rounds to either side of its time.
TEST_F(FalwickCalculationsTest, VoltagesAtTheQuartersTakeTheSampleRecordedThen)
{
    // A time of 3 June 2024 as the database gives it back: whole milliseconds.
    const auto at = [](long long msOfDay) {
        // Splits milliseconds since midnight into clock parts: 36660000 gives 10:11:00.000. Each
        // sample time is encoded on its own, so it does not carry the rounding of a sum of day
        // fractions.
        return EncodeDateTime(2024, 6, 3, static_cast<int>(msOfDay / 3600000), static_cast<int>(msOfDay / 60000 % 60),
                              static_cast<int>(msOfDay / 1000 % 60), static_cast<int>(msOfDay % 1000));
    };
    constexpr int Last = 13; // the current is back at 0 here
    FOptions.AutomaticDuration = true;
    FOptions.UseCustomThreshold = true;
    FOptions.CustomThreshold = -5;
    for (int offset = 0; offset < 60; ++offset) {
        SCOPED_TRACE(offset);
        // The pass before has trimmed these series and filled the results, so the lists are
        // emptied before the next start time.
        FData.StrVoltages().Clear();
        FData.StrCurrents().Clear();
        FData.MBVoltages().Clear();
        FSummaries.Clear();
        FBlocks.Clear();
        const long long startMs = 10 * 3600000LL + offset * 60000LL;
        // Sample i carries value(i), so a value names its sample.
        const auto fill = [&](TSensorData &series, double (*value)(int)) {
            series.SetStringIndex(1);
            for (int i = 0; i <= Last; ++i) {
                TDeviceInputDataDetail &sample = *series.GetData().Add();
                sample.SetValue(static_cast<float>(value(i)));
                sample.SetRecordedTime(at(startMs + i * 600000LL));
            }
        };
        fill(*FData.StrVoltages().Add(), [](int) { return 1000.0; });
        // Zero at samples 0 and 13: the first is the resting sample that opens the span, the other
        // is above the threshold and closes it, so the span is samples 0 to 12, or 2 h. The lambda
        // is passed as a plain function pointer and so cannot capture; it can read Last only
        // because that is constexpr.
        fill(*FData.StrCurrents().Add(), [](int i) { return i == 0 || i == Last ? 0.0 : -50.0; });
        TSensorMBData &block = *FData.MBVoltages().Add();
        block.SetIndex(1);
        fill(block, [](int i) { return static_cast<double>(i); });
        RunAll();
        ASSERT_EQ(FBlocks.Count(), 1);
        // A quarter of 2 h is 30 minutes, three steps of ten, so sample 3 with the value 3. If
        // rounding put the quarter just before that sample, the result would be 2.
        EXPECT_FLOAT_EQ(Block(0).GetVoltageAt25(), 3);
        EXPECT_FLOAT_EQ(Block(0).GetVoltageAt50(), 6);
        EXPECT_FLOAT_EQ(Block(0).GetVoltageAt75(), 9);
    }
}

TEST_F(FalwickCalculationsTest, BlockStatisticsOfAString)
{
    FOptions.DurationEnd = 3600;
    AddDischarge(1, 1);
    AddDischarge(2, 1);
    const struct {
        int String;
        std::vector<double> Values;
    } blocks[] = {
        {1, {13, 12, 11.9}}, {1, {13.2, 12, 11.5}}, {1, {12.8, 12, 12.4}}, {1, {}}, {1, {13, 12, 12.4}},
        {2, {13, 12}},       {2, {13, 12}},         {2, {13, 12}},
    };
    // Runs on over both strings, so string 1 has blocks 1 to 5 and string 2 has blocks 6 to 8.
    int number = 0;
    for (const auto &b : blocks)
        AddBlock(FData.MBVoltages(), b.String, ++number, b.Values);
    RunAll();

    const TStringDischargeSummary &one = Summary(0);
    // The result is a position in FBlocks counted from 0, not a block number: 2 is block 3 with
    // 12.4, and the lowest, at 1, is block 2 with 11.5. Block 5 also ends at 12.4 but comes later.
    EXPECT_EQ(one.GetMaxEndMB(), 2) << "the first of the highest";
    EXPECT_EQ(one.GetMinEndMB(), 1);
    EXPECT_NEAR(one.GetEndMBVar(), 0.9, 1e-5);
    EXPECT_NEAR(one.GetAvgMBStartVoltage(), 13, 1e-5);
    // Divided by 4, since the block without samples has no voltage to add; it still counts among
    // the 5 of GetMBCount().
    EXPECT_NEAR(one.GetAvgMBEndVoltage(), (11.9 + 11.5 + 12.4 + 12.4) / 4, 1e-5);
    EXPECT_NEAR(one.GetAvgMBMinVoltage(), (11.9 + 11.5 + 12 + 12) / 4, 1e-5);
    // This average is 0 when there is nothing to average, while the end temperature below stays at
    // -1000000. A test for a missing value therefore cannot treat the two alike.
    EXPECT_EQ(one.GetAvgMBPreVoltage(), 0) << "no pre-discharge values";
    EXPECT_EQ(one.GetAvgMBEndTemp(), -1000000);
    EXPECT_EQ(one.GetMBCount(), 5);
    EXPECT_EQ(one.GetNumMBWithErrors(), 1);

    const TStringDischargeSummary &two = Summary(1);
    // Position 5 is block 6, the first of string 2: positions do not start again with each string.
    EXPECT_EQ(two.GetMaxEndMB(), 5) << "equal end voltages: the first";
    EXPECT_EQ(two.GetMinEndMB(), 5);
    EXPECT_EQ(two.GetEndMBVar(), 0);
    // String 1 has 5 blocks and string 2 has 3; the one figure reported for both is 3.
    EXPECT_EQ(FInfo.MonoblocksPerString, 3);
    EXPECT_EQ(FInfo.NumberOfStrings, 2);
    EXPECT_EQ(FInfo.Strings, (std::vector<int>{1, 2}));
}

TEST_F(FalwickCalculationsTest, PreDischargeValuesFromTheDataFolder)
{
    // The process number in the name keeps test programs that run at the same time from sharing a
    // folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("falwick-pre-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        // The inner scope ends the writer and its rows before a run reads the file. The one row is
        // for block 2 of string 1, so Block(1) gets values and Block(0) gets none.
        TPreDischargeMonoblockDatas rows;
        TPreDischargeMonoblockData &row = *rows.Add();
        row.SetStringNumber(1);
        row.SetMonoblock(2);
        row.SetImpedance(3500);
        row.SetVoltage(13.4);
        row.SetTemp(25);
        TItemsCSV csv;
        csv.SetFilename((folder / "pre.csv").string());
        csv.SetItems(&rows);
        csv.Write();
    }
    FOptions.DurationEnd = 3600;
    FOptions.DataPath = folder.string();
    FOptions.Fahrenheit = true;
    AddDischarge(1, 1);
    AddBlock(FData.MBVoltages(), 1, 1, Constant(12, 7));
    AddBlock(FData.MBVoltages(), 1, 2, Constant(12, 7));

    // Only the last part of the name is used, and it is looked up in DataPath. A backslash
    // separates as well as a slash, which std::filesystem does not do on POSIX systems. The names
    // ending in .. or a slash leave no file to read.
    const struct {
        const char *File;
        bool Read;
    } cases[] = {
        {"elsewhere/../pre.csv", true}, {"C:\\Data\\pre.csv", true}, {"pre.csv", true},
        {"..", false},                  {"data/", false},            {"missing.csv", false},
    };
    for (const auto &c : cases) {
        FBlocks.Clear();
        FSummaries.Clear();
        // Reset as well, so that availability noted for a good file cannot carry over to the next
        // name.
        FInfo = TFalwickInfo();
        FOptions.PreDataFile = c.File;
        RunAll();
        EXPECT_EQ(FInfo.PreDischargeDataAvailable, c.Read) << c.File;
        EXPECT_EQ(Block(1).GetPreVoltage(), c.Read ? 13.4 : -1000000) << c.File;
        // The 25 in the file is Celsius and is given as 77 in Fahrenheit.
        EXPECT_EQ(Block(1).GetPreTemp(), c.Read ? 77 : -1000000) << c.File;
        EXPECT_EQ(Block(0).GetPreVoltage(), -1000000) << c.File;
        // Blocks without a value are left out of the average: it is 3500 from block 2 alone, not
        // 1750 over both.
        if (c.Read) {
            EXPECT_NEAR(Summary(0).GetAvgMBPreImpedance(), 3500, 1e-6) << c.File;
        }
    }
    // One line for each of the three names that could not be read, counted over all six runs.
    EXPECT_EQ(FLog.Containing("Error reading pre-discharge data ").size(), 3u);
    std::filesystem::remove_all(folder);
}

TEST_F(FalwickCalculationsTest, LithiumPreDischargeValuesFromTheFirstSamples)
{
    FOptions.DurationEnd = 3600;
    AddDischarge(1, 1);
    AddBlock(FData.MBVoltages(), 1, 1, Constant(3.2, 7));
    AddBlock(FData.MBVoltages(), 1, 2, Constant(3.1, 7));
    AddBlock(FData.LithiumPreDischargeMBVoltages(), 1, 1, {3.4});
    // Block 2 has a pre-discharge voltage series without samples and no post temperature series at
    // all; either way its value stays unset.
    AddBlock(FData.LithiumPreDischargeMBVoltages(), 1, 2, {});
    AddBlock(FData.LithiumPreDischargePostTemperatures(), 1, 1, {21});
    // Takes the lithium block step. No file is named in the options, so the pre-discharge values
    // can only come from the series above.
    RunAll(true);

    EXPECT_FLOAT_EQ(Block(0).GetPreVoltage(), 3.4f);
    EXPECT_FLOAT_EQ(Block(0).GetPreTemp(), 21);
    EXPECT_EQ(Block(1).GetPreVoltage(), -1000000);
    EXPECT_EQ(Block(1).GetPreTemp(), -1000000);
    // Block 1 alone has a value, so the average is its 3.4 and not half of it.
    EXPECT_NEAR(Summary(0).GetAvgMBPreVoltage(), 3.4, 1e-5);
}

TEST_F(FalwickCalculationsTest, NoStringsAtAll)
{
    // Taken before the run: without a string to give a start time the timestamp is the current
    // time, which cannot be earlier than this.
    const TDateTime before = Now();
    RunAll();
    EXPECT_GE(FInfo.DischargeTimestamp, before);
    EXPECT_EQ(FInfo.NumberOfStrings, 0);
    EXPECT_EQ(FInfo.MonoblocksPerString, 0);
}

} // namespace
