/*
 * Checks what a bar chart run leaves on a QCustomPlot: bar colours by limit class, shade and
 * selection, limit and warning lines, axis ranges, paired and stacked lists, and painted pixels.
 * Tests write rows as TRow, turn them into records the fixture keeps, run Execute with them and
 * read the series back through the helper. Mouse tests send Qt events straight to the chart, so no
 * window has to be shown. Settings, selection and chart stay with the fixture between the runs of
 * one test, so a later run starts from what the earlier ones left.
 */
#include "reports/uChartHelper.h"

#include "KroShare/uItemClass.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "reports/uChartUtils.h"
#include "reports/uColorTheme.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

// A record with a bar's fields, limits and warnings.
#define TBarTestRecord_FIELDS(F) \
    F(Integer, BarTestRecordID)  \
    F(Double, Number)            \
    F(Double, Value)             \
    F(Double, Low)               \
    F(Double, High)              \
    F(Double, LowWarn)           \
    F(Double, HighWarn)          \
    F(String<>, Name)

using namespace kroshare;

// The helper finds these fields by the names given in its settings, so a field renamed in the list
// must be renamed in the fixture's constructor too.
class TBarTestRecord : public TItem {
    KRO_ITEM(TBarTestRecord, TItem, TBarTestRecord_FIELDS)
};
KRO_ITEM_RULES(TBarTestRecord, TBarTestRecord_FIELDS)
class TBarTestRecords : public TItems {
    KRO_ITEMS(TBarTestRecords, TBarTestRecord)
};
// The generated rules base serves as the rules themselves, since these records need no rules of
// their own.
KRO_ITEM_IMPLEMENTATION(TBarTestRecord, TBarTestRecord_RulesBase, "BarTestRecord", "BarTestRecordID", 1,
                        TBarTestRecord_FIELDS)

// A record without limit fields.
#define TPlainBarRecord_FIELDS(F) \
    F(Integer, PlainBarRecordID)  \
    F(Double, Number)             \
    F(Double, Value)

class TPlainBarRecord : public TItem {
    KRO_ITEM(TPlainBarRecord, TItem, TPlainBarRecord_FIELDS)
};
KRO_ITEM_RULES(TPlainBarRecord, TPlainBarRecord_FIELDS)
class TPlainBarRecords : public TItems {
    KRO_ITEMS(TPlainBarRecords, TPlainBarRecord)
};
KRO_ITEM_IMPLEMENTATION(TPlainBarRecord, TPlainBarRecord_RulesBase, "PlainBarRecord", "PlainBarRecordID", 1,
                        TPlainBarRecord_FIELDS)

using namespace reports;

namespace {

// Marks a number as absent: as a height it gives an empty bar, as a limit a gap in the line.
constexpr double Invalid = -1000000;

// Written as a brace list, so the member order matters: {1, 12, 10} is position 1, height 12 and
// low limit 10, with the levels left out staying Invalid. A later level needs Invalid in each
// place before it.
struct TRow {
    double Number;
    double Value;
    double Low = Invalid;
    double High = Invalid;
    double LowWarn = Invalid;
    double HighWarn = Invalid;
    std::string Name = {};
};

void Add(TBarTestRecords &records, const TRow &row)
{
    TBarTestRecord &record = *records.Add();
    record.SetNumber(row.Number);
    record.SetValue(row.Value);
    record.SetLow(row.Low);
    record.SetHigh(row.High);
    record.SetLowWarn(row.LowWarn);
    record.SetHighWarn(row.HighWarn);
    record.SetName(row.Name);
    record.EndUpdate();
}

// The graph keeps its points sorted by key, so two points at one key, such as (1.5, 10) and (1.5,
// 11), are a vertical step in the line.
std::vector<std::pair<double, double>> Points(const QCPGraph *graph)
{
    std::vector<std::pair<double, double>> points;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
        points.emplace_back(it->key, it->value);
    return points;
}

// Plain vector comparison would fail at each gap, because NaN is not equal to itself; here two
// gaps at the same key match. Numbers are compared exactly.
bool SamePoints(const std::vector<std::pair<double, double>> &a, const std::vector<std::pair<double, double>> &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // A gap against a number still differs: bothGaps is then false, and NaN != number is true.
        const bool bothGaps = std::isnan(a[i].second) && std::isnan(b[i].second);
        if (a[i].first != b[i].first || (!bothGaps && a[i].second != b[i].second))
            return false;
    }
    return true;
}

class BarChartHelper : public ::testing::Test {
protected:
    BarChartHelper()
    {
        // The chart is not shown, so it gets its size here; the pixel searches and the painted
        // picture rely on 800 by 600.
        Chart.resize(800, 600);
        TBarChartHelperSettings &settings = Helper.Settings();
        settings.SetXValueField("Number");
        settings.SetYValueField("Value");
        settings.SetLowLimitField("Low");
        settings.SetHighLimitField("High");
        settings.SetLowWarningField("LowWarn");
        settings.SetHighWarningField("HighWarn");
        // The second list reads the same fields as the first, so one record type serves both.
        settings.SetXValueField2("Number");
        settings.SetYValueField2("Value");
        settings.SetAutoScale(true);
    }

