/*
 * Runs TLineChartHelper on QCustomPlot charts and inspects the graphs, axes, colours, limit lines
 * and layout it leaves behind. A test fills the helper's settings, usually through AddLine, calls
 * Execute with a chart, then reads the result from the helper's accessors or from the chart.
 * Execute can be called repeatedly, and several tests depend on a new run replacing the lines of
 * the last one. Where an axis range depends on what the axis held before, a fresh chart is used
 * for each case.
 */
#include "reports/uChartHelper.h"

#include "qtplatform/tests/QtTestApplication.h"
#include "reports/uChartUtils.h"
#include "reports/uColorTheme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using namespace reports;

namespace {

// As a sample this value is not drawn, and as a limit it means that there is no limit line.
constexpr double Invalid = -1000000;
const TDateTime Base = EncodeDateTime(2024, 3, 5, 10, 0, 0, 0);

// A TDateTime counts days, and a day has 1440 minutes: 36 minutes add 0.025.
TDateTime Minutes(double minutes)
{
    return Base + minutes / 1440.0;
}

// Returns time keys and values in the graph's own order, which is by key. A gap is included as a
// point whose value is NaN.
std::vector<std::pair<double, double>> Points(const QCPGraph *graph)
{
    std::vector<std::pair<double, double>> points;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
        points.emplace_back(it->key, it->value);
    return points;
}

// The values of a line, gaps as NaN.
std::vector<double> Values(const QCPGraph *graph)
{
    std::vector<double> values;
    for (const auto &point : Points(graph))
        values.push_back(point.second);
    return values;
}

// Holds one helper and one chart for a test. Tests that need an untouched axis pass Execute a
// chart of their own instead.
class LineChartHelper : public ::testing::Test {
protected:
    // A line of samples one minute apart from Base, all of them drawn.
    TSeriesSetup &AddLine(const std::string &title, const std::vector<double> &values,
                          QColor color = QColor(10, 20, 30), double startMinute = 0)
    {
        TSeriesSetup &setup = *Helper.Settings().GetList().Add();
        setup.SetTitle(title);
        setup.SetColor(color);
        for (std::size_t i = 0; i < values.size(); ++i) {
            TDeviceInputDataDetail &sample = *setup.GetData().Add();
            sample.SetRecordedTime(Minutes(startMinute + double(i)));
            // Samples hold single precision, so expected values such as 12.1 must be written as
            // 12.1f to compare equal.
            sample.SetValue(static_cast<float>(values[i]));
            sample.EndUpdate();
        }
        // Both positions are indexes of samples and both ends are drawn: four values give 0 to 3.
        setup.SetDataStartPos(0);
        setup.SetDataEndPos(static_cast<int>(values.size()) - 1);
        setup.EndUpdate();
        // The reference lets a caller change the setup further, for example to move the line to
        // the right axis, before Execute reads it.
        return setup;
    }

