/*
 * Feeds hand-made readings to the string detail charts and checks what they build, draw and send.
 * A case lists the supported types in the state, calls SetupCharts to create the charts, puts
 * readings into the state's PointBroker with Hold, and calls Update to lay out and paint them. It
 * then reads the series back through the chart helpers, or presses the mouse at pixels worked out
 * from the drawn axes and compares the hyperlink messages caught on the local bus. The order
 * matters: charts come from the types known at setup, and pixel positions mean something only
 * after Update. The clock, the locale and the display unit are set by the cases that depend on
 * them.
 */
#include "client/reporting/uStringDetailCharts.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroUtils.h"
#include "client/reporting/tests/CommaLocale.h"
#include "model/inputs/uMeasurementTypes.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/WindowShot.h"
#include "testing/uFakeClock.h"

#include <qcustomplot.h>

#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace kroshare;
using namespace model;

// The string detail charts in-process: readings are put straight into the
// state's cache, the charts drawn into an offscreen scroll box.
namespace {

// The same number as measurement type 7, used throughout: "monitor=7" in a message is this ID,
// while "measurement=7" would be the type.
constexpr int R3300 = 7;
constexpr int String = 2;
// Marks a value that is not set. A limit holding it gets no line, and a reading holding it is
// drawn as a gap (NaN).
constexpr double NoValue = -1000000;

// Filled by position in the menu cases, so the order of the fields matters: {true, false, true} is
// an event type without trends that can be graphed.
struct TTypeFlags {
    bool Event = true;
    bool Trend = true;
    bool Graphable = true;
};

void AddSupportedType(TSupportedMeasurementTypes &types, int type, TTypeFlags flags = {})
{
    TSupportedMeasurementType &supported = *types.Add();
    supported.SetDeviceType(type);
    supported.SetDeviceLevel(GetDeviceLevel(type));
    supported.SetDeviceChannels("1");
    // Built from the type number, so that a title taken from the description can be told from one
    // taken from GetName(type).
    supported.SetDescription("Description " + std::to_string(type));
    supported.SetDoesEventDownload(flags.Event);
    supported.SetDoesTrendDownload(flags.Trend);
    supported.SetIsGraphable(flags.Graphable);
    supported.EndUpdate();
}

// The lead-acid types as a server lists them: string types between the
// block types, and types that have no chart.
void AddLeadAcidTypes(TSupportedMeasurementTypes &types)
{
    // Without 3 and 12 this list already reads 1, 7, 5, 13, the detailed window's chart order. It
    // takes the day view's 5, 7, 1 to show that the variant sets the order and not this list.
    for (const int type : {3, 1, 7, 12, 5, 13})
        AddSupportedType(types, type);
}

// Filled by position, both limits before both warnings: {NoValue, 40.0, NoValue, 35.0} sets a high
// limit of 40 and a high warning of 35 and leaves the low side unset.
struct TLimits {
    double LowLimit = NoValue;
    double HighLimit = NoValue;
    double LowWarning = NoValue;
    double HighWarning = NoValue;
};

// Gives every reading of the call the same limits and adds them to what the cache already holds,
// so calls for several types, strings or controllers build up one data set. Nothing is redrawn
// until TChartsWindow::Update.
void Hold(TStringDetailState &state, int type, const std::vector<std::pair<int, double>> &blockValues,
          TLimits limits = {}, int r3300ID = R3300, int stringNumber = String)
{
    TDataPointWithLimits readings;
    for (const auto &[block, value] : blockValues) {
        TDataPointWithLimit &reading = *readings.Add();
        reading.SetMeasurementType(type);
        reading.SetR3300ID(r3300ID);
        reading.SetStringNumber(stringNumber);
        reading.SetMonoblockNumber(block);
        reading.SetValue(value);
        reading.SetLowLimit(limits.LowLimit);
        reading.SetHighLimit(limits.HighLimit);
        reading.SetLowWarning(limits.LowWarning);
        reading.SetHighWarning(limits.HighWarning);
        reading.EndUpdate();
    }
    state.PointBroker.UpdateData(readings);
}

// Block voltages of blocks 1-8, block 5 the highest.
void HoldVoltages(TStringDetailState &state, TLimits limits = {})
{
    Hold(state, 1, {{1, 13.4}, {2, 13.5}, {3, 13.3}, {4, 13.6}, {5, 13.9}, {6, 13.4}, {7, 13.5}, {8, 13.2}}, limits);
}

// The state, an offscreen borderless scroll box of the given viewport
// height, and the charts in it; destroyed in reverse.
struct TChartsWindow {
    // The members, Charts included, exist before this body runs, so the charts are constructed on
    // a box that is not yet sized or shown. Without a frame the viewport is exactly as high as the
    // box, which the height cases count on.
    explicit TChartsWindow(TStringDetailVariant variant, int viewportHeight = 900) : State(std::move(variant))
    {
        State.R3300ID = R3300;
        State.StringNumber = String;
        ScrollBox.setFrameShape(QFrame::NoFrame);
        ScrollBox.resize(700, viewportHeight);
        ScrollBox.show();
        // Lets the pending show and resize events through, so that the viewport has its final
        // height before a case calls SetupCharts.
        QCoreApplication::processEvents();
    }