    // Record lists that live as long as the test.
    const TBarTestRecords &Records(const std::vector<TRow> &rows)
    {
        // The list is held by pointer, so the reference returned stays good when a later call
        // makes FLists grow; some tests hold two lists at once.
        auto &records = *FLists.emplace_back(std::make_unique<TBarTestRecords>());
        for (const TRow &row : rows)
            Add(records, row);
        return records;
    }

    // n records at positions 1 to n, all within a low limit of 10.
    const TBarTestRecords &Within(int n)
    {
        // Height 12 counts as within only once SetLowLimit is on. Tests that leave it off get bars
        // of the no-limits class from the same records.
        std::vector<TRow> rows;
        for (int i = 1; i <= n; ++i)
            rows.push_back({double(i), 12, 10});
        return Records(rows);
    }

    // Takes the colours as they are now, so a highlight from hovering is included.
    std::vector<QColor> Colours(const TChartBars *bars) const
    {
        std::vector<QColor> colours;
        for (const TChartBars::TBar &bar : bars->Bars())
            colours.push_back(bar.Color);
        return colours;
    }

    // A pixel of a bar, once the chart is laid out: at half its height, near
    // its key (bars side by side stand off their keys).
    QPointF PixelOf(int bar)
    {
        // Without this layout the axes would still convert with the sizes and ranges of an earlier
        // state.
        Chart.replot();
        const TChartBars::TBar &b = Helper.BarSeries()->Bars().at(static_cast<std::size_t>(bar));
        const QPointF centre(Chart.xAxis->coordToPixel(b.Key), Chart.yAxis->coordToPixel(b.Value / 2));
        // Searches outwards from the key, left and right in turn, up to 99 pixels. BarAt has to
        // name the wanted bar, so a neighbour standing closer to the key is passed over.
        for (int offset = 0; offset < 100; ++offset)
            for (const int sign : {-1, 1})
                if (const QPointF pixel = centre + QPointF(sign * offset, 0); Helper.BarSeries()->BarAt(pixel) == bar)
                    return pixel;
        // ASSERT macros need a void function, so the failure is recorded here and the test goes on
        // with the centre.
        ADD_FAILURE() << "bar " << bar << " is nowhere near its key";
        return centre;
    }

    // sendEvent returns only after the chart has handled the event, so a test can read the
    // selection on its next line.
    void MoveMouse(const QPointF &pixel)
    {
        QMouseEvent move(QEvent::MouseMove, pixel, Chart.mapToGlobal(pixel), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&Chart, &move);
    }

    void LeaveChart()
    {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&Chart, &leave);
    }

    // Members are destroyed in reverse order: the helper goes first, then the chart, and the
    // record lists last, so neither of the two outlives the records it was given.
    std::vector<std::unique_ptr<TBarTestRecords>> FLists;
    QCustomPlot Chart;
    TBarChartHelper Helper;
};

// Takes each limit class through the same round: a plain run, hover over bar 0, a run with it
// selected, the same for bar 1, then the mouse leaves.
TEST_F(BarChartHelper, BarColoursByClassShadeAndSelection)
{
    // First and Second are the two alternating shades, followed by the same two when selected. The
    // row's Number is only a filler, replaced by 1 and 2 in the loop.
    struct TCase {
        const char *Class;
        TRow Row;
        QColor First, Second, FirstSelected, SecondSelected;
    };
    // The warning class needs a height inside the limits but beyond a warning level: 11 is above
    // the low limit 10 and below the low warning 12, and 19 is below the high limit 20 and above
    // the high warning 18.
    const TCase cases[] = {
        {"outside limits", {0, 5, 10, 20}, {233, 75, 59}, {255, 158, 145}, {255, 119, 101}, {255, 111, 89}},
        {"above the high limit", {0, 25, 10, 20}, {233, 75, 59}, {255, 158, 145}, {255, 119, 101}, {255, 111, 89}},
        {"outside warnings", {0, 11, 10, 20, 12}, {255, 182, 28}, {0, 183, 28}, {255, 182, 28}, {213, 143, 0}},
        {"above the high warning", {0, 19, 10, 20, Invalid, 18}, {255, 182, 28}, {0, 183, 28}, {255, 182, 28},
         {213, 143, 0}},
        {"within limits", {0, 15, 10, 20, 12, 18}, {35, 174, 84}, {168, 237, 75}, {167, 237, 75}, {119, 193, 19}},
        {"no limits", {0, 15}, {35, 189, 197}, {60, 213, 221}, {59, 213, 221}, {32, 173, 181}},
    };
    TBarChartHelperSettings &settings = Helper.Settings();
    settings.SetLowLimit(true);
    settings.SetHighLimit(true);
    settings.SetLowWarning(true);
    settings.SetHighWarning(true);
    settings.SetHoveringEnabled(true);
    // Shades change with every bar: bar 0 in the second shade, bar 1 in the first.
    settings.SetBarGrouping(1);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Class);
        TRow first = c.Row;
        first.Number = 1;
        TRow second = c.Row;
        second.Number = 2;
        const TBarTestRecords &records = Records({first, second});
        Helper.Execute(&Chart, records, "");
        EXPECT_EQ(Colours(Helper.BarSeries()), (std::vector<QColor>{c.Second, c.First}));

        // Hovering over a bar shows its highlighted colour; a run while it
        // is selected draws it in its selected colour.
        MoveMouse(PixelOf(0));
        // Stops the test here if nothing was hit, since the colours below mean nothing without a
        // selection.
        ASSERT_EQ(Helper.SelectedSeriesIndex(), 0);
        EXPECT_EQ(Helper.BarSeries()->Bars()[0].Color, c.SecondSelected);
        // The selection outlives a run, so this one has to pick the selected colour itself instead
        // of highlighting a bar already drawn.
        Helper.Execute(&Chart, records, "");
        EXPECT_EQ(Colours(Helper.BarSeries()), (std::vector<QColor>{c.SecondSelected, c.First}));

        MoveMouse(PixelOf(1));
        ASSERT_EQ(Helper.SelectedSeriesIndex(), 1);
        // Bar 0 was last drawn in its selected colour, yet it must return to its normal one; the
        // normal colour therefore cannot be taken from what the last run drew.
        EXPECT_EQ(Helper.BarSeries()->Bars()[0].Color, c.Second);
        EXPECT_EQ(Helper.BarSeries()->Bars()[1].Color, c.FirstSelected);
        Helper.Execute(&Chart, records, "");
        EXPECT_EQ(Colours(Helper.BarSeries()), (std::vector<QColor>{c.Second, c.FirstSelected}));

        // Also clears the selection for the next case, whose first run would otherwise draw bar 1
        // as selected.
        LeaveChart();
        EXPECT_EQ(Helper.SelectedSeriesIndex(), -1);
        EXPECT_EQ(Colours(Helper.BarSeries()), (std::vector<QColor>{c.Second, c.First}));
    }
}