    // Declared before the helper and so destroyed after it: the graphs that Lines() points to
    // belong to the chart.
    QCustomPlot Chart;
    TLineChartHelper Helper;
};

// Lines are told apart by their place in the list and not by title; two equal titles must neither
// merge nor overwrite each other's points.
TEST_F(LineChartHelper, SetUpsWithTheSameTitleEachDrawTheirOwnLine)
{
    AddLine("String 1", {12.1, 12.2});
    AddLine("String 1", {13.1, 13.2, 13.3});
    Helper.Execute(&Chart);
    ASSERT_EQ(Helper.Lines().size(), 2u);
    EXPECT_EQ(Values(Helper.Lines()[0]), (std::vector<double>{12.1f, 12.2f}));
    EXPECT_EQ(Values(Helper.Lines()[1]), (std::vector<double>{13.1f, 13.2f, 13.3f}));
    EXPECT_EQ(Helper.Lines()[1]->name(), "String 1");
    EXPECT_EQ(Points(Helper.Lines()[0])[1].first, ChartTimeKey(Minutes(1)));
}

// A line that would be black or the colour of the background takes the next colour of a table.
// Lines that keep their own colour use up no entry: b keeps its colour, so c gets the second entry
// and d the third.
TEST_F(LineChartHelper, BlackOrBackgroundColoursAreReplacedInTurn)
{
    AddLine("a", {1}, Qt::black);
    AddLine("b", {1}, QColor(1, 2, 3));
    AddLine("c", {1}, Qt::black);
    AddLine("d", {1}, Qt::white);
    Helper.Execute(&Chart);
    // Reads the helper at the time of the call, so the same lambda serves the later runs in this
    // test.
    const auto colour = [&](int line) { return Helper.Lines()[static_cast<std::size_t>(line)]->pen().color(); };
    EXPECT_EQ(colour(0), QColor(255, 0, 255));
    EXPECT_EQ(colour(1), QColor(1, 2, 3));
    EXPECT_EQ(colour(2), QColor(0, 0, 255));
    // On white paper a light replacement is darkened in its hue.
    EXPECT_EQ(colour(3), ReadableOnWhite(QColor(255, 132, 0)));
    // Shows that darkening really changes this colour; otherwise the check above would also hold
    // for a colour drawn as it stands.
    EXPECT_NE(colour(3), QColor(255, 132, 0));

    // A run starts the table afresh; after the 27th colour comes the first.
    Helper.Settings().GetList().Clear();
    // The table has 27 colours, so of 29 lines the ones at index 27 and 28 repeat the first and
    // second.
    for (int i = 0; i < 29; ++i)
        AddLine("line", {1}, Qt::black);
    Helper.Execute(&Chart);
    EXPECT_EQ(colour(0), QColor(255, 0, 255));
    EXPECT_EQ(colour(26), ReadableOnWhite(QColor(139, 192, 1)));
    EXPECT_EQ(colour(27), QColor(255, 0, 255));
    EXPECT_EQ(colour(28), QColor(0, 0, 255));
    // Every line stands out from the paper (a darkened colour is its own
    // readable form).
    for (int line = 0; line < 29; ++line)
        EXPECT_EQ(ReadableOnWhite(colour(line)), colour(line)) << line;

    // On another background the table's colours are drawn as they are.
    Helper.Settings().GetList().Clear();
    for (int i = 0; i < 9; ++i)
        AddLine("line", {1}, Qt::black);
    // Black now equals the background as well, so the lines are still replaced, but without the
    // darkening meant for white paper.
    Chart.axisRect()->setBackground(QBrush(QColor(0, 0, 0)));
    Helper.Execute(&Chart);
    EXPECT_EQ(colour(2), QColor(255, 132, 0));
    EXPECT_EQ(colour(8), QColor(157, 255, 0));
    Chart.axisRect()->setBackground(Qt::NoBrush);

    // A replacement equal to the background is passed over.
    Helper.Settings().GetList().Clear();
    AddLine("a", {1}, Qt::black);
    // The background is the table's first colour, so the line must get the second one.
    Chart.axisRect()->setBackground(QBrush(QColor(255, 0, 255)));
    Helper.Execute(&Chart);
    EXPECT_EQ(colour(0), QColor(0, 0, 255));
}

// Four samples give three points. The invalid one at the start is dropped, as there is nothing yet
// to interrupt; the one between 5 and 6 becomes NaN, at which QCustomPlot breaks the line.
TEST_F(LineChartHelper, SpecialValuesLeaveGapsOnlyAfterARealPoint)
{
    AddLine("String 1", {Invalid, 5.0, Invalid, 6.0});
    Helper.Execute(&Chart);
    const std::vector<double> values = Values(Helper.Lines()[0]);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0], 5.0);
    // NaN is not equal even to itself, so the values cannot be compared as one vector here.
    EXPECT_TRUE(std::isnan(values[1]));
    EXPECT_EQ(values[2], 6.0);
    // The first point keeps its own time, minute 1, and does not move up to the start of the
    // dropped sample.
    EXPECT_EQ(Points(Helper.Lines()[0])[0].first, ChartTimeKey(Minutes(1)));
}