    // The readings must show on screen, so that pixels of bars mean something.
    void Update()
    {
        QCoreApplication::processEvents(); // the charts' layout
        Charts.UpdateCharts();
        // Repaints at once instead of queueing the paint, so the axes have their final ranges and
        // rectangles when BarPixel converts coordinates right afterwards.
        for (QCustomPlot *chart : Charts.Charts())
            chart->replot(QCustomPlot::rpImmediateRefresh);
    }

    // The middle of the bar of the block on the chart.
    QPointF BarPixel(int type, int block) const
    {
        // The chart must exist, the reading must be in the cache and Update must have run, since
        // the pixels come from the axes as last laid out.
        QCustomPlot &chart = *Charts.FindChart(type);
        TDataPointWithLimit *reading = State.PointBroker.GetDataPoint(R3300, String, block, type);
        // The cache holds the reading in its stored unit while the axis shows the display unit, so
        // the value is converted before it is turned into a pixel.
        const double top = chart.yAxis->coordToPixel(ConvertValue(type, reading->GetValue()));
        // Halfway between the bar's top and the bottom of the plot: with the top at pixel 100 and
        // the bottom at 300 the press lands at 200, well inside the bar whatever rounding toPoint
        // does.
        return {chart.xAxis->coordToPixel(block), (top + chart.axisRect()->bottom()) / 2};
    }