// The same movement is tried with hovering off and on, then above a bar, from one bar to another
// and out of the chart.
TEST_F(BarChartHelper, HoverNeedsItsSwitchAndABarUnderTheMouse)
{
    const TBarTestRecords &records = Within(3);
    Helper.Execute(&Chart, records, "");
    const std::vector<QColor> normal = Colours(Helper.BarSeries());
    MoveMouse(PixelOf(1));
    EXPECT_EQ(Helper.SelectedSeriesIndex(), -1);
    EXPECT_EQ(Colours(Helper.BarSeries()), normal);

    Helper.Settings().SetHoveringEnabled(true);
    Helper.Execute(&Chart, records, "");
    EXPECT_EQ(Chart.cursor().shape(), Qt::PointingHandCursor);
    // Above every bar: nothing is highlighted.
    MoveMouse(QPointF(PixelOf(1).x(), Chart.yAxis->coordToPixel(Chart.yAxis->range().upper) + 1));
    // Pixels count downwards, so the + 1 above steps from the plot's top edge into it. The x is
    // that of bar 1, which leaves the height as the only reason for a miss.
    EXPECT_EQ(Helper.SelectedSeriesIndex(), -1);
    MoveMouse(PixelOf(2));
    EXPECT_EQ(Helper.SelectedSeriesIndex(), 2);
    EXPECT_EQ(Helper.BarSeries()->Bars()[2].Color, ConvertColorToSelectedColor(normal[2]));
    // Guards the check before it, which would also pass if the conversion returned the colour
    // unchanged.
    EXPECT_NE(Helper.BarSeries()->Bars()[2].Color, normal[2]);
    // From one bar to the next: only the new one stays highlighted.
    MoveMouse(PixelOf(0));
    EXPECT_EQ(Helper.SelectedSeriesIndex(), 0);
    EXPECT_EQ(Helper.BarSeries()->Bars()[2].Color, normal[2]);
    LeaveChart();
    EXPECT_EQ(Colours(Helper.BarSeries()), normal);
}

// Heights just past a level still count as meeting it: 9.99995 against a low limit of 10 is
// within, 9.9998 is outside. The tolerance tested lies between 0.00005 and 0.0002, on both sides.
TEST_F(BarChartHelper, ColoursAgainstLevelsWithTheirTolerance)
{
    struct TCase {
        const char *Name;
        TRow Row;
        // Turns the sign of the low limit: -10 is compared as 10, so 9 is outside and 11 within.
        // Invalid must be recognised before that, or it would become 1000000 and put every real
        // height outside.
        bool InvertLow;
        QColor Expected;
    };
    const QColor outside{233, 75, 59}, warning{255, 182, 28}, within{35, 174, 84}, none{35, 189, 197};
    // In the last case one known level, the high warning 18, is enough for the within colour at
    // height 15; the no-limits colour needs all four levels absent or unused.
    const TCase cases[] = {
        {"0.00005 below the low limit", {1, 10 - 0.00005, 10}, false, within},
        {"0.0002 below the low limit", {1, 10 - 0.0002, 10}, false, outside},
        {"0.00005 above the high limit", {1, 20 + 0.00005, Invalid, 20}, false, within},
        {"0.0002 above the high limit", {1, 20 + 0.0002, Invalid, 20}, false, outside},
        {"inverted low limit", {1, 9, -10}, true, outside},
        {"inverted low limit met", {1, 11, -10}, true, within},
        {"special low limit inverted", {1, 11, Invalid}, true, none},
        {"0.0002 below the low warning", {1, 12 - 0.0002, 10, 20, 12}, false, warning},
        {"only a warning level is known", {1, 15, Invalid, Invalid, Invalid, 18}, false, within},
    };
    TBarChartHelperSettings &settings = Helper.Settings();
    settings.SetLowLimit(true);
    settings.SetHighLimit(true);
    settings.SetLowWarning(true);
    settings.SetHighWarning(true);
    for (const TCase &c : cases) {
        // Set for each case, as the setting would otherwise carry over from the case before.
        settings.SetInvertLowLimitValue(c.InvertLow);
        Helper.Execute(&Chart, Records({c.Row}), "");
        EXPECT_EQ(Helper.BarSeries()->Bars().at(0).Color, c.Expected) << c.Name;
    }
}

