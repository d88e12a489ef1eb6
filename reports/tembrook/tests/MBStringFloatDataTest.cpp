#include "reports/tembrook/uMBStringFloatData.h"

#include "server/engine/uAltOODB.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uReportDatabase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace server;

namespace reports {
namespace {

constexpr float NoValue = -1000000.0F;
const TDateTime Day1 = EncodeDate(2026, 3, 1);
const TDateTime Day2 = EncodeDate(2026, 3, 2);
const TDateTime Day3 = EncodeDate(2026, 3, 3);

TDateTime At(TDateTime day, int hour, int minute, int second)
{
    return day + EncodeTime(hour, minute, second, 0).Value;
}

// A site with one string of three blocks: string voltage, current, ambient,
// block voltages, post temperatures and ohmic values, none with limits.
struct TSeededString {
    int Site = 0;
    TReportDischargeStringInputs Inputs;
    std::vector<int> OhmicInputs;
};

// The report database with the suite's services, their device-input store
// and direct-SQL path on it, for the whole program: the schema is built once per process.
class MBStringFloatData : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FDatabase = std::make_unique<TReportDatabase>();
        FServices = std::make_unique<TServerServices>(ServerParameters());
        const TFbConnectionParams &params = FDatabase->Database().Params();
        Services().Database().Init(params.Database, params.User, params.Password);
    }

    static void TearDownTestSuite()
    {
        FServices.reset();
        FDatabase.reset();
    }

    static TReportDatabase &Db() { return *FDatabase; }

    static TSeededString AddString(const std::string &name)
    {
        TSeededString seeded;
        seeded.Site = Db().AddR3300Site(name);
        seeded.Inputs = Db().AddDischargeStrings(seeded.Site, {{.Number = 1, .Name = "String 1", .Monoblocks = 3}})[0];
        seeded.OhmicInputs = Db().AddOhmicInputs(seeded.Site, 1, 3, NoValue);
        return seeded;
    }

    // Runs the calculator over days 1 to 3 once the store has taken the
    // inputs seeded so far.
    void Execute(const TSeededString &seeded, bool keepCelsius = true, bool useMinMax = false,
                 const TDischargeActivities &activities = TDischargeActivities())
    {
        Services().DeviceInputs().Reload();
        FData.SetUseMinMax(useMinMax);
        FData.Execute(seeded.Site, 1, Day1, Day3, activities, keepCelsius);
    }

    static const TSummaryDataPoint &Point(const TSummaryDataPoints &points, int block)
    {
        for (const TSummaryDataPoint *point : points.Records())
            if (point->GetInputNum() == block)
                return *point;
        throw std::runtime_error("no point of block " + std::to_string(block));
    }

    TVeltoServerEngine FEngine{Services()};
    TMBStringFloatData FData{FEngine};
    static TServerServices &Services() { return *FServices; }

    static inline std::unique_ptr<TReportDatabase> FDatabase;
    // The suite's services, over the database above, so made after it and
    // freed before it.
    static inline std::unique_ptr<TServerServices> FServices;
};