// Positions outside the data are cut to it: 2 to 9 draws the third and fourth of four samples, and
// -4 to 0 the first. A start behind the end draws nothing but still leaves a line in the list.
TEST_F(LineChartHelper, OnlyTheSliceIsDrawn)
{
    struct TCase {
        int Start, End;
        std::vector<double> Expected;
    };
    const TCase cases[] = {
        {1, 2, {2, 3}},
        {0, 0, {1}},
        {3, 1, {}},
        {2, 9, {3, 4}},
        {-4, 0, {1}},
    };
    TSeriesSetup &setup = AddLine("String 1", {1, 2, 3, 4});
    for (const TCase &c : cases) {
        setup.SetDataStartPos(c.Start);
        setup.SetDataEndPos(c.End);
        // The same setup is drawn again each time, so leftovers of the previous run would show up
        // in the values.
        Helper.Execute(&Chart);
        EXPECT_EQ(Values(Helper.Lines()[0]), c.Expected) << c.Start << " to " << c.End;
    }
}

TEST_F(LineChartHelper, RightAxisLines)
{
    AddLine("Voltage", {12, 13});
    AddLine("Current", {-40, 30}).SetUseLeftAxis(false);
    // The right axis starts hidden, so it is the run that makes it visible once a line uses it.
    EXPECT_FALSE(Chart.yAxis2->visible());
    Helper.Execute(&Chart);
    EXPECT_EQ(Helper.Lines()[0]->valueAxis(), Chart.yAxis);
    EXPECT_EQ(Helper.Lines()[1]->valueAxis(), Chart.yAxis2);
    EXPECT_TRUE(Chart.yAxis2->visible());
}

// The time format follows the span of the data: below 60 minutes it is minutes and seconds, from
// 60 on hours and minutes. The title gets the format as a suffix.
TEST_F(LineChartHelper, RelativeTimeAxisTitles)
{
    struct TCase {
        double SpanMinutes;
        const char *Title;
        const char *Format;
    };
    const TCase cases[] = {
        {45, "Time (mm:ss)", "mm:ss"},
        {59.5, "Time (mm:ss)", "mm:ss"},
        {60, "Time (hh:mm)", "hh:mm"},
        {150, "Time (hh:mm)", "hh:mm"},
    };
    Helper.Settings().SetRelativeTime(true);
    for (const TCase &c : cases) {
        Helper.Settings().GetList().Clear();
        // The second line starts later and ends last: the span runs from
        // the earliest start.
        AddLine("a", {1, 2}, QColor(1, 1, 1), 5);
        TSeriesSetup &late = AddLine("b", {1, 2}, QColor(2, 2, 2), 10);
        // Places the last sample so that the span counts from minute 5, the start of the first
        // line. With 60 it lies at minute 65; counted from the second line's start the span would
        // be 55 and the wrong format would be chosen.
        late.GetData().GetItem(1)->SetRecordedTime(Minutes(5 + c.SpanMinutes));
        // The previous case left its suffix on the title, so each case begins with the plain word.
        Chart.xAxis->setLabel("Time");
        Helper.Execute(&Chart);
        EXPECT_EQ(Chart.xAxis->label(), c.Title) << c.SpanMinutes;
        const auto ticker = Chart.xAxis->ticker().dynamicCast<QCPAxisTickerDateTime>();
        ASSERT_TRUE(ticker);
        EXPECT_EQ(ticker->dateTimeFormat(), c.Format) << c.SpanMinutes;
        EXPECT_EQ(Helper.StartTime(), Minutes(5));
        // Keys are seconds since the start.
        EXPECT_NEAR(Points(Helper.Lines()[1])[0].first, 300, 0.001);

        // Run again: the title keeps one suffix.
        Helper.Execute(&Chart);
        EXPECT_EQ(Chart.xAxis->label(), c.Title) << c.SpanMinutes;
    }

    // Absolute time: the title stays, the axis shows hours and minutes.
    Helper.Settings().SetRelativeTime(false);
    // The last relative run left a suffix here; the plain title is put back to show that absolute
    // time adds none.
    Chart.xAxis->setLabel("Time");
    Helper.Execute(&Chart);
    EXPECT_EQ(Chart.xAxis->label(), "Time");
    EXPECT_EQ(Chart.xAxis->ticker().dynamicCast<QCPAxisTickerDateTime>()->dateTimeFormat(), "hh:mm");
}