TEST_F(BarChartHelper, UnusedOrMissingLimitFieldsGiveNoLimits)
{
    // The levels are there but not switched on.
    Helper.Execute(&Chart, Records({{1, 5, 10, 20}}), "");
    // Height 5 is below the record's low limit of 10, so any use of the limit would show as the
    // outside colour.
    EXPECT_EQ(Helper.BarSeries()->Bars().at(0).Color, QColor(35, 189, 197));
    EXPECT_EQ(Helper.LowLimitSeries(), nullptr);

    // Switched on, but the records have no such fields.
    Helper.Settings().SetLowLimit(true);
    TPlainBarRecords plain;
    TPlainBarRecord &record = *plain.Add();
    record.SetNumber(1);
    record.SetValue(5);
    record.EndUpdate();
    Helper.Execute(&Chart, plain, "");
    EXPECT_EQ(Helper.BarSeries()->Bars().at(0).Color, QColor(35, 189, 197));
    // The switch alone decides whether the series exists; the missing field only turns its points
    // into gaps, here across bar 1 from 0.5 to 1.5.
    ASSERT_NE(Helper.LowLimitSeries(), nullptr);
    EXPECT_TRUE(SamePoints(Points(Helper.LowLimitSeries()), {{0.5, NAN}, {1.5, NAN}}));
}

TEST_F(BarChartHelper, GroupsAlternateShadesFromTheSecond)
{
    Helper.Settings().SetLowLimit(true);
    // Seven bars in threes: bars 0 to 2 take the second shade, 3 to 5 the first, and bar 6 starts
    // another group in the second.
    Helper.Settings().SetBarGrouping(3);
    Helper.Execute(&Chart, Within(7), "");
    const QColor first{35, 174, 84}, second{168, 237, 75};
    EXPECT_EQ(Colours(Helper.BarSeries()),
              (std::vector<QColor>{second, second, second, first, first, first, second}));

    // Zero means no grouping: the shades stop alternating and the first is used throughout.
    Helper.Settings().SetBarGrouping(0);
    Helper.Execute(&Chart, Within(3), "");
    EXPECT_EQ(Colours(Helper.BarSeries()), (std::vector<QColor>{first, first, first}));
}