    // Declared before Charts, which is built from references to the state and the scroll box and
    // so needs both to exist first.
    TStringDetailState State;
    QScrollArea ScrollBox;
    TStringDetailCharts Charts{State, ScrollBox};
};

// Reads the measurement type from each chart's "tag" property and keeps the order of Charts(), so
// a comparison checks order as well as content.
std::vector<int> ChartTypes(const TStringDetailCharts &charts)
{
    std::vector<int> types;
    for (QCustomPlot *chart : charts.Charts())
        types.push_back(chart->property("tag").toInt());
    return types;
}

std::vector<std::string> Captions(const QMenu &menu)
{
    std::vector<std::string> captions;
    for (const QAction *action : menu.actions())
        captions.push_back(action->text().toStdString());
    return captions;
}

QAction *Item(const QMenu &menu, const std::string &caption)
{
    for (QAction *action : menu.actions())
        if (action->text().toStdString() == caption)
            return action;
    // ADD_FAILURE instead of FAIL, because FAIL returns without a value and cannot be used in a
    // function that returns one.
    ADD_FAILURE() << "no menu item " << caption;
    return nullptr;
}

// The points of a limit line that are drawn (not gaps).
int DrawnPoints(const QCPGraph *line)
{
    // A missing line counts as a failure and not as zero points, so an expected 0 also proves that
    // the line still exists.
    if (!line) {
        ADD_FAILURE() << "no limit line";
        return 0;
    }
    int drawn = 0;
    // QCustomPlot breaks a graph's line at a NaN value, so those points are gaps and are left out
    // of the count.
    for (auto point = line->data()->constBegin(); point != line->data()->constEnd(); ++point)
        if (!std::isnan(point->value))
            ++drawn;
    return drawn;
}

// What the local bus carries while it lives.
class TBusListener {
public:
    TBusListener()
    {
        FListener.SetAllMessages(true);
        // The callback runs while the sender is still sending: the cases compare Messages right
        // after a press or a trigger, without running the event loop. It captures this, so a
        // listener must stay where it was created.
        FListener.SetOnMessage([this](TCVLocalMessage &, const std::string &name, const std::string &data) {
            // rfind with position 0 can match only at the start of the name, which makes this a
            // prefix test; other traffic on the bus is dropped.
            if (name.rfind("CLEVENT_HYPERLINK_", 0) == 0)
                Messages.emplace_back(name, data);
        });
    }
    // Declared before FListener, so it is built first and destroyed last, and the callback never
    // writes into a vector that is gone.
    std::vector<std::pair<std::string, std::string>> Messages;

private:
    TCVLocalMessage FListener{"charts test"};
};

using TMessages = std::vector<std::pair<std::string, std::string>>;

// ---- Building the charts ----

struct TLookCase {
    // One variant with the look expected of it. Types and Margins run in parallel, one entry per
    // chart from top to bottom.
    const char *Name;
    TStringDetailVariant Variant;
    bool Lithium;
    std::vector<int> Types;
    std::vector<QMargins> Margins;
    // True expects the type's name from GetName below the chart, false the description the server
    // sent.
    bool LongBottomTitle;
    QColor LimitColor;
    QColor WarningColor;
    int Grouping;
};

TEST(StringDetailCharts, OneChartPerGraphTypeInTheVariantsOrderAndLook)
{
    // QMargins takes left, top, right, bottom. In the detailed window the first chart has 10
    // pixels above it and the last 10 below, while the day view treats its charts alike. The
    // lithium grouping is 8 in both variants; otherwise the detailed window expects 0 and the day
    // view the helper's own default.
    const std::vector<TLookCase> cases = {
        {"detailed window", DetailedWindowVariant(), false, {1, 7, 5, 13},
         {{2, 10, 2, 2}, {2, 3, 2, 2}, {2, 3, 2, 2}, {2, 3, 2, 10}}, true, QColor(233, 75, 59), QColor(255, 182, 28),
         0},
        {"detailed window, lithium", DetailedWindowVariant(), true, {1, 7, 5, 13},
         {{2, 10, 2, 2}, {2, 3, 2, 2}, {2, 3, 2, 2}, {2, 3, 2, 10}}, true, QColor(233, 75, 59), QColor(255, 182, 28),
         8},
        {"day view", DailyDataVariant(), false, {5, 7, 1},
         {{2, 3, 2, 2}, {2, 3, 2, 2}, {2, 3, 2, 2}}, false, QColor(214, 45, 64), QColor(255, 191, 59),
         reports::TBarChartHelper().Settings().GetBarGrouping()},
        {"day view, lithium", DailyDataVariant(), true, {5, 7, 1},
         {{2, 3, 2, 2}, {2, 3, 2, 2}, {2, 3, 2, 2}}, false, QColor(214, 45, 64), QColor(255, 191, 59), 8},
    };
    for (const TLookCase &test : cases) {
        SCOPED_TRACE(test.Name);
        TChartsWindow window(test.Variant);
        // Set before SetupCharts, because the grouping is checked straight after setup with no
        // Update between.
        window.State.MonitorIsLithium = test.Lithium;
        AddLeadAcidTypes(window.State.MeasurementTypes);
        window.Charts.SetupCharts();

        // Fatal on a mismatch, since the loop below uses the chart's index to read Types and
        // Margins.
        ASSERT_EQ(ChartTypes(window.Charts), test.Types);
        const std::vector<QCustomPlot *> charts = window.Charts.Charts();
        for (std::size_t i = 0; i < charts.size(); ++i) {
            const int type = test.Types[i];
            SCOPED_TRACE(type);
            const QCustomPlot &chart = *charts[i];
            EXPECT_EQ(chart.parentWidget(), &window.Charts.ChartArea());
            EXPECT_EQ(chart.plotLayout()->margins(), test.Margins[i]);
            EXPECT_EQ(chart.yAxis->label().toStdString(), GetMeasurementTypeAndSymbol(type));
            EXPECT_EQ(chart.xAxis->label().toStdString(),
                      test.LongBottomTitle ? GetName(type) : "Description " + std::to_string(type));
            // An empty set: the operator can neither drag, zoom nor select in the plot.
            EXPECT_EQ(chart.interactions(), QCP::Interactions());
            EXPECT_EQ(window.Charts.FindChart(type), &chart);

            reports::TBarChartHelper *helper = window.Charts.FindChartHelper(type);
            ASSERT_NE(helper, nullptr);
            const reports::TBarChartHelperSettings &settings = helper->Settings();
            EXPECT_EQ(settings.GetLimitLineColor(), test.LimitColor);
            EXPECT_EQ(settings.GetWarningLineColor(), test.WarningColor);
            EXPECT_EQ(settings.GetBarGrouping(), test.Grouping);
            EXPECT_EQ(settings.GetTitle(), "Description " + std::to_string(type));
            EXPECT_EQ(settings.GetBarLegendTitle(), "Description " + std::to_string(type));
            EXPECT_EQ(settings.GetXValueField(), "MonoblockNumber");
            EXPECT_EQ(settings.GetYValueField(), "Value");
            EXPECT_EQ(settings.GetLowWarningField(), "LowWarning");
            EXPECT_EQ(settings.GetHighLimitField(), "HighLimit");
            EXPECT_TRUE(settings.GetHoveringEnabled());
            EXPECT_FALSE(settings.GetLegendVisible());
            EXPECT_DOUBLE_EQ(settings.GetLeftAxisIncrement(), 0.1);
        }
        // Both types are in the supported list, so a null here means that the variant has no chart
        // for them.
        for (const int type : {3, 12})
            EXPECT_EQ(window.Charts.FindChart(type), nullptr) << type;
    }
}

// A type the string lacks gets no chart, whatever its display group.
TEST(StringDetailCharts, OnlyTheStringsSupportedTypesGetCharts)
{
    TChartsWindow window(DetailedWindowVariant());
    // Only 7 is both supported and charted by the variant; 3 and 4 are supported but yield no
    // chart.
    for (const int type : {3, 7, 4})
        AddSupportedType(window.State.MeasurementTypes, type);
    window.Charts.SetupCharts();
    EXPECT_EQ(ChartTypes(window.Charts), std::vector<int>({7}));
    // Type 1 belongs to the detailed window but is not among the supported types, so asking for
    // its chart directly must be refused just as it is during setup.
    window.Charts.AddChart(1);
    EXPECT_EQ(window.Charts.FindChart(1), nullptr);
}

// Setting up again replaces every chart, helper and menu; clearing leaves
// the area empty.
TEST(StringDetailCharts, SetupReplacesAndClearFreesChartsHelpersAndMenus)
{
    TChartsWindow window(DetailedWindowVariant());
    AddLeadAcidTypes(window.State.MeasurementTypes);
    window.Charts.SetupCharts();
    // A QPointer turns null when its object is destroyed. The checks follow the second setup
    // without running the event loop, so the old chart and menu must be deleted at once and not
    // through deleteLater.
    const QPointer<QCustomPlot> firstChart = window.Charts.FindChart(1);
    const QPointer<QMenu> firstMenu = window.Charts.FindMenu(1);
    ASSERT_TRUE(firstChart && firstMenu);

    window.Charts.SetupCharts();
    EXPECT_TRUE(firstChart.isNull());
    EXPECT_TRUE(firstMenu.isNull());
    // Four and not eight: the charts of the first setup have left the area.
    EXPECT_EQ(window.Charts.ChartArea().findChildren<QCustomPlot *>().size(), 4);
    // The wider top margin belongs to the first chart, so it shows that the second setup starts
    // counting afresh.
    EXPECT_EQ(window.Charts.FindChart(1)->plotLayout()->margins(), QMargins(2, 10, 2, 2));

    window.Charts.ClearCharts();
    EXPECT_TRUE(window.Charts.ChartArea().findChildren<QCustomPlot *>().isEmpty());
    for (const int type : {1, 7, 5, 13}) {
        EXPECT_EQ(window.Charts.FindChart(type), nullptr);
        EXPECT_EQ(window.Charts.FindChartHelper(type), nullptr);
        EXPECT_EQ(window.Charts.FindMenu(type), nullptr);
    }
    window.Charts.ResizeCharts(); // nothing to divide
}

// ---- Chart heights ----

struct THeightCase {
    int ViewportHeight;
    std::vector<int> Types;
    int Expected;
};

TEST(StringDetailCharts, EachChartGetsTheAreaHeightByTheirCountButAtLeast180)
{
    // The height is viewport / charts, raised to 180 if smaller: 1000 / 4 = 250, 722 / 3 = 240
    // with the remainder dropped, 600 / 4 = 150 becomes 180, and a single chart in 150 pixels also
    // gets 180 and overflows the viewport.
    const std::vector<THeightCase> cases = {
        {1000, {1, 7, 5, 13}, 250},
        {722, {1, 7, 5}, 240}, // integer division
        {600, {1, 7, 5, 13}, 180},
        {150, {1}, 180},
        {500, {1}, 500},
    };
    for (const THeightCase &test : cases) {
        SCOPED_TRACE(test.ViewportHeight);
        TChartsWindow window(DetailedWindowVariant(), test.ViewportHeight);
        // Checks the premise first: with any other viewport height the expected numbers would be
        // meaningless.
        ASSERT_EQ(window.ScrollBox.viewport()->height(), test.ViewportHeight);
        for (const int type : test.Types)
            AddSupportedType(window.State.MeasurementTypes, type);
        window.Charts.SetupCharts();
        ASSERT_EQ(window.Charts.Charts().size(), test.Types.size());
        // Read without an Update, so SetupCharts itself must have given the charts their heights.
        for (QCustomPlot *chart : window.Charts.Charts())
            EXPECT_EQ(chart->height(), test.Expected);
    }
}

TEST(StringDetailCharts, ResizingTheScrollBoxDividesTheHeightsAgain)
{
    TChartsWindow window(DetailedWindowVariant(), 1000);
    for (const int type : {1, 7})
        AddSupportedType(window.State.MeasurementTypes, type);
    window.Charts.SetupCharts();
    EXPECT_EQ(window.Charts.FindChart(7)->height(), 500);

    // The case does not call ResizeCharts: the resize event alone must make the charts divide the
    // new height, 800 / 2 = 400.
    window.ScrollBox.resize(700, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.Charts.FindChart(1)->height(), 400);
    EXPECT_EQ(window.Charts.FindChart(7)->height(), 400);
}

// The day view's area is 500 pixels per supported type, string types
// included, shared among its charts.
TEST(StringDetailCharts, TheDayViewsAreaIs500PixelsPerSupportedType)
{
    TChartsWindow window(DailyDataVariant(), 400);
    AddLeadAcidTypes(window.State.MeasurementTypes); // 6 types, 3 charts
    window.Charts.SetupCharts();
    // 6 types * 500 = 3000, divided among 3 charts gives 1000 each; the viewport's 400 pixels play
    // no part.
    EXPECT_EQ(window.Charts.ChartArea().height(), 3000);
    for (QCustomPlot *chart : window.Charts.Charts())
        EXPECT_EQ(chart->height(), 1000);
}

// ---- Menus ----

struct TMenuCase {
    const char *Name;
    TStringDetailVariant Variant;
    TTypeFlags Flags;
    std::vector<std::string> Items;
    // Whether a press is taken up at all. It needs a type that is both graphable and downloaded as
    // trends; the event flag alone is not enough.
    bool PressHandled;
};

TEST(StringDetailCharts, EachChartsMenuFollowsItsTypesDownloadFlags)
{
    // The event flag brings the two "Last Discharge" and "Last Charge" items, the trend flag the
    // others, with "Previous Day" left out in the day view. A type that is not graphable gets an
    // empty menu whatever its other flags.
    const std::vector<TMenuCase> cases = {
        {"all flags", DetailedWindowVariant(), {true, true, true},
         {"Last Discharge", "Last Charge", "Previous Day", "Last 90 Days"}, true},
        {"all flags, day view", DailyDataVariant(), {true, true, true},
         {"Last Discharge", "Last Charge", "Last 90 Days"}, true},
        {"events only", DetailedWindowVariant(), {true, false, true}, {"Last Discharge", "Last Charge"}, false},
        {"trends only", DetailedWindowVariant(), {false, true, true}, {"Previous Day", "Last 90 Days"}, true},
        {"trends only, day view", DailyDataVariant(), {false, true, true}, {"Last 90 Days"}, true},
        {"not graphable", DetailedWindowVariant(), {true, true, false}, {}, false},
        {"nothing downloaded", DetailedWindowVariant(), {false, false, true}, {}, false},
    };
    for (const TMenuCase &test : cases) {
        SCOPED_TRACE(test.Name);
        TChartsWindow window(test.Variant);
        AddSupportedType(window.State.MeasurementTypes, 1, test.Flags);
        window.Charts.SetupCharts();
        HoldVoltages(window.State);
        window.Update();

        const QMenu *menu = window.Charts.FindMenu(1);
        // The menu exists even if it has no items.
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(Captions(*menu), test.Items);
        // Each item carries its chart's measurement type as data.
        for (const QAction *action : menu->actions())
            EXPECT_EQ(action->data().toInt(), 1) << action->text().toStdString();

        // Only a chart of a trend type records the block pressed.
        TBusListener bus;
        // 0 is neither a block nor the -1 recorded for a press beside the bars, so a 0 afterwards
        // means that the press was ignored, not that it missed.
        window.State.MonoblockNumber = 0;
        QTest::mousePress(window.Charts.FindChart(1), Qt::RightButton, Qt::NoModifier,
                          window.BarPixel(1, 5).toPoint());
        EXPECT_EQ(window.State.MonoblockNumber, test.PressHandled ? 5 : 0);
        EXPECT_TRUE(bus.Messages.empty());
    }
}

// ---- Drawing ----

TEST(StringDetailCharts, BarsShowTheStringsReadingsByBlockAndOnlyTheSetLimitsAsLines)
{
    TChartsWindow window(DetailedWindowVariant());
    AddLeadAcidTypes(window.State.MeasurementTypes);
    window.Charts.SetupCharts();
    // Out of order, and beside them other strings and controllers.
    Hold(window.State, 1, {{3, 13.3}, {1, 13.4}, {2, 13.9}}, {13.0, NoValue, 13.2, NoValue});
    // These two hold a block 4 and high limits that the shown string lacks. If either slipped in,
    // there would be a fourth bar, or high lines where none are expected.
    Hold(window.State, 1, {{4, 12.0}}, {13.0, 14.0, 13.2, 13.8}, R3300, String + 1);
    Hold(window.State, 1, {{4, 12.0}}, {13.0, 14.0, 13.2, 13.8}, R3300 + 1, String);
    Hold(window.State, 7, {{1, 25.0}, {2, 36.0}}, {NoValue, 40.0, NoValue, 35.0});
    window.Update();

    // Held across the later Updates, so drawing again must reuse the helper and not replace it.
    reports::TBarChartHelper &voltage = *window.Charts.FindChartHelper(1);
    ASSERT_NE(voltage.BarSeries(), nullptr);
    std::vector<std::pair<double, double>> bars;
    for (const reports::TChartBars::TBar &bar : voltage.BarSeries()->Bars())
        bars.emplace_back(bar.Key, bar.Value);
    EXPECT_EQ(bars, (std::vector<std::pair<double, double>>{{1, 13.4}, {2, 13.9}, {3, 13.3}}));
    // Two points per bar: 3 bars make 6 here, and the 2 temperature bars make 4 below.
    EXPECT_EQ(DrawnPoints(voltage.LowLimitSeries()), 6);
    EXPECT_EQ(DrawnPoints(voltage.LowWarningSeries()), 6);
    // A limit that no reading sets has no series at all, not an empty one.
    EXPECT_EQ(voltage.HighLimitSeries(), nullptr);
    EXPECT_EQ(voltage.HighWarningSeries(), nullptr);

    const reports::TBarChartHelper &temperature = *window.Charts.FindChartHelper(7);
    EXPECT_EQ(DrawnPoints(temperature.HighLimitSeries()), 4);
    EXPECT_EQ(DrawnPoints(temperature.HighWarningSeries()), 4);
    EXPECT_EQ(temperature.LowLimitSeries(), nullptr);
    EXPECT_EQ(temperature.LowWarningSeries(), nullptr);

    // The plot fills its chart: no hidden title or legend keeps room, and
    // the ohmic values' axis (hundreds of units) is labelled sparsely;
    // drawing again adds nothing to the layout.
    Hold(window.State, 5, {{1, 3200}, {2, 3900}});
    window.Update();
    for (const int type : {1, 7, 5}) {
        SCOPED_TRACE(type);
        const QCustomPlot &chart = *window.Charts.FindChart(type);
        // Only the axis rectangle is left in the layout, also after this second drawing.
        EXPECT_EQ(chart.plotLayout()->elementCount(), 1);
        EXPECT_EQ(chart.axisRect()->outerRect().top(), chart.plotLayout()->margins().top());
        // Setup gives every chart a left axis increment of 0.1. Taken literally, the span from
        // 3200 to 3900 would need some 7000 labels, so the step has to grow with the range.
        EXPECT_LT(chart.yAxis->tickVectorLabels().size(), 20);
    }

    // A type without readings draws no bars.
    EXPECT_EQ(window.Charts.FindChartHelper(13)->BarSeries(), nullptr);

    EXPECT_TRUE(window.Charts.AnyChartHasSeries());

    // "Show Limits" cleared: bars without lines.
    window.State.ShowLimits = false;
    // Unlike limits that were never set, lines drawn before stay as series without visible points;
    // DrawnPoints would report a failure if they were null.
    window.Update();
    EXPECT_EQ(voltage.BarSeries()->Bars().size(), 3u);
    EXPECT_EQ(DrawnPoints(voltage.LowLimitSeries()), 0);
    EXPECT_EQ(DrawnPoints(temperature.HighLimitSeries()), 0);
}

// ---- Presses and the messages of the menus ----

// Noon of 31 December 2026, day 46387.
const TDateTime Noon = EncodeDateTime(2026, 12, 31, 12, 0, 0, 0);

TEST(StringDetailCharts, APressOnABarRecordsItsBlockAndTheMenuSendsTheHyperlinks)
{
    // Fixes the current time, from which the commands work out their dates.
    TFakeClock clock(Noon);
    TCommaLocale comma; // day numbers keep their "." all the same
    TChartsWindow window(DetailedWindowVariant());
    AddLeadAcidTypes(window.State.MeasurementTypes);
    window.Charts.SetupCharts();
    HoldVoltages(window.State);
    window.Update();
    QCustomPlot &chart = *window.Charts.FindChart(1);
    const QMenu &menu = *window.Charts.FindMenu(1);
    TBusListener bus;

    // A right press records block 5 and sends nothing.
    QTest::mousePress(&chart, Qt::RightButton, Qt::NoModifier, window.BarPixel(1, 5).toPoint());
    EXPECT_EQ(window.State.MonoblockNumber, 5);
    EXPECT_TRUE(bus.Messages.empty());

    // The items are triggered without opening the menu, and in an order of their own; the messages
    // must arrive in that order.
    for (const char *item : {"Last Discharge", "Last Charge", "Last 90 Days", "Previous Day"})
        Item(menu, item)->trigger();
    const std::string block5 = "monitor=7,string=2,monoblock=5,level=3,measurement=1";
    // The trend covers the 90 days up to now: 46387.5 - 90 = 46297.5. The previous day is 46387.5
    // - 1 = 46386.5, and its message names neither block nor measurement.
    EXPECT_EQ(bus.Messages,
              (TMessages{{"CLEVENT_HYPERLINK_DISCHARGE_SCREEN", block5 + ",discharge=true"},
                         {"CLEVENT_HYPERLINK_DISCHARGE_SCREEN", block5 + ",discharge=false"},
                         {"CLEVENT_HYPERLINK_LTERM_SCREEN", block5 + ",start=46297.5,end=46387.5"},
                         {"CLEVENT_HYPERLINK_DAILY_DATA_SCREEN", "monitor=7,string=2,date=46386.5"}}));

    // A left press on block 8 opens its trend at once.
    bus.Messages.clear();
    QTest::mousePress(&chart, Qt::LeftButton, Qt::NoModifier, window.BarPixel(1, 8).toPoint());
    // The message below already carries block 8, so the press must record the block before it
    // sends.
    EXPECT_EQ(window.State.MonoblockNumber, 8);
    EXPECT_EQ(bus.Messages, (TMessages{{"CLEVENT_HYPERLINK_LTERM_SCREEN",
                                        "monitor=7,string=2,monoblock=8,level=3,measurement=1,"
                                        "start=46297.5,end=46387.5"}}));
}

// Whether each item is enabled when the menu pops up.
std::vector<bool> EnabledItems(QMenu &menu)
{
    // popup returns at once, where exec would wait for the operator, so the items can be read
    // while the menu is open.
    menu.popup(QPoint(0, 0));
    std::vector<bool> enabled;
    for (const QAction *action : menu.actions())
        enabled.push_back(action->isEnabled());
    menu.close();
    return enabled;
}

TEST(StringDetailCharts, APressBesideTheBarsDisablesTheCommandsUntilThePressOnABar)
{
    TFakeClock clock(Noon);
    TChartsWindow window(DetailedWindowVariant());
    AddLeadAcidTypes(window.State.MeasurementTypes);
    window.Charts.SetupCharts();
    HoldVoltages(window.State);
    window.Update();
    QCustomPlot &chart = *window.Charts.FindChart(1);
    QMenu &menu = *window.Charts.FindMenu(1);
    TBusListener bus;

    // Between the bars of blocks 5 and 6, and above block 8's.
    const QPoint between = QPointF(chart.xAxis->coordToPixel(5.5), window.BarPixel(1, 5).y()).toPoint();
    // Block 8 has the lowest voltage, 13.2, so two pixels below the top of the plot is still above
    // its bar.
    const QPoint above = QPointF(chart.xAxis->coordToPixel(8), chart.axisRect()->top() + 2).toPoint();
    for (const QPoint beside : {between, above}) {
        ASSERT_EQ(window.Charts.FindChartHelper(1)->BarSeries()->BarAt(beside), -1);
        // Starts from a real block, so that the first press has to replace it with -1; a press
        // that was ignored would leave 5.
        window.State.MonoblockNumber = 5;
        for (const Qt::MouseButton button : {Qt::RightButton, Qt::LeftButton}) {
            QTest::mousePress(&chart, button, Qt::NoModifier, beside);
            EXPECT_EQ(window.State.MonoblockNumber, -1);
        }
        // The commands themselves refuse, whatever the menu shows.
        window.Charts.OnMenuDischargeClick(1);
        window.Charts.OnMenuChargeClick(1);
        window.Charts.OnMenuPreviousDayClick(1);
        window.Charts.OnMenuLast3MonthsClick(1);
        EXPECT_TRUE(bus.Messages.empty());
        EXPECT_EQ(EnabledItems(menu), std::vector<bool>(4, false));
    }

    QTest::mousePress(&chart, Qt::RightButton, Qt::NoModifier, window.BarPixel(1, 2).toPoint());
    EXPECT_EQ(EnabledItems(menu), std::vector<bool>(4, true));
    // The message must name block 2, just pressed, and nothing left over from the earlier presses.
    Item(menu, "Last Discharge")->trigger();
    EXPECT_EQ(bus.Messages, (TMessages{{"CLEVENT_HYPERLINK_DISCHARGE_SCREEN",
                                        "monitor=7,string=2,monoblock=2,level=3,measurement=1,discharge=true"}}));
}

// A day without readings: charts without series, on which a press records
// no block; bars drawn before go when their readings do.
TEST(StringDetailCharts, WithoutReadingsNoChartHoldsASeriesAndAPressRecordsNoBlock)
{
    TChartsWindow window(DailyDataVariant());
    AddLeadAcidTypes(window.State.MeasurementTypes);
    window.Charts.SetupCharts();
    EXPECT_FALSE(window.Charts.AnyChartHasSeries());
    window.Update();
    EXPECT_FALSE(window.Charts.AnyChartHasSeries());
    QCustomPlot &chart = *window.Charts.FindChart(7);
    // There is no bar to hit, so the centre of the chart serves as well as any other point.
    QTest::mousePress(&chart, Qt::RightButton, Qt::NoModifier, chart.rect().center());
    EXPECT_EQ(window.State.MonoblockNumber, -1);

    HoldVoltages(window.State);
    window.Update();
    EXPECT_TRUE(window.Charts.AnyChartHasSeries());
    // Emptying the cache does not touch the charts; the Update after it has to take away the bars
    // drawn before.
    window.State.PointBroker.Clear();
    window.Update();
    EXPECT_FALSE(window.Charts.AnyChartHasSeries());
}

// Commands of a type whose chart is gone do nothing, but "Previous Day",
// which names no type.
TEST(StringDetailCharts, CommandsNeedTheirChartButPreviousDay)
{
    TFakeClock clock(Noon);
    TChartsWindow window(DetailedWindowVariant());
    AddSupportedType(window.State.MeasurementTypes, 1);
    window.Charts.SetupCharts();
    // A real block, so the refusals below come from the missing chart of type 7. "Previous Day"
    // needs the block too, as the presses beside the bars show, but not the chart.
    window.State.MonoblockNumber = 4;
    TBusListener bus;
    window.Charts.OnMenuDischargeClick(7);
    window.Charts.OnMenuChargeClick(7);
    window.Charts.OnMenuLast3MonthsClick(7);
    EXPECT_TRUE(bus.Messages.empty());
    window.Charts.OnMenuPreviousDayClick(7);
    EXPECT_EQ(bus.Messages, (TMessages{{"CLEVENT_HYPERLINK_DAILY_DATA_SCREEN", "monitor=7,string=2,date=46386.5"}}));
}

TEST(StringDetailHyperlinks, DayNumbersReadBackExactlyWithAPointInAnyLocale)
{
    // The message data separates its fields with commas, so a decimal comma would cut a day number
    // in two.
    TCommaLocale comma;
    // Seconds and milliseconds give the day number a long fraction, which shows whether enough
    // digits are written.
    const TDateTime time = EncodeDateTime(2026, 12, 31, 10, 15, 30, 250);
    const std::string data = DailyDataHyperlinkData(3, 1, time);
    // Skips the 5 characters of "date=" and takes the rest, which works because the date is the
    // last field.
    const std::string date = data.substr(data.find("date=") + 5);
    EXPECT_EQ(data.substr(0, data.find("date=")), "monitor=3,string=1,");
    EXPECT_NE(date.find('.'), std::string::npos);
    EXPECT_EQ(date.find(','), std::string::npos);
    // Compares exactly and not approximately: the text must give back the very same double.
    EXPECT_EQ(KroStrToFloat(date), time.Value);
    // A whole day number is written without a fraction, as 46000, and a quarter of a day as .25.
    EXPECT_EQ(TrendHyperlinkData(3, 1, 6, 7, TDateTime(46000), TDateTime(46090.25)),
              "monitor=3,string=1,monoblock=6,level=3,measurement=7,start=46000,end=46090.25");
    EXPECT_EQ(LastEventHyperlinkData(3, 1, 6, 7, false),
              "monitor=3,string=1,monoblock=6,level=3,measurement=7,discharge=false");
}

// ---- Fahrenheit (the switch is process-wide: this case runs alone) ----

TEST(StringDetailCharts, WithUnitFTemperatureBarsAndLimitsShowFahrenheit)
{
    // The inner block ends the window's life before the unit is switched back, so no chart ever
    // sees the unit change under it.
    ChangeDisplayType(mdTemperatureC, mdTemperatureF);
    {
        TChartsWindow window(DetailedWindowVariant());
        AddLeadAcidTypes(window.State.MeasurementTypes);
        window.Charts.SetupCharts();
        // F = C * 1.8 + 32 gives 77 for 25, 104 for 40 and 95 for the warning at 35. The marker
        // for a missing value must be recognised before converting, or it would turn into an
        // ordinary number, -1799968.
        Hold(window.State, 7, {{1, 25.0}, {2, 40.0}, {3, NoValue}}, {NoValue, 40.0, NoValue, 35.0});
        HoldVoltages(window.State, {13.0, 14.0, 13.2, 13.8});
        window.Update();

        EXPECT_EQ(window.Charts.FindChart(7)->yAxis->label().toStdString(), "Temperature(°F)");
        const reports::TBarChartHelper &temperature = *window.Charts.FindChartHelper(7);
        const std::vector<reports::TChartBars::TBar> &bars = temperature.BarSeries()->Bars();
        ASSERT_EQ(bars.size(), 3u);
        EXPECT_DOUBLE_EQ(bars[0].Value, 77.0);
        EXPECT_DOUBLE_EQ(bars[1].Value, 104.0);
        EXPECT_TRUE(std::isnan(bars[2].Value)); // a missing reading stays missing
        EXPECT_DOUBLE_EQ(temperature.HighLimitSeries()->data()->at(0)->value, 104.0);
        EXPECT_DOUBLE_EQ(temperature.HighWarningSeries()->data()->at(0)->value, 95.0);

        // Voltages are not temperatures.
        const reports::TBarChartHelper &voltage = *window.Charts.FindChartHelper(1);
        EXPECT_DOUBLE_EQ(voltage.BarSeries()->Bars()[0].Value, 13.4);
        EXPECT_DOUBLE_EQ(voltage.HighLimitSeries()->data()->at(0)->value, 14.0);
    }
    ChangeDisplayType(mdTemperatureF, mdTemperatureC);
}

// ---- Screenshot ----

TEST(StringDetailCharts, TheChartsAsTheOperatorSeesThem)
{
    // Four types are supported, but the day view has no chart for 13. The detailed charts get 760
    // / 4 = 190 pixels each, while the day view's area is 4 * 500 = 2000 pixels high, so its
    // picture shows only the part in the viewport.
    for (const auto &[name, variant] :
         {std::pair{"detailed", DetailedWindowVariant()}, std::pair{"day", DailyDataVariant()}}) {
        TChartsWindow window(variant, 760);
        AddSupportedType(window.State.MeasurementTypes, 1);
        AddSupportedType(window.State.MeasurementTypes, 7);
        AddSupportedType(window.State.MeasurementTypes, 5);
        AddSupportedType(window.State.MeasurementTypes, 13);
        window.Charts.SetupCharts();
        std::vector<std::pair<int, double>> voltages, temperatures, ohmic;
        for (int block = 1; block <= 24; ++block) {
            // Most blocks lie between 13.4 and 13.5. Block 5 at 13.7 passes the high warning of
            // 13.6 and block 9 at 12.8 falls below the low limit of 13.0, so the picture shows
            // bars on both sides of the lines.
            voltages.emplace_back(block, block == 5 ? 13.7 : block == 9 ? 12.8 : 13.4 + (block % 3) * 0.05);
            // Block 12 at 36.5 lies above the warning of 35 but below the limit of 40; the others
            // stay between 24 and 25.5.
            temperatures.emplace_back(block, block == 12 ? 36.5 : 24.0 + (block % 4) * 0.5);
            ohmic.emplace_back(block, 3200 + (block % 5) * 150);
        }
        Hold(window.State, 1, voltages, {13.0, 14.0, 13.2, 13.6});
        Hold(window.State, 7, temperatures, {NoValue, 40.0, NoValue, 35.0});
        Hold(window.State, 5, ohmic, {NoValue, 5000, NoValue, NoValue});
        window.Update();
        const QImage shot = window.ScrollBox.grab().toImage();
        // The case checks only that a picture was taken; how the charts look is left to whoever
        // opens the saved file.
        EXPECT_FALSE(shot.isNull());
        SaveShot(shot, std::string("string-detail-charts-") + name);
    }
}

} // namespace