// Limit lines have two points, at the earliest and the latest drawn time over all lines, and
// follow the data lines in the chart's drawing order.
TEST_F(LineChartHelper, LimitLinesSpanTheDrawnTime)
{
    TLineChartHelperSettings &settings = Helper.Settings();
    settings.SetHighLimit(14.4);
    settings.SetLimitLineColor(QColor(200, 0, 0));
    settings.SetLimitLineWidth(3);
    settings.SetLowLimitDashed(true);
    settings.SetHighLimitTitle("Float high");
    // Low limit left at 0: a real level, drawn at 0.
    AddLine("a", {12, 13, 12}, QColor(1, 1, 1), 2);
    AddLine("b", {12, 13}, QColor(1, 1, 1), 0);
    Helper.Execute(&Chart);
    ASSERT_NE(Helper.HighLimitSeries(), nullptr);
    ASSERT_NE(Helper.LowLimitSeries(), nullptr);
    // The first line covers minutes 2 to 4 and the second 0 to 1, so neither of them alone gives
    // both ends.
    const double from = ChartTimeKey(Minutes(0)), to = ChartTimeKey(Minutes(4));
    EXPECT_EQ(Points(Helper.HighLimitSeries()), (std::vector<std::pair<double, double>>{{from, 14.4}, {to, 14.4}}));
    EXPECT_EQ(Points(Helper.LowLimitSeries()), (std::vector<std::pair<double, double>>{{from, 0}, {to, 0}}));
    EXPECT_EQ(Helper.HighLimitSeries()->name(), "Float high");
    // No title was set for the low limit, so it shows the default one.
    EXPECT_EQ(Helper.LowLimitSeries()->name(), "Low Limit");
    EXPECT_EQ(Helper.HighLimitSeries()->pen().width(), 3);
    EXPECT_EQ(Helper.HighLimitSeries()->pen().style(), Qt::SolidLine);
    EXPECT_EQ(Helper.LowLimitSeries()->pen().style(), Qt::DotLine);
    EXPECT_EQ(Helper.LowLimitSeries()->pen().color(), QColor(200, 0, 0));
    // Lines first, then the high limit, then the low limit.
    ASSERT_EQ(Chart.plottableCount(), 4);
    EXPECT_EQ(Chart.plottable(2), Helper.HighLimitSeries());
    EXPECT_EQ(Chart.plottable(3), Helper.LowLimitSeries());

    // A special code means no line; unknown limits draw none.
    settings.SetLowLimit(Invalid);
    Helper.Execute(&Chart);
    // With the special code the series does not exist at all and the accessor gives null, so
    // callers must check before using it.
    EXPECT_EQ(Helper.LowLimitSeries(), nullptr);
    EXPECT_EQ(Chart.plottableCount(), 3);
    settings.SetLimitIsUnknown(true);
    Helper.Execute(&Chart);
    // Unknown limits differ from the special code: the high limit's series is still created, but
    // it is empty and hidden.
    EXPECT_EQ(Helper.HighLimitSeries()->dataCount(), 0);
    EXPECT_FALSE(Helper.HighLimitSeries()->visible());

    // Relative time: the ends relative to the start.
    settings.SetLimitIsUnknown(false);
    settings.SetRelativeTime(true);
    Helper.Execute(&Chart);
    const auto relative = Points(Helper.HighLimitSeries());
    ASSERT_EQ(relative.size(), 2u);
    EXPECT_NEAR(relative[0].first, 0, 0.001);
    // The latest sample lies 4 minutes after the start, which is 240 seconds.
    EXPECT_NEAR(relative[1].first, 240, 0.001);
    EXPECT_EQ(relative[1].second, 14.4);
}