// Each bar adds two points to a limit line, half a position to either side of it. Neighbouring
// pieces therefore meet at one key, and a change of level shows as a step.
TEST_F(BarChartHelper, LimitPiecesJoinOverTheBarsAndLeaveGaps)
{
    TBarChartHelperSettings &settings = Helper.Settings();
    settings.SetLowLimit(true);
    settings.SetHighLimit(true);
    settings.SetLimitLineWidth(2);
    settings.SetLimitLineColor(QColor(1, 2, 3));
    // The middle bar has a special height: its bar is empty, its pieces stay.
    Helper.Execute(&Chart, Records({{1, 12, 10, 20}, {2, Invalid, 11, 20}, {3, 12, Invalid, 20}}), "");

    const TChartBars &bars = *Helper.BarSeries();
    ASSERT_EQ(bars.Bars().size(), 3u);
    EXPECT_TRUE(std::isnan(bars.Bars()[1].Value));
    EXPECT_EQ(bars.Bars()[1].Label, "2");
    // Bars() keeps the empty bar so that indexes match the records, while dataCount() counts only
    // bars with a height.
    EXPECT_EQ(bars.dataCount(), 2);
    // Bar 1 gives 10 from 0.5 to 1.5 and bar 2 gives 11 from 1.5 to 2.5, although it has no
    // height; bar 3 has no low limit and so gives a gap.
    EXPECT_TRUE(SamePoints(Points(Helper.LowLimitSeries()),
                           {{0.5, 10}, {1.5, 10}, {1.5, 11}, {2.5, 11}, {2.5, NAN}, {3.5, NAN}}));
    EXPECT_TRUE(SamePoints(Points(Helper.HighLimitSeries()),
                           {{0.5, 20}, {1.5, 20}, {1.5, 20}, {2.5, 20}, {2.5, 20}, {3.5, 20}}));
    EXPECT_EQ(Helper.LowLimitSeries()->name(), "Low Limit");
    EXPECT_EQ(Helper.HighLimitSeries()->name(), "High Limit");
    EXPECT_EQ(Helper.LowLimitSeries()->pen().width(), 2);
    EXPECT_EQ(Helper.LowLimitSeries()->pen().color(), QColor(1, 2, 3));
    EXPECT_EQ(Helper.LowWarningSeries(), nullptr);
    // The limit levels count for the axis.
    EXPECT_EQ(Helper.MinYValue(), 10);
    // The real heights are both 12, so 20 can come only from the high limit, as the 10 above comes
    // only from the low one.
    EXPECT_EQ(Helper.MaxYValue(), 20);

    // Series in their order: bars, then high limit, high warning, low
    // limit, low warning.
    settings.SetLowWarning(true);
    settings.SetHighWarning(true);
    settings.SetWarningLineWidth(3);
    Helper.Execute(&Chart, Records({{1, 12, 10, 20, 11, 19}}), "");
    // One bar series and four level series; those of the earlier run are gone.
    ASSERT_EQ(Chart.plottableCount(), 5);
    EXPECT_EQ(Chart.plottable(0), Helper.BarSeries());
    EXPECT_EQ(Chart.plottable(1), Helper.HighLimitSeries());
    EXPECT_EQ(Chart.plottable(2), Helper.HighWarningSeries());
    EXPECT_EQ(Chart.plottable(3), Helper.LowLimitSeries());
    EXPECT_EQ(Chart.plottable(4), Helper.LowWarningSeries());
    EXPECT_EQ(Helper.HighWarningSeries()->name(), "High Warning");
    EXPECT_EQ(Helper.HighWarningSeries()->pen().width(), 3);

    // Hidden limits: no pieces; unknown limits: no limit series at all.
    settings.SetShowLimits(false);
    Helper.Execute(&Chart, Records({{1, 12, 10, 20, 11, 19}}), "");
    // Hidden limits keep their series without points, while unknown limits below leave the series
    // out, even with all four switches on.
    EXPECT_EQ(Helper.LowLimitSeries()->dataCount(), 0);
    settings.SetLimitIsUnknown(true);
    Helper.Execute(&Chart, Records({{1, 12, 10, 20, 11, 19}}), "");
    EXPECT_EQ(Chart.plottableCount(), 1);
    // This is the brush of the series as a whole, apart from the colours of its bars. ChartLooks,
    // where the limits are not unknown, finds (0, 204, 0).
    EXPECT_EQ(Helper.BarSeries()->brush().color(), QColor(0, 0, 255));
}

TEST_F(BarChartHelper, ManyBarsAreNarrower)
{
    Helper.Execute(&Chart, Within(100), "");
    // The width is copied before the next run, which removes this series and makes a new one.
    const double width = Helper.BarSeries()->width();
    Helper.Execute(&Chart, Within(101), "");
    // 100 bars is the last count at full width; from 101 the width is halved.
    EXPECT_DOUBLE_EQ(Helper.BarSeries()->width(), width / 2);
}

TEST_F(BarChartHelper, LeftAxisFromTheDataOrTheFixedRange)
{
    TBarChartHelperSettings &settings = Helper.Settings();
    settings.SetLeftAxisMin(0);
    settings.SetLeftAxisMax(50);
    settings.SetAutoScale(true);
    Helper.Execute(&Chart, Records({{1, 3.2}, {2, 13.8}}), "");
    // The axis follows the bars with a little room, from 3.2 down to 2.9 and from 13.8 up to 14.2;
    // it neither starts at zero nor uses the fixed 0 to 50.
    EXPECT_DOUBLE_EQ(Chart.yAxis->range().lower, 2.9);
    EXPECT_DOUBLE_EQ(Chart.yAxis->range().upper, 14.2);

    // No real height and no real limit: the fixed range, auto scale or not.
    QCustomPlot fresh;
    // A new chart has no range left from the run before, so the one checked comes from this run.
    // It is destroyed before the fixture's helper, as is the chart further down, so the helper has
    // to bear a chart going first.
    Helper.Execute(&fresh, Records({{1, Invalid}, {2, Invalid}}), "");
    EXPECT_EQ(Helper.MinGoodYValue(), -1000000);
    EXPECT_EQ(Helper.MinYValue(), -1000000);
    // The fixed range gets room as well: 0 to 50 becomes -1.2 to 51.3.
    EXPECT_DOUBLE_EQ(fresh.yAxis->range().lower, -1.2);
    EXPECT_DOUBLE_EQ(fresh.yAxis->range().upper, 51.3);

    settings.SetAutoScale(false);
    QCustomPlot fixed;
    Helper.Execute(&fixed, Records({{1, 3.2}, {2, 13.8}}), "");
    // The heights reach only 13.8, so without auto scale they no longer shape the axis.
    EXPECT_DOUBLE_EQ(fixed.yAxis->range().upper, 51.3);
}

