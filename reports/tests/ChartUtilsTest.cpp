/*
 * Tests the helpers that size chart axes, find the extremes of the plotted data, create the title
 * and choose voltage ranges. Axis sizing depends on state kept between calls: an axis counts as
 * empty until it is given a range, after which unforced calls can widen it but not shrink it. The
 * expected numbers come from one rule: a margin of 2.5 % of the data maximum, at least 0.25,
 * rounding to one decimal, and a further 0.1 at the top.
 */
#include "reports/uChartRanges.h"
#include "reports/uChartUtils.h"

#include "KroShare/uKroExceptions.h"
#include "qtplatform/tests/QtTestApplication.h"

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace kroshare;

namespace {

using reports::SetChartAxis;

// One call of SetChartAxis: the range before it, the arguments, and the range expected after it.
// Lower and Upper are results, not inputs.
struct TAxisCase {
    const char *Name;
    std::optional<QCPRange> Current; // none: an empty axis
    bool Force;
    double DataMin, DataMax;
    double Lower, Upper;
};

TEST(ChartUtils, SetChartAxisSizesTheAxisFromTheData)
{
    // Without force the two ends are judged separately, and an end moves as soon as the data
    // reaches it. Data 4 to 12 on an axis 0 to 12 has margin 0.3, so the top becomes 12.3 + 0.1 =
    // 12.4 while the bottom stays 0.
    const TAxisCase cases[] = {
        // margin 0.345: 14.145 rounds to 14.1, plus 0.1; 2.855 rounds to 2.9
        {"empty axis", std::nullopt, false, 3.2, 13.8, 2.9, 14.2},
        {"unforced, data inside", QCPRange(2.9, 14.2), false, 4, 12, 2.9, 14.2},
        {"forced, data inside", QCPRange(2.9, 14.2), true, 4, 12, 3.7, 12.4},
        {"unforced, maximum grows", QCPRange(2.9, 14.2), false, 4, 20, 2.9, 20.6},
        {"unforced, minimum grows", QCPRange(2.9, 14.2), false, 1, 12, 0.7, 14.2},
        {"data maximum at the axis maximum", QCPRange(0, 12), false, 4, 12, 0, 12.4},
        {"data minimum at the axis minimum", QCPRange(4, 20), false, 4, 12, 3.7, 20},
        // a margin below 0.25 becomes 0.25; 2.25 rounds to 2.2 (even)
        {"small maximum", std::nullopt, false, 1, 2, 0.8, 2.3},
        {"zero data", std::nullopt, false, 0, 0, -0.2, 0.3},
        // negative maximum: 2.5 % of the minimum is negative, so 0.25;
        // -9.75 rounds to -9.8, -20.25 to -20.2
        {"negative data", std::nullopt, false, -20, -10, -20.2, -9.7},
        // negative minimum, positive maximum: 2.5 % of the maximum
        {"straddling zero", std::nullopt, false, -50, 100, -52.5, 102.6},
        // 0.25 rounds down to 0.2, 0.75 up to 0.8
        {"halves round to even", std::nullopt, false, 0.5, 0.5, 0.2, 0.9},
    };
    for (const TAxisCase &c : cases) {
        // A new chart per case, so no range is left over from the case before.
        QCustomPlot chart;
        if (c.Current)
            chart.yAxis->setRange(*c.Current);
        SetChartAxis(chart.yAxis, c.Force, c.DataMin, c.DataMax);
        // Tenths have no exact binary form, hence the tolerance.
        EXPECT_NEAR(chart.yAxis->range().lower, c.Lower, 1e-9) << c.Name;
        EXPECT_NEAR(chart.yAxis->range().upper, c.Upper, 1e-9) << c.Name;
    }
}

TEST(ChartUtils, AnAxisOnlyGrowsUntilItIsClearedOrForced)
{
    QCustomPlot chart;
    EXPECT_TRUE(reports::IsChartAxisEmpty(chart.yAxis));
    SetChartAxis(chart.yAxis, false, 3.2, 13.8);
    EXPECT_FALSE(reports::IsChartAxisEmpty(chart.yAxis));
    SetChartAxis(chart.yAxis, false, 4, 12);
    EXPECT_EQ(chart.yAxis->range(), QCPRange(2.9, 14.2));
    reports::ClearChartAxis(chart.yAxis);
    EXPECT_TRUE(reports::IsChartAxisEmpty(chart.yAxis));
    // After clearing, the range follows from 4 to 12 alone; the earlier 2.9 to 14.2 no longer has
    // a say.
    SetChartAxis(chart.yAxis, false, 4, 12);
    EXPECT_NEAR(chart.yAxis->range().lower, 3.7, 1e-9);
    EXPECT_NEAR(chart.yAxis->range().upper, 12.4, 1e-9);

    // Sized to exactly a new axis's range, it is still sized.
    reports::ClearChartAxis(chart.yAxis);
    SetChartAxis(chart.yAxis, false, 0.25, 4.65); // margin 0.25: 0 to 4.9 + 0.1
    EXPECT_EQ(chart.yAxis->range(), QCPRange(0, 5));
    EXPECT_FALSE(reports::IsChartAxisEmpty(chart.yAxis));
    // Data 1 to 2 would give an empty axis 0.8 to 2.3. Keeping 0 to 5 proves that emptiness is not
    // judged by comparing the range with a new axis's.
    SetChartAxis(chart.yAxis, false, 1, 2);
    EXPECT_EQ(chart.yAxis->range(), QCPRange(0, 5));
}

TEST(ChartUtils, ARangeSetByHandIsNotEmpty)
{
    QCustomPlot chart;
    // The range is set on the axis directly, without SetChartAxis, and must still be respected.
    chart.yAxis->setRange(10, 20);
    EXPECT_FALSE(reports::IsChartAxisEmpty(chart.yAxis));
    SetChartAxis(chart.yAxis, false, 12, 15);
    EXPECT_EQ(chart.yAxis->range(), QCPRange(10, 20));
}

TEST(ChartUtils, MissingAxisOrChartIsAnAssertionError)
{
    EXPECT_THROW(SetChartAxis(nullptr, true, 0, 1), EAssertionFailed);
    EXPECT_THROW(reports::FindMinOnChart(nullptr), EAssertionFailed);
    EXPECT_THROW(reports::FindMaxOnChart(nullptr), EAssertionFailed);
    EXPECT_THROW(reports::AutoScaleYAxis(nullptr), EAssertionFailed);
    EXPECT_THROW(reports::ChartTitle(nullptr), EAssertionFailed);
}

TEST(ChartUtils, MinAndMaxCoverEverySeriesWithPoints)
{
    QCustomPlot chart;
    // With no points to look at, the results are -1 and 1.
    EXPECT_EQ(reports::FindMinOnChart(&chart), -1);
    EXPECT_EQ(reports::FindMaxOnChart(&chart), 1);
    chart.addGraph(); // a series without points counts for nothing
    EXPECT_EQ(reports::FindMinOnChart(&chart), -1);
    EXPECT_EQ(reports::FindMaxOnChart(&chart), 1);

    // QCustomPlot shows NaN as a gap in the line; it must not disturb the comparison of the other
    // values.
    const double gap = std::numeric_limits<double>::quiet_NaN();
    chart.addGraph()->setData({1, 2, 3}, {5, gap, 7});
    // The constructor registers the bars with the axes' chart, which then owns them, so there is
    // no delete here.
    auto *bars = new QCPBars(chart.xAxis, chart.yAxis);
    bars->setData({1, 2}, {-3, 40});
    EXPECT_EQ(reports::FindMinOnChart(&chart), -3);
    EXPECT_EQ(reports::FindMaxOnChart(&chart), 40);

    reports::AutoScaleYAxis(&chart); // forced: margin 1, so -4 to 41.1
    EXPECT_NEAR(chart.yAxis->range().lower, -4, 1e-9);
    EXPECT_NEAR(chart.yAxis->range().upper, 41.1, 1e-9);
    // Index 1, because graph 0 is the series without points added earlier.
    chart.graph(1)->setData({1}, {10});
    bars->setData({1}, {12});
    reports::AutoScaleYAxis(&chart); // forced, so it shrinks: margin 0.3
    EXPECT_NEAR(chart.yAxis->range().lower, 9.7, 1e-9);
    EXPECT_NEAR(chart.yAxis->range().upper, 12.4, 1e-9);
}

TEST(ChartUtils, TheTitleIsMadeOnceInTheTopRow)
{
    QCustomPlot chart;
    QCPTextElement *title = reports::ChartTitle(&chart);
    EXPECT_EQ(chart.plotLayout()->element(0, 0), title);
    EXPECT_EQ(reports::ChartTitle(&chart), title);
    // One row for the title and one for the axes. A third would mean that the second call had
    // inserted another title.
    EXPECT_EQ(chart.plotLayout()->rowCount(), 2);
}

TEST(ChartRanges, MonoblockAndStringVoltageRanges)
{
    struct TCase {
        int Volts, Count;
        double Min, Max, Step;
    };
    // From 2 V upwards the range is 0.8 to 1.3 times the nominal voltage, so 12 V gives 9.6 to
    // 15.6. A string multiplies the monoblock's minimum, maximum and step by the count: 24 blocks
    // of 2 V give 38.4, 62.4 and 2.4.
    const TCase cases[] = {
        {1, 1, 0.8, 1.6, 0.1},
        {2, 1, 1.6, 2.6, 0.1},
        {4, 1, 3.2, 5.2, 0.2},
        {6, 1, 4.8, 7.8, 0.25},
        {8, 1, 6.4, 10.4, 0.5},
        {12, 1, 9.6, 15.6, 0.5},
        {3, 1, 1.6, 2.6, 0.5}, // odd sizes divide down; step of "any other"
        {0, 1, 0, 0, 0.5},
        {2, 24, 38.4, 62.4, 2.4},
        {12, 10, 96, 156, 5},
        {1, 3, 2.4, 4.8, 0.3},
        {12, 0, 0, 0, 0},
    };
    for (const TCase &c : cases) {
        const reports::TChartRange r = c.Count == 1 ? reports::SelectMonoblockVoltageChartRange(c.Volts)
                                                    : reports::SelectStringVoltageChartRange(c.Volts, c.Count);
        EXPECT_NEAR(r.min, c.Min, 1e-9) << c.Volts << " V × " << c.Count;
        EXPECT_NEAR(r.max, c.Max, 1e-9) << c.Volts << " V × " << c.Count;
        EXPECT_NEAR(r.step, c.Step, 1e-9) << c.Volts << " V × " << c.Count;
        if (c.Count == 1) {
            // A string of one must equal the single monoblock exactly, without tolerance.
            EXPECT_EQ(reports::SelectStringVoltageChartRange(c.Volts, 1), r);
        }
    }
}

} // namespace