TEST_F(MBStringFloatData, TheCrossBlockMeanTakesEachBlocksFirstSummaryLessThan120SecondsAway)
{
    struct TCase {
        const char *Name;
        std::vector<TDateTime> Block1Times;
        std::vector<std::pair<TDateTime, float>> Block2;  // block 1 is 2.0 throughout
        std::vector<float> Means;
    };
    const TCase cases[] = {
        {"119 s after enters", {At(Day1, 0, 0, 0)}, {{At(Day1, 0, 1, 59), 4.0F}}, {3.0F}},
        {"120 s after does not", {At(Day1, 0, 0, 0)}, {{At(Day1, 0, 2, 0), 4.0F}}, {2.0F}},
        {"119 s before enters", {At(Day1, 12, 0, 0)}, {{At(Day1, 11, 58, 1), 4.0F}}, {3.0F}},
        {"120 s before does not", {At(Day1, 12, 0, 0)}, {{At(Day1, 11, 58, 0), 4.0F}}, {2.0F}},
        {"the first within the window counts",
         {At(Day1, 12, 0, 0)},
         {{At(Day1, 11, 58, 20), 4.0F}, {At(Day1, 12, 0, 10), 6.0F}},
         {3.0F}},
        {"one 120 s before gives way to the next inside",
         {At(Day1, 12, 0, 0)},
         {{At(Day1, 11, 58, 0), 4.0F}, {At(Day1, 12, 0, 30), 6.0F}},
         {4.0F}},
        {"each time finds its own summary",
         {At(Day1, 12, 0, 0), At(Day2, 12, 0, 0), At(Day3, 12, 0, 0)},
         {{At(Day1, 12, 1, 0), 4.0F}, {At(Day2, 12, 1, 59), 6.0F}, {At(Day3, 12, 2, 0), 8.0F}},
         {3.0F, 4.0F, 2.0F}},
    };
    int n = 0;
    for (const TCase &c : cases) {
        const TSeededString seeded = AddString("Window " + std::to_string(++n));
        std::vector<TReportSummarySeed> summaries;
        for (const TDateTime time : c.Block1Times)
            summaries.push_back({seeded.Inputs.BlockInputs[0], time, 2.0F, 2.0F, 2.0F});
        for (const auto &[time, value] : c.Block2)
            summaries.push_back({seeded.Inputs.BlockInputs[1], time, value, value, value});
        Db().AddSummaries(summaries);
        Execute(seeded);

        std::vector<float> means;
        for (const TDataPointWithLimits *point : FData.SummariesAvgMBV().Records())
            means.push_back(static_cast<float>(point->GetValue()));
        EXPECT_EQ(means, c.Means) << c.Name;
    }
}

TEST_F(MBStringFloatData, ABlockWhoseSummariesFallOnDischargeDaysIsFlaggedAndLeftOutOfTheMean)
{
    const TSeededString seeded = AddString("Discharge day");
    const std::vector<int> &blocks = seeded.Inputs.BlockInputs;
    for (const int block : blocks)
        Db().SetFloatLimits(TReportInputKind::MonoblockVoltage, block, 12.0F, 14.0F);
    Db().AddSummaries({
            {blocks[0], At(Day1, 6, 0, 0), 13.0F, 13.0F, 13.0F},
            {blocks[0], At(Day3, 6, 0, 0), 13.4F, 13.4F, 13.4F},
            {blocks[1], At(Day1, 6, 0, 0), 13.2F, 13.2F, 13.2F},
            // Only on the discharge day: left out, so the block has no values.
            {blocks[2], At(Day2, 6, 0, 0), 11.0F, 11.0F, 11.0F},
    });
    TDischargeActivities activities;
    TDischargeActivity &discharge = *activities.Add();
    discharge.SetStartTime(At(Day2, 5, 0, 0));
    discharge.SetEndTime(At(Day2, 7, 0, 0));
    discharge.EndUpdate();
    Execute(seeded, true, false, activities);

    const TSummaryDataPoint &empty = Point(FData.SummariesMBVoltage(), 3);
    EXPECT_EQ(empty.GetLast(), NoValue);
    EXPECT_EQ(empty.GetAvg(), NoValue) << "no valid value is no plausible 0";
    EXPECT_EQ(empty.GetMin(), 11.0F) << "the stored extremes cover discharge days";
    EXPECT_TRUE(empty.GetAlarm());
    EXPECT_FALSE(Point(FData.SummariesMBVoltage(), 1).GetAlarm());
    EXPECT_FLOAT_EQ(Point(FData.SummariesMBVoltage(), 1).GetLast(), 13.4F);
    EXPECT_EQ(FData.MBVoltAlarms(), 1);
    // Blocks 1 and 2 at day 1; block 1 alone at day 3.
    ASSERT_EQ(FData.SummariesAvgMBV().Count(), 2);
    EXPECT_FLOAT_EQ(FData.SummariesAvgMBV().GetItem(0)->GetValue(), 13.1F);
    EXPECT_FLOAT_EQ(FData.SummariesAvgMBV().GetItem(1)->GetValue(), 13.4F);
    EXPECT_EQ(FData.SummariesAvgMBV().GetItem(0)->GetLowLimit(), 12.0F);

    // Without the discharge the block keeps its value.
    Execute(seeded);
    EXPECT_FLOAT_EQ(Point(FData.SummariesMBVoltage(), 3).GetLast(), 11.0F);
}