TEST_F(BarChartHelper, BottomAxisFromThePositions)
{
    struct TCase {
        int Count;
        double Step;
    };
    // The counts sit on both sides of each change: up to 10 bars a tick at each position, up to 50
    // at every fifth, and at 51 bars at every tenth.
    for (const TCase c : {TCase{10, 1}, TCase{11, 5}, TCase{50, 5}, TCase{51, 10}}) {
        Helper.Execute(&Chart, Within(c.Count), "");
        const auto ticker = Chart.xAxis->ticker().dynamicCast<QCPAxisTickerFixed>();
        // The cast gives null for a ticker of another class, so it is checked before its step is
        // read.
        ASSERT_TRUE(ticker) << c.Count;
        EXPECT_EQ(ticker->tickStep(), c.Step) << c.Count;
        EXPECT_EQ(Chart.xAxis->range(), QCPRange(0.5, c.Count + 0.5)) << c.Count;
        EXPECT_FALSE(Chart.xAxis->rangeReversed());
    }

    // Descending positions: the axis runs backwards.
    Helper.Settings().SetSort(true);
    Helper.Execute(&Chart, Records({{9, 1}, {8, 1}, {7, 1}}), "");
    EXPECT_TRUE(Chart.xAxis->rangeReversed());
    // The range still runs from low to high; only the reversed flag turns the axis round. Bar 0
    // stays the first record, at position 9.
    EXPECT_EQ(Chart.xAxis->range(), QCPRange(6.5, 9.5));
    EXPECT_EQ(Helper.BarSeries()->Bars()[0].Label, "9");

    // Positions as labels always with ".".
    Helper.Execute(&Chart, Records({{2.5, 1}}), "");
    EXPECT_EQ(Helper.BarSeries()->Bars()[0].Label, "2.5");

    // Labels from a field stand at the bars, turned upright.
    Helper.Settings().SetSort(false);
    Helper.Settings().SetXLabelField("Name");
    Helper.Execute(&Chart,
                   Records({{4, 1, Invalid, Invalid, Invalid, Invalid, "Cell A"},
                            {5, 1, Invalid, Invalid, Invalid, Invalid, "Cell B"}}),
                   "");
    const auto labels = Chart.xAxis->ticker().dynamicCast<QCPAxisTickerText>();
    ASSERT_TRUE(labels);
    // The text ticks are keyed by the bars' positions, so a label stays at its bar when positions
    // do not start at 1.
    EXPECT_EQ(labels->ticks().value(4), "Cell A");
    EXPECT_EQ(labels->ticks().value(5), "Cell B");
    EXPECT_EQ(Chart.xAxis->tickLabelRotation(), 90);
    EXPECT_EQ(Helper.BarSeries()->Bars()[1].Label, "Cell B");

    // Without auto-scaling the bottom axis follows the bars, each end bar
    // whole.
    Helper.Settings().SetXLabelField("");
    // The label field is cleared first, which brings the bottom axis back to positions.
    Helper.Settings().SetAutoScaleBottomAxis(false);
    Helper.Execute(&Chart, Records({{4, 1}, {6, 1}}), "");
    EXPECT_EQ(Chart.xAxis->range(), QCPRange(3.5, 6.5));
}

TEST_F(BarChartHelper, SecondListBesideTheFirst)
{
    Helper.Settings().SetLowLimit(true);
    Helper.Settings().SetBar2LegendTitle("Previous");
    const TBarTestRecords &first = Within(2);
    // Covers three classes for the second list: 30 is within its low limit of 10, 4 has no limit,
    // and the third record has no height.
    const TBarTestRecords &second = Records({{1, 30, 10}, {2, 4}, {3, Invalid}});
    Helper.Execute(&Chart, first, "", second);
    ASSERT_NE(Helper.BarSeries2(), nullptr);
    EXPECT_EQ(Colours(Helper.BarSeries2())[0], QColor(91, 161, 0));
    EXPECT_EQ(Colours(Helper.BarSeries2())[1], QColor(0, 153, 161));
    EXPECT_TRUE(std::isnan(Helper.BarSeries2()->Bars()[2].Value));
    EXPECT_EQ(Helper.BarSeries2()->name(), "Previous");
    EXPECT_EQ(Helper.BarSeries2()->pen().style(), Qt::NoPen);
    // Checked before the comparison, since two bars without a group would also compare equal.
    EXPECT_NE(Helper.BarSeries2()->barsGroup(), nullptr);
    EXPECT_EQ(Helper.BarSeries2()->barsGroup(), Helper.BarSeries()->barsGroup());
    // Both ends come from the second list: the first has only heights of 12, and the limits are
    // 10.
    EXPECT_EQ(Helper.MaxYValue(), 30);
    EXPECT_EQ(Helper.MinYValue(), 4);

    // The selected index picks the second list's bar too.
    Helper.Settings().SetHoveringEnabled(true);
    // The bars of the two lists stand side by side at a key, so PixelOf may have to look to one
    // side to find the first list's bar.
    Helper.Execute(&Chart, first, "", second);
    MoveMouse(PixelOf(1));
    ASSERT_EQ(Helper.SelectedSeriesIndex(), 1);
    Helper.Execute(&Chart, first, "", second);
    // One index serves both lists: bar 1 was hit in the first, and bar 1 of the second is drawn
    // selected too.
    EXPECT_EQ(Colours(Helper.BarSeries2())[1], QColor(24, 177, 185));

    // Only the second list holds records: still drawn.
    Helper.Execute(&Chart, TBarTestRecords(), "", second);
    // The bar without a height is among the three.
    EXPECT_EQ(Helper.BarSeries2()->Bars().size(), 3u);
}