// The range SetChartAxis gives an empty axis for the data bounds.
QCPRange Sized(double lower, double upper)
{
    // The expected range goes through the same SetChartAxis call on a new axis, so the tests check
    // which bounds the helper passes on and not how that function rounds them.
    QCustomPlot scratch;
    SetChartAxis(scratch.yAxis, false, lower, upper);
    return scratch.yAxis->range();
}

TEST_F(LineChartHelper, ScaleAxesWithAndWithoutAutoScale)
{
    TLineChartHelperSettings &settings = Helper.Settings();
    // An untouched low limit is a real level of 0 and would stretch the axis, so both limits are
    // switched off for the first block.
    settings.SetHighLimit(Invalid);
    settings.SetLowLimit(Invalid);
    AddLine("a", {10, 20});
    AddLine("b", {-5, 5}).SetUseLeftAxis(false);

    // Auto scale: the drawn values widened by a twentieth; the right axis
    // unwidened.
    {
        // A new chart in each block keeps the range of the previous one from influencing the
        // result.
        QCustomPlot chart;
        Helper.Execute(&chart);
        // The values 10 to 20 span 10, and a twentieth of that is 0.5 on either side.
        EXPECT_EQ(chart.yAxis->range(), Sized(9.5, 20.5));
        EXPECT_EQ(chart.yAxis2->range(), Sized(-5, 5));
    }
    // Limits outside the values take their place.
    settings.SetLowLimit(2);
    settings.SetHighLimit(30);
    {
        QCustomPlot chart;
        Helper.Execute(&chart);
        // The limits 2 and 30 span 28, so the margin is 1.4 and the bounds are 0.6 and 31.4.
        EXPECT_EQ(chart.yAxis->range(), Sized(2 - 1.4, 30 + 1.4));
        // The limits count for the right axis too, but only where they lie outside its values: 30
        // replaces 5, while 2 does not replace -5.
        EXPECT_EQ(chart.yAxis2->range(), Sized(-5, 30));
    }
    // Both limits below the values: the high limit wins the lower bound.
    settings.SetLowLimit(2);
    settings.SetHighLimit(4);
    {
        QCustomPlot chart;
        Helper.Execute(&chart);
        // From 4 to 20 the span is 16 and the margin 0.8, which gives 3.2 to 20.8. The low limit
        // of 2 has no effect here.
        EXPECT_EQ(chart.yAxis->range(), Sized(4 - 0.8, 20 + 0.8));
    }
    // Fixed ranges.
    settings.SetAutoScale(false);
    settings.SetLeftAxisMin(0);
    settings.SetLeftAxisMax(16);
    settings.SetRightAxisMin(-100);
    settings.SetRightAxisMax(100);
    {
        QCustomPlot chart;
        Helper.Execute(&chart);
        // Fixed bounds are passed on without a margin, and the limits no longer play a part.
        EXPECT_EQ(chart.yAxis->range(), Sized(0, 16));
        EXPECT_EQ(chart.yAxis2->range(), Sized(-100, 100));
    }
    // Without a right-axis line the right axis is left alone.
    Helper.Settings().GetList().GetItem(1)->SetUseLeftAxis(true);
    {
        QCustomPlot chart;
        Helper.Execute(&chart);
        // The fixed right range is still set from the block above, so the axis would show it if
        // the helper applied it without a line to scale.
        EXPECT_TRUE(IsChartAxisEmpty(chart.yAxis2));
    }
}