TEST_F(MBStringFloatData, WithoutValuesABlockShowsNoAverage)
{
    const TSeededString seeded = AddString("Without values");
    const int block = seeded.Inputs.BlockInputs[0];
    Db().AddSummaries({{block, At(Day1, 6, 0, 0), NoValue, NoValue, NoValue},
                       {seeded.Inputs.BlockInputs[1], At(Day1, 6, 0, 0), 13.0F, 13.0F, 13.0F}});
    Execute(seeded);
    const TSummaryDataPoint &point = Point(FData.SummariesMBVoltage(), 1);
    EXPECT_EQ(point.GetAvg(), NoValue);
    EXPECT_TRUE(point.GetAlarm());
    // Blocks 2 and 3 of the ohmic and post-temperature kinds have no summary
    // at all: each a placeholder point, flagged.
    EXPECT_EQ(FData.SummariesMBImpedance().Count(), 3);
    EXPECT_EQ(FData.MBImpAlarms(), 3);
    EXPECT_EQ(FData.MBTempAlarms(), 3);
    EXPECT_EQ(FData.SummaryTemperature().GetAvg(), NoValue);
    EXPECT_EQ(FData.ImpedanceBaselineAverage(), NoValue);
}

TEST_F(MBStringFloatData, UseMinMaxTakesTheDaysStoredExtremesInPlaceOfTheExtremeDailyAverages)
{
    const TSeededString seeded = AddString("Min max");
    const int block = seeded.Inputs.BlockInputs[0];
    Db().AddSummaries({{block, At(Day1, 6, 0, 0), 12.0F, 13.8F, 13.5F},
                       {block, At(Day2, 6, 0, 0), 12.5F, 13.6F, 13.4F}});
    const struct {
        bool UseMinMax;
        float Min, Max;
    } cases[] = {{false, 13.4F, 13.5F}, {true, 12.0F, 13.8F}};
    for (const auto &c : cases) {
        Execute(seeded, true, c.UseMinMax);
        const TSummaryDataPoint &point = Point(FData.SummariesMBVoltage(), 1);
        EXPECT_FLOAT_EQ(point.GetMin(), c.Min) << c.UseMinMax;
        EXPECT_FLOAT_EQ(point.GetMax(), c.Max) << c.UseMinMax;
        EXPECT_FLOAT_EQ(point.GetAvg(), 13.45F);
        EXPECT_FLOAT_EQ(FData.SummaryMBV().GetMin(), c.Min) << c.UseMinMax;
        EXPECT_FLOAT_EQ(FData.SummaryMBV().GetMax(), c.Max) << c.UseMinMax;
    }
}

TEST_F(MBStringFloatData, ChargingRegimeOneComparesBlockVoltagesWithNoLimitButOhmicValuesStill)
{
    const struct {
        int Regime;
        bool VoltageFlagged;
    } cases[] = {{0, true}, {1, false}};
    for (const auto &c : cases) {
        const TSeededString seeded = AddString("Regime " + std::to_string(c.Regime));
        Db().SetChargingRegime(seeded.Site, c.Regime);
        const std::vector<int> &blocks = seeded.Inputs.BlockInputs;
        Db().SetFloatLimits(TReportInputKind::MonoblockVoltage, blocks[0], 12.0F, 14.0F);
        Db().SetFloatLimits(TReportInputKind::Impedance, seeded.OhmicInputs[0], 1000.0F, 2000.0F);
        Db().AddSummaries({
                {blocks[0], At(Day1, 6, 0, 0), 14.5F, 14.5F, 14.5F},  // above its limit
                {blocks[1], At(Day1, 6, 0, 0), NoValue, NoValue, NoValue},  // invalid
                {blocks[2], At(Day1, 6, 0, 0), 13.0F, 13.0F, 13.0F},
                {seeded.OhmicInputs[0], At(Day1, 6, 0, 0), 2500.0F, 2500.0F, 2500.0F},
        });
        Execute(seeded);
        EXPECT_EQ(FData.LimitsUnknown(), c.Regime == 1);
        EXPECT_EQ(Point(FData.SummariesMBVoltage(), 1).GetAlarm(), c.VoltageFlagged) << c.Regime;
        EXPECT_TRUE(Point(FData.SummariesMBVoltage(), 2).GetAlarm()) << c.Regime;
        EXPECT_FALSE(Point(FData.SummariesMBVoltage(), 3).GetAlarm()) << c.Regime;
        EXPECT_TRUE(Point(FData.SummariesMBImpedance(), 1).GetAlarm()) << c.Regime;
    }
}

