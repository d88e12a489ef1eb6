#include "reports/tembrook/uTembrookCharts.h"

#include "model/measurements/uSummaryDataPoint.h"

#include <gtest/gtest.h>

using namespace model;

namespace reports {
namespace {

constexpr double Invalid = -1000000;
constexpr double Second = 1.0 / 86400;

TEST(TembrookActivityUnit, ByTheLongestDischargeWithFivePercentHeadroom)
{
    const struct {
        double Seconds;
        const char *Name;
        double Scale, AxisMax;
    } cases[] = {
        {50 * 60, "Minutes", 1440, 52.5}, // 3150 s
        {2 * 3600, "Hours", 24, 2.1},
        {40, "Seconds", 86400, 42},
        {3600 / 1.05, "Minutes", 1440, 60}, // exactly 3600 s: not above
        {3601 / 1.05, "Hours", 24, 3601.0 / 3600},
        {60 / 1.05, "Seconds", 86400, 60}, // exactly 60 s: not above
        {0, "Seconds", 86400, 0},
    };
    for (const auto &c : cases) {
        const TActivityUnit unit = ActivityUnitOf(c.Seconds * Second);
        EXPECT_EQ(unit.Name.toStdString(), c.Name) << c.Seconds;
        EXPECT_EQ(unit.Scale, c.Scale) << c.Seconds;
        EXPECT_NEAR(unit.AxisMax, c.AxisMax, 1e-9) << c.Seconds;
    }
}

TEST(TembrookActivityUnit, AccumulatedChartGrowsAboveEightStrings)
{
    EXPECT_DOUBLE_EQ(AccumulatedDischargeChartHeight(200, 1), 200);
    EXPECT_DOUBLE_EQ(AccumulatedDischargeChartHeight(200, 8), 200);
    EXPECT_DOUBLE_EQ(AccumulatedDischargeChartHeight(200, 9), 300);
    EXPECT_DOUBLE_EQ(AccumulatedDischargeChartHeight(200, 12), 400); // twice the design height
}

TEST(TembrookTableScale, TheWorkedExamples)
{
    const struct {
        double Lowest, Highest, Unit, Low, High, Step;
    } cases[] = {
        {12.62, 13.80, VoltageScaleUnit, 12.402, 13.918, 0.15},
        {4000, 6000, OhmicScaleUnit, 3700, 6200, 250},
        // Equal ends widen by one; a low end below 0 after the margins goes
        // to -2/5 of a unit.
        {0, 0, VoltageScaleUnit, -0.2, 1.1, 0.13},
        {100, 100, OhmicScaleUnit, -200, 101.1, 30.11},
        // A narrow spread keeps the least step.
        {13.50, 13.51, VoltageScaleUnit, 13.499 - 0.1, 13.511, 0.1},
    };
    for (const auto &c : cases) {
        const TTableScale scale = MonoblockTableScale(c.Lowest, c.Highest, c.Unit);
        EXPECT_NEAR(scale.Low, c.Low, 1e-9) << c.Lowest << ".." << c.Highest;
        EXPECT_NEAR(scale.High, c.High, 1e-9) << c.Lowest << ".." << c.Highest;
        EXPECT_NEAR(scale.Step, c.Step, 1e-9) << c.Lowest << ".." << c.Highest;
    }
}

void AddPoint(TSummaryDataPoints &points, double min, double max, double low, double high)
{
    TSummaryDataPoint &point = *points.Add();
    point.SetMin(static_cast<float>(min));
    point.SetMax(static_cast<float>(max));
    point.SetAvg(static_cast<float>((min + max) / 2));
    point.SetLowLimit(static_cast<float>(low));
    point.SetHighLimit(static_cast<float>(high));
    point.EndUpdate();
}

TEST(TembrookTableScale, FromThePointsValidMinimaMaximaAndLimits)
{
    TSummaryDataPoints points;
    AddPoint(points, 12.80, 13.10, 12.62, Invalid);
    AddPoint(points, 13.00, 13.50, Invalid, 13.80);
    AddPoint(points, Invalid, Invalid, Invalid, Invalid);
    const std::optional<TTableScale> scale = MonoblockTableScale(points, VoltageScaleUnit);
    ASSERT_TRUE(scale);
    EXPECT_NEAR(scale->Low, 12.402, 1e-5);
    EXPECT_NEAR(scale->High, 13.918, 1e-5);
    EXPECT_NEAR(scale->Step, 0.15, 1e-9);

    TSummaryDataPoints none;
    AddPoint(none, Invalid, Invalid, Invalid, Invalid);
    EXPECT_FALSE(MonoblockTableScale(none, VoltageScaleUnit));
    EXPECT_FALSE(PostTemperatureTableScale(none));
    EXPECT_FALSE(PostTemperatureTableScale(TSummaryDataPoints()));
}

TEST(TembrookTableScale, PostTemperature)
{
    const struct {
        double Lowest, Highest, Low, High, Step;
    } cases[] = {
        {20, 30, 19, 31, 1.2},         // s = 10: step floor(120) / 100
        {25, 25, 24.9, 26.1, 0.12},    // equal: d = 26, s = 1
        {0.5, 10.5, 0, 11.5, 1.2},     // the low end held at 0
        {20, 20.05, 19.995, 20.055, 0.1}, // floor(0.6) = 0: step 0.1
    };
    for (const auto &c : cases) {
        const TTableScale scale = PostTemperatureTableScale(c.Lowest, c.Highest);
        EXPECT_NEAR(scale.Low, c.Low, 1e-9) << c.Lowest << ".." << c.Highest;
        EXPECT_NEAR(scale.High, c.High, 1e-9) << c.Lowest << ".." << c.Highest;
        EXPECT_NEAR(scale.Step, c.Step, 1e-9) << c.Lowest << ".." << c.Highest;
    }
}

TEST(TembrookRowChart, ShapesAtTheTableScaleOnlyForValidValues)
{
    const TTableScale scale{10, 20, 1};
    const QRectF area(100, 0, 200, 10);
    TSummaryDataPoints points;
    AddPoint(points, 12, 18, 11, 19);
    points.GetItem(0)->SetAvg(15);
    points.GetItem(0)->SetLast(25); // beyond the scale: held to its end

    TFreeRow row;
    AddRowChart(row, area, points.GetItem(0), scale, true);
    ASSERT_EQ(row.Items.size(), 6u); // max bar, min bar, average, last, two limits
    EXPECT_DOUBLE_EQ(row.Items[0].Rect.right(), 260); // Max 18
    EXPECT_EQ(row.Items[0].Fill, RowChartMaxColor);
    EXPECT_DOUBLE_EQ(row.Items[1].Rect.right(), 140); // Min 12
    EXPECT_DOUBLE_EQ(row.Items[2].Rect.left(), 200); // Avg 15
    EXPECT_DOUBLE_EQ(row.Items[3].Rect.center().x(), 300); // Last 25 at the right end
    EXPECT_EQ(row.Items[4].PenStyle, Qt::DotLine);
    EXPECT_DOUBLE_EQ(row.Items[4].Rect.left(), 120);
    EXPECT_DOUBLE_EQ(row.Items[5].Rect.left(), 280);

    TFreeRow withoutLimits;
    AddRowChart(withoutLimits, area, points.GetItem(0), scale, false);
    EXPECT_EQ(withoutLimits.Items.size(), 4u);

    points.GetItem(0)->SetMin(static_cast<float>(Invalid));
    TFreeRow withoutMin;
    AddRowChart(withoutMin, area, points.GetItem(0), scale, false);
    EXPECT_EQ(withoutMin.Items.size(), 3u);

    TFreeRow nothing;
    AddRowChart(nothing, area, nullptr, scale, true);
    EXPECT_TRUE(nothing.Items.empty());
}

TEST(TembrookRowChart, LithiumBandsChangeEveryEightRows)
{
    for (int row = 0; row < 24; ++row)
        EXPECT_EQ(LithiumRowOnBand(row), row < 8 || row >= 16) << row;
}

} // namespace
} // namespace reports