// The third argument of Execute selects stacking: the second list then stands on top of the first
// instead of beside it.
TEST_F(BarChartHelper, StackedBars)
{
    TBarChartHelperSettings &settings = Helper.Settings();
    settings.SetLowLimit(true);
    settings.SetHighLimit(true);
    settings.SetLowWarning(true);
    settings.SetShowLimits(false);
    settings.SetBarGrouping(1);
    // Positions 10, 20, 30: the bars stand at 10, 11, 12, labelled with
    // their positions.
    const TBarTestRecords &first = Records({{10, 5, 10, 20, 11}, {20, 15, 10, 20, 16}, {30, 8}});
    const TBarTestRecords &second = Records({{10, 3}, {20, 2}, {30, 1}, {40, 7}});
    Helper.Execute(&Chart, first, "stacked", second);

    // The first list's heights 5, 15 and 8 give outside, within and no limits. 15 is below its low
    // warning of 16 and would be in the warning class if the bars were not stacked.
    const TChartBars &bars = *Helper.BarSeries();
    ASSERT_EQ(bars.Bars().size(), 3u);
    EXPECT_EQ(bars.Bars()[1].Key, 11);
    EXPECT_EQ(bars.Bars()[2].Label, "30");
    // No shades and no warning class.
    EXPECT_EQ(Colours(&bars), (std::vector<QColor>{{233, 75, 59}, {35, 174, 84}, {35, 189, 197}}));
    const TChartBars &above = *Helper.BarSeries2();
    EXPECT_EQ(above.barBelow(), &bars);
    // The second list is one longer. Its fourth bar has none beneath it and still takes the next
    // place, 10 + 3.
    EXPECT_EQ(above.Bars()[3].Key, 13);
    EXPECT_EQ(Colours(&above), std::vector<QColor>(4, QColor(211, 211, 211)));
    // The high limit of 20 sets the top here, as the highest stack reaches only 17.
    EXPECT_EQ(Helper.MaxYValue(), 20);
    // Limit pieces at the bars' places, whatever the show-limits switch;
    // no warning pieces.
    EXPECT_TRUE(SamePoints(Points(Helper.LowLimitSeries()),
                           {{9.5, 10}, {10.5, 10}, {10.5, 10}, {11.5, 10}, {11.5, NAN}, {12.5, NAN}}));
    // The switch still makes the warning series; stacking only leaves it without points.
    EXPECT_EQ(Helper.LowWarningSeries()->dataCount(), 0);
    // The range comes from the first list's positions, 10 to 30, and not from the places 10 to 13
    // where the bars stand.
    EXPECT_EQ(Chart.xAxis->range(), QCPRange(9.5, 30.5));

    // Without limit pieces the top of the highest stack counts: 15 + 2.
    settings.SetLimitIsUnknown(true);
    Helper.Execute(&Chart, first, "stacked", second);
    EXPECT_EQ(Helper.MaxYValue(), 17);
    // Unknown limits remove the lines but not the classes: height 5 under a limit of 10 keeps the
    // outside colour.
    EXPECT_EQ(Colours(&*Helper.BarSeries())[0], QColor(233, 75, 59));
}

TEST_F(BarChartHelper, StackedSelectedColours)
{
    Helper.Settings().SetLowLimit(true);
    Helper.Settings().SetHoveringEnabled(true);
    const TBarTestRecords &records = Records({{1, 5, 10}, {2, 15, 10}, {3, 8}});
    // One round for each class: height 5 is outside, 15 within, and 8 has no limit. Leaving the
    // chart at the end lets the next round start without a selection.
    for (int bar = 0; bar < 3; ++bar) {
        Helper.Execute(&Chart, records, "stacked");
        MoveMouse(PixelOf(bar));
        ASSERT_EQ(Helper.SelectedSeriesIndex(), bar);
        Helper.Execute(&Chart, records, "stacked");
        const QColor expected[] = {{255, 119, 101}, {167, 237, 75}, {59, 213, 221}};
        EXPECT_EQ(Helper.BarSeries()->Bars()[static_cast<std::size_t>(bar)].Color, expected[bar]);
        LeaveChart();
    }
}

TEST_F(BarChartHelper, EmptyListsRemoveTheSeriesOfTheLastChart)
{
    // Never drawn: the chart keeps what it has.
    Chart.addGraph();
    Helper.Execute(&Chart, TBarTestRecords(), "");
    EXPECT_EQ(Chart.plottableCount(), 1);

    // A run removes every series of the chart, not only the helper's.
    Helper.Execute(&Chart, Within(2), "");
    // Two bars make one series, so the graph added by hand must be gone.
    EXPECT_EQ(Chart.plottableCount(), 1);
    EXPECT_EQ(Chart.plottable(0), Helper.BarSeries());

    // Empty lists given with another chart empty the chart last drawn on.
    QCustomPlot other;
    other.addGraph();
    Helper.Execute(&other, TBarTestRecords(), "", TBarTestRecords());
    EXPECT_EQ(Chart.plottableCount(), 0);
    // The other chart keeps its graph, since a call with empty lists only clears the chart drawn
    // on before.
    EXPECT_EQ(other.plottableCount(), 1);
    // The removed series is also forgotten by the helper, which would otherwise return a pointer
    // to a deleted one.
    EXPECT_EQ(Helper.BarSeries(), nullptr);
}