TEST_F(MBStringFloatData, FahrenheitConvertsTemperaturesAndTheirLimits)
{
    const TSeededString seeded = AddString("Fahrenheit");
    const int post = seeded.Inputs.PostTemperatureInputs[0];
    const int ambient = seeded.Inputs.AmbientInput;
    Db().SetFloatLimits(TReportInputKind::PostTemperature, post, 10.0F, 40.0F);
    Db().SetFloatLimits(TReportInputKind::AmbientTemperature, ambient, 10.0F, 40.0F);
    Db().AddSummaries({{post, At(Day1, 6, 0, 0), 25.0F, 25.0F, 25.0F},
                       {ambient, At(Day1, 6, 0, 0), 25.0F, 25.0F, 25.0F}});
    const struct {
        bool KeepCelsius;
        float Value, Low, High;
    } cases[] = {{true, 25.0F, 10.0F, 40.0F}, {false, 77.0F, 50.0F, 104.0F}};
    for (const auto &c : cases) {
        Execute(seeded, c.KeepCelsius);
        const TSummaryDataPoint &point = Point(FData.SummariesMBPostTemp(), 1);
        for (const float value : {point.GetAvg(), point.GetMin(), point.GetMax(), point.GetLast()})
            EXPECT_FLOAT_EQ(value, c.Value) << c.KeepCelsius;
        EXPECT_FLOAT_EQ(point.GetLowLimit(), c.Low) << c.KeepCelsius;
        EXPECT_FLOAT_EQ(point.GetHighLimit(), c.High) << c.KeepCelsius;
        EXPECT_FALSE(point.GetAlarm());
        ASSERT_EQ(FData.MBPostTemperatures().Count(), 1);
        EXPECT_FLOAT_EQ(FData.MBPostTemperatures().GetItem(0)->GetValue(), c.Value);
        ASSERT_EQ(FData.Temperatures().Count(), 1);
        const TDataPointWithLimits &ambientPoint = *FData.Temperatures().GetItem(0);
        EXPECT_FLOAT_EQ(ambientPoint.GetValue(), c.Value) << c.KeepCelsius;
        EXPECT_FLOAT_EQ(ambientPoint.GetLowLimit(), c.Low) << c.KeepCelsius;
        EXPECT_FLOAT_EQ(ambientPoint.GetHighLimit(), c.High) << c.KeepCelsius;
        EXPECT_EQ(ambientPoint.GetSourceIndex(), 1);
        EXPECT_FLOAT_EQ(FData.SummaryTemperature().GetMax(), c.Value) << c.KeepCelsius;
    }
}

TEST_F(MBStringFloatData, OhmicBaselinesAverageTheValidOnes)
{
    const TSeededString seeded = AddString("Baselines");
    Db().SetOhmicBaseline(seeded.OhmicInputs[0], 1000.0F);
    Db().SetOhmicBaseline(seeded.OhmicInputs[1], 2000.0F);
    Execute(seeded);
    EXPECT_DOUBLE_EQ(FData.ImpedanceBaselineAverage(), 1500.0);
}

TEST_F(MBStringFloatData, AStringWithoutInputsIsNotConfigured)
{
    const TSeededString seeded = AddString("No string 5");
    Services().DeviceInputs().Reload();
    try {
        FData.Execute(seeded.Site, 5, Day1, Day3, TDischargeActivities(), true);
        FAIL() << "no error";
    } catch (const EMBStringFloatData &e) {
        EXPECT_EQ(std::string(e.what()), "String configuration not found for string number 5 and R3300ID " +
                                                 std::to_string(seeded.Site));
    }
}

} // namespace
} // namespace reports