// Both samples are special values and both limits are off, so there is nothing to derive a range
// from and the axis must stay as it was.
TEST_F(LineChartHelper, NoDrawnValueLeavesTheAutoScaledAxis)
{
    Helper.Settings().SetHighLimit(Invalid);
    Helper.Settings().SetLowLimit(Invalid);
    AddLine("a", {Invalid, Invalid});
    Helper.Execute(&Chart);
    EXPECT_TRUE(IsChartAxisEmpty(Chart.yAxis));
}

// The time axis spans the drawn samples, whether the value axes are scaled
// automatically or fixed: a chart left at its first range shows no line.
TEST_F(LineChartHelper, TheTimeAxisSpansTheSamples)
{
    AddLine("a", {12, 13, 12}, QColor(1, 1, 1), 2);
    AddLine("b", {12, 13}, QColor(1, 1, 1), 0);
    struct TCase {
        bool AutoScale, RelativeTime;
        QCPRange Expected;
    };
    const TCase cases[] = {
        {true, false, {ChartTimeKey(Minutes(0)), ChartTimeKey(Minutes(4))}},
        {false, false, {ChartTimeKey(Minutes(0)), ChartTimeKey(Minutes(4))}},
        {true, true, {0, 240}},
    };
    for (const TCase &c : cases) {
        Helper.Settings().SetAutoScale(c.AutoScale);
        Helper.Settings().SetRelativeTime(c.RelativeTime);
        // A fresh chart for each case, so that a time range left by the case before cannot satisfy
        // the check.
        QCustomPlot chart;
        Helper.Execute(&chart);
        EXPECT_NEAR(chart.xAxis->range().lower, c.Expected.lower, 0.001) << c.AutoScale << c.RelativeTime;
        // The last sample is at minute 4, so in relative time the axis ends at 240 seconds.
        EXPECT_NEAR(chart.xAxis->range().upper, c.Expected.upper, 0.001) << c.AutoScale << c.RelativeTime;
    }
}

// Sets the options that change the look of the chart and checks them on the chart's own objects
// after one run.
TEST_F(LineChartHelper, ChartLooks)
{
    TLineChartHelperSettings &settings = Helper.Settings();
    settings.SetTitle("String voltage");
    settings.SetTitleVisible(true);
    settings.SetLegendPosition(laRight);
    settings.SetLeftAxisIncrement(2);
    settings.SetRightAxisIncrement(10);
    AddLine("a", {1});
    Helper.Execute(&Chart);
    EXPECT_EQ(ChartTitle(&Chart)->text(), "String voltage");
    EXPECT_TRUE(ChartTitle(&Chart)->visible());
    EXPECT_TRUE(Chart.legend->visible());
    EXPECT_EQ(Chart.legend->iconSize().width(), 15);
    EXPECT_EQ(Chart.yAxis->ticker().dynamicCast<QCPAxisTickerFixed>()->tickStep(), 2);
    // The right axis gets its step although no line uses it; the increment does not depend on the
    // lines.
    EXPECT_EQ(Chart.yAxis2->ticker().dynamicCast<QCPAxisTickerFixed>()->tickStep(), 10);
    // The C locale gives numbers a decimal point whatever the language of the system.
    EXPECT_EQ(Chart.locale(), QLocale::c());
    // The legend right of the plot.
    QCPLayoutGrid *layout = Chart.plotLayout();
    // Searches the grid for the plot with the legend in the next column of the same row, so the
    // test does not depend on which row or column they occupy.
    bool besideThePlot = false;
    for (int r = 0; r < layout->rowCount(); ++r)
        for (int c = 0; c + 1 < layout->columnCount(); ++c)
            besideThePlot |= layout->element(r, c) == Chart.axisRect() && layout->element(r, c + 1) == Chart.legend;
    EXPECT_TRUE(besideThePlot);
}

// The failed assertion is an exception that a caller can catch, so the program goes on running.
TEST_F(LineChartHelper, NoChartIsAnAssertion)
{
    EXPECT_THROW(Helper.Execute(nullptr), EAssertionFailed);
}

} // namespace