TEST_F(BarChartHelper, ChartLooks)
{
    TBarChartHelperSettings &settings = Helper.Settings();
    settings.SetTitle("Monoblock voltages");
    settings.SetTitleVisible(true);
    settings.SetLegendVisible(true);
    settings.SetLegendPosition(laTop);
    settings.SetBarLegendTitle("Voltage");
    settings.SetLeftAxisIncrement(0.5);
    settings.SetView3D(true);
    // Set to German beforehand, so the C locale found below must have been set by the run.
    Chart.setLocale(QLocale(QLocale::German));
    Helper.Execute(&Chart, Within(2), "");
    EXPECT_EQ(ChartTitle(&Chart)->text(), "Monoblock voltages");
    EXPECT_TRUE(ChartTitle(&Chart)->visible());
    EXPECT_TRUE(Chart.legend->visible());
    EXPECT_EQ(Helper.BarSeries()->name(), "Voltage");
    // The legend colours belong to the series and do not follow the limit classes that colour the
    // bars.
    EXPECT_EQ(Helper.BarSeries()->brush().color(), QColor(0, 204, 0));
    EXPECT_EQ(Helper.BarSeries()->pen().color(), QColor(95, 165, 3));
    EXPECT_EQ(Helper.BarSeries()->pen().style(), Qt::NoPen);
    EXPECT_EQ(Chart.yAxis->ticker().dynamicCast<QCPAxisTickerFixed>()->tickStep(), 0.5);
    EXPECT_EQ(Chart.yAxis->grid()->pen().color(), QColor(227, 227, 227));
    EXPECT_EQ(Chart.yAxis->grid()->pen().style(), Qt::DotLine);
    EXPECT_EQ(Chart.xAxis->basePen().color(), QColor(142, 142, 142));
    EXPECT_TRUE(Chart.property("view3D").toBool());
    EXPECT_EQ(Chart.locale(), QLocale::c());

    // The legend above the plot.
    QCPLayoutGrid *layout = Chart.plotLayout();
    int legendRow = -1, plotRow = -1;
    for (int r = 0; r < layout->rowCount(); ++r) {
        if (layout->element(r, 0) == Chart.legend)
            legendRow = r;
        if (layout->element(r, 0) == Chart.axisRect())
            plotRow = r;
    }
    // Rows count from the top, so the legend sits directly above the plot when its row is one
    // less.
    EXPECT_EQ(legendRow + 1, plotRow);

    // Again with the legend below: moved, not doubled.
    settings.SetLegendPosition(laBottom);
    settings.SetTitleVisible(false);
    Helper.Execute(&Chart, Within(2), "");
    // The title stays in the chart and is only made invisible.
    EXPECT_FALSE(ChartTitle(&Chart)->visible());
    int legends = 0;
    // Each comparison adds 1 for a cell holding the legend, so a legend placed twice would give 2.
    for (int i = 0; i < layout->elementCount(); ++i)
        legends += layout->elementAt(i) == Chart.legend;
    EXPECT_EQ(legends, 1);
}

TEST_F(BarChartHelper, EachBarIsPaintedInItsOwnColour)
{
    Helper.Settings().SetLowLimit(true);
    // Bar 1 outside, bar 2 within, bar 3 without height, bar 4 stacked over.
    const TBarTestRecords &records = Records({{1, 5, 10}, {2, 15, 10}, {3, Invalid, 10}, {4, 12, 10}});
    // Zero heights in the second list put nothing over bars 1 to 3; bar 4 gets 3 on top of 12 and
    // ends at 15.
    Helper.Execute(&Chart, records, "stacked", Records({{1, 0}, {2, 0}, {3, 0}, {4, 3}}));
    // Painted as a report page would: through a picture.
    QPicture picture;
    {
        // The painter has to be destroyed before the picture is played, which is why it has a
        // block of its own.
        QCPPainter painter(&picture);
        Chart.toPainter(&painter, 800, 600);
    }
    // Drawn at the chart's own 800 by 600, so pixels worked out from its axes also fit the image.
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        picture.play(&painter);
    }
    const auto pixel = [&](double key, double value) {
        return image.pixelColor(int(Chart.xAxis->coordToPixel(key)), int(Chart.yAxis->coordToPixel(value)));
    };
    // The points are chosen inside the bars: 2.5 is half of bar 1's height, 11 lies in bar 4's
    // lower part, and 13.5 in the part stacked between 12 and 15.
    EXPECT_EQ(pixel(1, 2.5), QColor(233, 75, 59));
    EXPECT_EQ(pixel(2, 12), QColor(35, 174, 84));
    EXPECT_EQ(pixel(4, 11), QColor(35, 174, 84));
    EXPECT_EQ(pixel(4, 13.5), QColor(211, 211, 211));
    // Bar 3 has no height, so the white background must show where a bar would stand.
    EXPECT_EQ(pixel(3, 2.5), QColor(Qt::white));
}

TEST_F(BarChartHelper, NoChartIsAnAssertion)
{
    // A missing chart must end in an exception the caller can catch, even with valid records.
    EXPECT_THROW(Helper.Execute(nullptr, Within(1), ""), EAssertionFailed);
}

} // namespace
