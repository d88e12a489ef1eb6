/*
 * Checks the panels of a string detail window on live Qt widgets: geometry, captions, formatted
 * figures and colours as painted. The fuller cases seed the supported types, call a Setup method
 * that builds panels for them, put readings in the state's PointBroker, and call an Update method
 * that carries the readings into the labels. That order matters, because Setup works from the
 * types and Update fills the panels already built. Cases that compare the two variants,
 * DetailedWindowVariant and DailyDataVariant, take both through the same steps. No test runs the
 * event loop itself, so expectations have to hold as soon as a call returns.
 */
#include "client/reporting/uStatusDetailedStatsPanel.h"
#include "client/reporting/uStatusDetailedStringStatsPanel.h"
#include "client/reporting/uStringDetailPanels.h"
#include "client/reporting/uStringDetailState.h"
#include "model/inputs/uMeasurementTypes.h"
#include "qtplatform/tests/QtTestApplication.h"

#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace model;

namespace {

constexpr int Site = 12;
// Readings seeded with String + 1 belong to a neighbouring string on the same Site, and their
// values must not reach the panels.
constexpr int String = 2;
// Stands for a figure or limit that has no value. A value box given it shows "Err".
constexpr double None = NoMeasurementValue;

// Compared exactly with single painted pixels, so a change of shade in the panels has to be made
// here too.
const QColor Warning(255, 182, 28);
const QColor Alarm(233, 75, 59);

// One supported type. Channels is a comma-separated list: for a string-level type each entry gives
// a panel, so "1,2,3" on type 2 makes three. TrendDownload decides whether the day view gives the
// type a statistics panel.
struct TTypeSeed {
    int Type;
    std::string Channels;
    bool TrendDownload = true;
};

// One reading, with defaults for a normal reading of the tested string, so {3, 1, 54.3} is enough.
// For string-level types Monoblock carries the channel: {2, 1, 21.5} fills the panel of Ambient
// channel 1.
struct TReadingSeed {
    int Type;
    int Monoblock;
    double Value;
    bool InWarning = false;
    bool InAlarm = false;
    int LimitsState = 2;
    // The qualifier is needed: inside the struct a plain String means the member itself, which
    // would then be initialised from its own indeterminate value.
    int String = ::String;
};

// The type number doubles as the record's id, so a seed list names each type once. The order of
// the seeds is kept and decides the order of the panels.
void AddTypes(TSupportedMeasurementTypes &types, const std::vector<TTypeSeed> &seeds)
{
    for (const TTypeSeed &seed : seeds) {
        TSupportedMeasurementType &type = *types.Add();
        type.SetSupportedMeasurementTypeID(seed.Type);
        type.SetDeviceType(seed.Type);
        // The level sorts a type into one of the two panel groups: 2, 3, 4 and 11 become string
        // values, while 1, 5, 7 and 13 become statistics.
        type.SetDeviceLevel(GetDeviceLevel(seed.Type));
        type.SetDeviceString(String);
        type.SetDeviceChannels(seed.Channels);
        type.SetDescription(GetName(seed.Type));
        type.SetDoesTrendDownload(seed.TrendDownload);
        type.SetIsGraphable(true);
        type.EndUpdate();
    }
}

// Collects the readings in a local container and hands them to the broker in a single UpdateData
// call, before the container goes out of scope.
void AddReadings(TDataPointWithLimitBroker &broker, const std::vector<TReadingSeed> &seeds)
{
    TDataPointWithLimits readings;
    for (const TReadingSeed &seed : seeds) {
        TDataPointWithLimit &reading = *readings.Add();
        reading.SetR3300ID(Site);
        reading.SetStringNumber(seed.String);
        reading.SetMeasurementType(seed.Type);
        reading.SetMonoblockNumber(seed.Monoblock);
        reading.SetValue(seed.Value);
        // With no limits on the reading, the warning and alarm flags below come from the seed
        // alone and need not agree with Value.
        reading.SetLowLimit(None);
        reading.SetHighLimit(None);
        reading.SetLowWarning(None);
        reading.SetHighWarning(None);
        reading.SetInWarning(seed.InWarning);
        reading.SetInAlarm(seed.InAlarm);
        reading.SetLimitsStringState(seed.LimitsState);
        reading.EndUpdate();
    }
    broker.UpdateData(readings);
}

// A string window's state with its panels, shown in a parent of its own.
struct TPanelsUnderTest {
    // Panels is constructed before the body assigns the ids, so its constructor runs without them.
    // Later calls see them because Panels works on this same State, which the tests also keep
    // filling.
    explicit TPanelsUnderTest(TStringDetailVariant variant) : State(std::move(variant)), Panels(State, &Window)
    {
        State.R3300ID = Site;
        State.StringNumber = String;
    }

    // The member order matters. Window and State exist before Panels, which is given both, and
    // destruction runs in reverse, so Panels goes first while its parent widget is still alive.
    QWidget Window;
    TStringDetailState State;
    TStringDetailPanels Panels;
};

std::string Text(const QLabel *label)
{
    return label->text().toStdString();
}

// The colour a widget shows at its centre, as painted.
QColor PaintedAt(QWidget &widget, const QLabel &label)
{
    // grab() renders the widget with its children. The label must be a direct child of widget,
    // since geometry() is in the parent's coordinates, and positions match pixels only at a device
    // pixel ratio of 1. The sample sits in the label's middle column, one pixel below its top
    // edge, to keep clear of the text.
    const QImage image = widget.grab().toImage();
    return image.pixelColor(label.geometry().center().x(), label.geometry().top() + 1);
}

// Rows start at y 23 and repeat every 25 pixels, with a divider 20 pixels below the start of each
// row but the last: 23 gives 43, 48 gives 68. The lowest and highest rows are split into a block
// box and a value box that together end where the single boxes do, 41 + 48 = 9 + 80 = 89.
TEST(StatusDetailedStatsPanelTest, RowsDividersAndCaptionAreLaidOutForTheRowCaptions)
{
    TStatusDetailedStatsPanel panel;
    panel.SetMeasurementType(1);
    EXPECT_EQ(panel.DeviceType(), 1);
    EXPECT_EQ(panel.width(), 120);
    EXPECT_EQ(panel.GroupBox->title().toStdString(), "Voltage(V)");
    EXPECT_EQ(panel.GroupBox->geometry(), panel.rect());

    struct TPlace {
        const QWidget *Part;
        QRect Geometry;
    };
    for (const TPlace &place : {TPlace{panel.ValueBox, {9, 23, 80, 22}}, TPlace{panel.MedianBox, {9, 48, 80, 22}},
                                TPlace{panel.VariationBox, {9, 73, 80, 22}}, TPlace{panel.MinMBBox, {9, 98, 28, 22}},
                                TPlace{panel.MinValueBox, {41, 98, 48, 22}}, TPlace{panel.MaxMBBox, {9, 123, 28, 22}},
                                TPlace{panel.MaxValueBox, {41, 123, 48, 22}}, TPlace{panel.Devider1, {10, 43, 100, 1}},
                                TPlace{panel.Devider5, {10, 68, 100, 1}}, TPlace{panel.Devider2, {10, 93, 100, 1}},
                                TPlace{panel.Devider3, {10, 118, 100, 1}}}) {
        // The y position in the failure message tells which row is wrong, as the parts carry no
        // name here.
        EXPECT_EQ(place.Part->geometry(), place.Geometry) << place.Part->geometry().y();
        EXPECT_EQ(place.Part->parentWidget(), panel.GroupBox);
    }
    for (const QLabel *label : {panel.ValueBox, panel.MinMBBox, panel.MaxValueBox}) {
        EXPECT_TRUE(label->font().bold());
        EXPECT_TRUE(label->alignment() & Qt::AlignRight);
    }
    // isHidden() reports a widget that was hidden itself. isVisible() would be false for all the
    // children here, because the panel has not been shown yet.
    EXPECT_TRUE(panel.Devider4->isHidden());
    panel.show();
    const QImage image = panel.grab().toImage();
    // Column 60 lies inside the dividers, which span x 10 to 109. The rows 43 and 93 are those of
    // Devider1 and Devider2, so this proves that the lines are really painted and not covered.
    EXPECT_EQ(image.pixelColor(60, 43), QColor(230, 230, 230));
    EXPECT_EQ(image.pixelColor(60, 93), QColor(230, 230, 230));
}

TEST(StatusDetailedStatsPanelTest, UpdateStatsShowsEachFigureFormattedForTheType)
{
    // Beware of the order: the block numbers run lowest then highest, but the values run High then
    // Low, as in UpdateStats. The members ending in an underscore, with LowMB and HighMB, are the
    // expected texts from the top row to the bottom one.
    struct TCase {
        const char *Name;
        int Type;
        int Lowest, Highest;
        bool Convert;
        double High, Low, Spread, Median, Mean;
        const char *Mean_, *Median_, *Spread_, *LowMB, *Low_, *HighMB, *High_;
    };
    // Type 1 shows three decimals, so 2.31 - 2.12 reads "0.190", while type 5 shows whole numbers
    // with a thousands separator. The last two cases differ in Convert: a None spread reads
    // "0.000" with conversion and "Err" without it.
    const TCase cases[] = {
            {"block voltages", 1, 7, 3, true, 2.31, 2.12, 0.19, 2.2, 2.21, "2.210", "2.200", "0.190", "#7", "2.120",
             "#3", "2.310"},
            {"monoblock 0 is no block", 5, 0, 0, true, 4500, 4500, 0, 4500, 4500, "4,500", "4,500", "0", "-", "4,500",
             "-", "4,500"},
            // No valid reading: the invalid text, and the spread of two markers is 0.
            {"no valid reading", 1, 0, 0, true, None, None, None, None, None, "Err", "Err", "0.000", "-", "Err", "-",
             "Err"},
            {"unconverted, the spread as given", 1, 2, 4, false, None, None, None, None, None, "Err", "Err", "Err",
             "#2", "Err", "#4", "Err"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TStatusDetailedStatsPanel panel;
        panel.SetMeasurementType(c.Type);
        panel.UpdateStats(c.Lowest, c.Highest, c.Convert, c.High, c.Low, c.Spread, c.Median, c.Mean);
        EXPECT_EQ(Text(panel.ValueBox), c.Mean_);
        EXPECT_EQ(Text(panel.MedianBox), c.Median_);
        EXPECT_EQ(Text(panel.VariationBox), c.Spread_);
        EXPECT_EQ(Text(panel.MinMBBox), c.LowMB);
        EXPECT_EQ(Text(panel.MinValueBox), c.Low_);
        EXPECT_EQ(Text(panel.MaxMBBox), c.HighMB);
        EXPECT_EQ(Text(panel.MaxValueBox), c.High_);
    }
}

// Channels 0 and 1 both leave the caption plain, and a number is added from 2 on, as in "Ambient
// 2".
TEST(StatusDetailedStringStatsPanelTest, CaptionCarriesChannelsAboveOneAndTheLayoutIsThePanels)
{
    struct TCase {
        int Type;
        int Channel;
        const char *Caption;
        const char *Symbol;
    };
    for (const TCase &c : {TCase{3, 1, "Voltage", "V"}, TCase{2, 0, "Ambient", "°C"}, TCase{2, 2, "Ambient 2", "°C"},
                           TCase{4, 3, "Current 3", "A"}}) {
        TStatusDetailedStringStatsPanel panel;
        // The caption before a type has been set.
        EXPECT_EQ(Text(panel.TypeLabel), "Reading");
        panel.SetChannelNumber(c.Channel);
        panel.SetMeasurementType(c.Type);
        EXPECT_EQ(panel.DeviceType(), c.Type);
        EXPECT_EQ(Text(panel.TypeLabel), c.Caption);
        EXPECT_EQ(Text(panel.TypeSymbol), c.Symbol);
    }
    TStatusDetailedStringStatsPanel panel;
    EXPECT_EQ(panel.size(), QSize(180, 30));
    EXPECT_EQ(panel.TypeLabel->pos(), QPoint(8, 7));
    // The caption takes its text's width: a long one is not cut.
    panel.SetMeasurementType(11);
    EXPECT_EQ(Text(panel.TypeLabel), "Ripple Current");
    // A lower bound and not an exact width, since text metrics depend on the fonts of the machine.
    EXPECT_GE(panel.TypeLabel->width(), panel.TypeLabel->fontMetrics().horizontalAdvance("Ripple Current"));
    EXPECT_EQ(panel.TypeValue->geometry(), QRect(120, 7, 46, 16));
    EXPECT_EQ(panel.TypeSymbol->geometry(), QRect(166, 7, 26, 16));
    EXPECT_EQ(panel.Devider->geometry(), QRect(6, 28, 176, 1));
    EXPECT_EQ(panel.TypeValue->font().pointSize(), 8);
    panel.SetFontSize(11);
    for (const QLabel *label : {panel.TypeLabel, panel.TypeValue, panel.TypeSymbol})
        EXPECT_EQ(label->font().pointSize(), 11);
    panel.UseWideValue(30);
    // The argument moves the left edge and the right edge stays: 120 - 30 = 90 and 46 + 30 = 76,
    // so the box still ends at 166, where the symbol starts.
    EXPECT_EQ(panel.TypeValue->geometry(), QRect(90, 7, 76, 16));
}

// Each case uses a fresh panel, sets the flags before the value, and looks at the pixels as well
// as the palette. The text colour is read from the palette alone, because glyph edges are blended
// with the background.
TEST(StatusDetailedStringStatsPanelTest, AlarmWinsOverWarningAndClearingHidesTheSymbol)
{
    struct TCase {
        const char *Name;
        bool Warning, Alarm;
        QColor Background, Text;
    };
    for (const TCase &c : {TCase{"normal", false, false, Qt::white, Qt::black},
                           TCase{"warning", true, false, Warning, Qt::white},
                           TCase{"alarm", false, true, Alarm, Qt::white},
                           TCase{"alarm and warning", true, true, Alarm, Qt::white}}) {
        SCOPED_TRACE(c.Name);
        TStatusDetailedStringStatsPanel panel;
        panel.SetChannelNumber(1);
        panel.SetMeasurementType(3);
        panel.ClearLabel();
        panel.SetHasWarning(c.Warning);
        panel.SetHasAlarm(c.Alarm);
        panel.SetValue(true, 54.25);
        // 54.25 is exact in binary, so this is a true tie, and it has to round up. Rounding half
        // to even would give "54.2".
        EXPECT_EQ(Text(panel.TypeValue), "54.3");
        EXPECT_FALSE(panel.TypeSymbol->isHidden());
        panel.show();
        EXPECT_EQ(PaintedAt(panel, *panel.TypeValue), c.Background);
        EXPECT_EQ(PaintedAt(panel, *panel.TypeSymbol), c.Background);
        EXPECT_EQ(panel.TypeValue->palette().color(QPalette::WindowText), c.Text);
        EXPECT_EQ(panel.TypeSymbol->palette().color(QPalette::WindowText), c.Text);

        // Clearing must also undo the colours left by a warning or an alarm, not just the text.
        panel.ClearLabel();
        EXPECT_EQ(Text(panel.TypeValue), "-");
        EXPECT_TRUE(panel.TypeSymbol->isHidden());
        EXPECT_EQ(PaintedAt(panel, *panel.TypeValue), QColor(Qt::white));
        EXPECT_EQ(panel.TypeValue->palette().color(QPalette::WindowText), QColor(Qt::black));
    }
    TStatusDetailedStringStatsPanel panel;
    panel.SetMeasurementType(3);
    // This overload shows the text as given, with no formatting for the type.
    panel.SetValue("n/a");
    EXPECT_EQ(Text(panel.TypeValue), "n/a");
    panel.SetLabel("Bus");
    EXPECT_EQ(Text(panel.TypeLabel), "Bus");
}

// The width is 180 for each column plus 15, with n / 4 + 1 columns in integer division. No panels
// give 195, four already give 2 * 180 + 15 = 375, and eight give 555, so a full column makes room
// for a further one.
TEST(StringDetailPanelsTest, StringValuePanelsFollowTypesAndChannelsAndSizeTheirArea)
{
    struct TCase {
        const char *Name;
        std::vector<TTypeSeed> Types;
        std::vector<std::string> Captions;
        int Width;
    };
    const TCase cases[] = {
            {"none", {}, {}, 195},
            {"monoblock types only", {{1, "1,2,3"}, {7, "1,2,3"}}, {}, 195},
            {"three channels of one type",
             {{3, "1"}, {2, "1,2,3"}},
             {"Voltage", "Ambient", "Ambient 2", "Ambient 3"},
             375},
            {"five panels in two columns",
             {{3, "1"}, {1, "1"}, {4, "1"}, {11, "1"}, {2, "1,2"}},
             {"Voltage", "Current", "Ripple Current", "Ambient", "Ambient 2"},
             375},
            {"eight panels", {{2, "1,2,3,4,5,6,7,8"}}, {}, 555},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TPanelsUnderTest under(DetailedWindowVariant());
        // The width before SetupStringStats. Even with no panels to place, the call has to change
        // it to 195.
        EXPECT_EQ(under.Panels.StringStatsArea->width(), 100);
        AddTypes(under.State.MeasurementTypes, c.Types);
        under.Panels.SetupStringStats();
        EXPECT_EQ(under.Panels.StringStatsArea->width(), c.Width);
        // An empty caption list means that only the width is checked, as for the eight panels.
        if (c.Captions.empty())
            continue;
        const auto &panels = under.Panels.StringStatsPanels();
        ASSERT_EQ(panels.size(), c.Captions.size());
        for (std::size_t i = 0; i < panels.size(); ++i) {
            EXPECT_EQ(Text(panels[i]->TypeLabel), c.Captions[i]);
            // Index 3 lands at (0, 90), and index 4 opens the second column at (180, 0).
            EXPECT_EQ(panels[i]->parentWidget(), under.Panels.StringStatsArea);
            // Top to bottom, four to a column.
            EXPECT_EQ(panels[i]->pos(), QPoint(int(i) / 4 * 180, int(i) % 4 * 30));
        }
    }
}

// Type 3 gives one panel and type 2 gives two. After the second setup there must be three children
// and not six; the event loop does not run in between, so old panels left to a deferred deletion
// would still be counted.
TEST(StringDetailPanelsTest, RebuildingStringValuePanelsFreesTheOldOnes)
{
    TPanelsUnderTest under(DetailedWindowVariant());
    AddTypes(under.State.MeasurementTypes, {{3, "1"}, {2, "1,2"}});
    under.Panels.SetupStringStats();
    under.Panels.SetupStringStats();
    EXPECT_EQ(under.Panels.StringStatsPanels().size(), 3u);
    const auto panelsInArea = [&] {
        // Direct children only, as the labels inside each panel are widgets too and would inflate
        // the count.
        return under.Panels.StringStatsArea->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size();
    };
    EXPECT_EQ(panelsInArea(), 3);
    under.Panels.ClearStringStats();
    EXPECT_EQ(panelsInArea(), 0);
}

// State 4 on this string's voltage must arrive in State.StringState and read "Discharge". The
// neighbour's voltage is in alarm with state 9, so taking the wrong string would show in the
// state, the value and the colour.
TEST(StringDetailPanelsTest, StringValuesTakeTheStringStateFromTheStringVoltage)
{
    for (const bool daily : {false, true}) {
        SCOPED_TRACE(daily ? "graph by day" : "detailed window");
        TPanelsUnderTest under(daily ? DailyDataVariant() : DetailedWindowVariant());
        AddTypes(under.State.MeasurementTypes, {{3, "1"}, {4, "1"}, {2, "1,2"}});
        under.Panels.SetupStringStats();
        if (daily) {
            // The day view has no state label, so StateText must be tested before use.
            EXPECT_EQ(under.Panels.StateText, nullptr);
        } else {
            EXPECT_EQ(Text(under.Panels.StateText), "Unknown State");
        }
        // Ambient channel 2 has no reading; the other string's voltage does not count.
        AddReadings(under.State.PointBroker, {{3, 1, 54.3, false, false, 4},
                                              {4, 1, -12.5, true, false, 4},
                                              {2, 1, 21.5, true, true, 4},
                                              {3, 1, 50.0, false, true, 9, String + 1}});
        under.Panels.UpdateStringStatsPanels();
        EXPECT_EQ(under.State.StringState, 4);
        if (!daily) {
            EXPECT_EQ(Text(under.Panels.StateText), "Discharge");
        }

        const auto &panels = under.Panels.StringStatsPanels();
        ASSERT_EQ(panels.size(), 4u);
        EXPECT_EQ(Text(panels[0]->TypeValue), "54.3");
        EXPECT_EQ(Text(panels[1]->TypeValue), "-12.5");
        EXPECT_EQ(Text(panels[2]->TypeValue), "21.5");
        under.Window.show();
        EXPECT_EQ(PaintedAt(*panels[1], *panels[1]->TypeValue), Warning);
        // This reading has both flags set, and the alarm colour wins here as well.
        EXPECT_EQ(PaintedAt(*panels[2], *panels[2]->TypeValue), Alarm);
        // Without a reading: the day view clears, the detailed window keeps what it showed.
        panels[3]->SetValue("7.0");
        // A second update with unchanged readings. The planted "7.0" reveals whether a panel
        // without a reading is touched, and the voltage must come out the same again.
        under.Panels.UpdateStringStatsPanels();
        EXPECT_EQ(Text(panels[3]->TypeValue), daily ? "-" : "7.0");
        EXPECT_EQ(Text(panels[0]->TypeValue), "54.3");
    }
}

// The parent gets a colour that no panel uses, and the reading is a normal one, since a warning or
// an alarm would paint its own background over either result.
TEST(StringDetailPanelsTest, StringValuePanelsTakeTheParentsColourOnlyInTheDetailedWindow)
{
    for (const bool daily : {false, true}) {
        SCOPED_TRACE(daily ? "graph by day" : "detailed window");
        TPanelsUnderTest under(daily ? DailyDataVariant() : DetailedWindowVariant());
        QPalette palette = under.Window.palette();
        palette.setColor(QPalette::Window, QColor(10, 120, 200));
        under.Window.setPalette(palette);
        under.Window.setAutoFillBackground(true);
        AddTypes(under.State.MeasurementTypes, {{3, "1"}});
        under.Panels.SetupStringStats();
        AddReadings(under.State.PointBroker, {{3, 1, 54.3}});
        under.Panels.UpdateStringStatsPanels();
        under.Window.resize(400, 300);
        under.Window.show();
        const QImage image = under.Window.grab().toImage();
        const auto &panel = *under.Panels.StringStatsPanels().front();
        // The image covers the whole window, so the point is mapped from the panel to the window
        // first. The small offset keeps it in the corner of the value box, away from the text.
        const QPoint value = panel.mapTo(&under.Window, panel.TypeValue->geometry().topLeft() + QPoint(2, 1));
        EXPECT_EQ(image.pixelColor(value), daily ? QColor(Qt::white) : QColor(10, 120, 200));
    }
}

// From left to right the panels follow the order of the supported types. Type 3 is string-level
// and gets none. The day view also leaves out type 13 and the types without trend download, and
// the detailed window takes both.
TEST(StringDetailPanelsTest, StatisticsPanelsFollowTheGroupAndTheVariantsCondition)
{
    struct TCase {
        const char *Name;
        bool Daily;
        std::vector<TTypeSeed> Types;
        std::vector<int> Shown; // left to right
    };
    const TCase cases[] = {
            {"detailed window with ohmic rise",
             false,
             {{7, "1"}, {3, "1"}, {1, "1"}, {13, "1"}, {5, "1"}},
             {7, 1, 13, 5}},
            {"day view without ohmic rise", true, {{7, "1"}, {1, "1"}, {13, "1"}, {5, "1"}}, {7, 1, 5}},
            {"day view, a type without trend download", true, {{1, "1"}, {7, "1", false}, {5, "1"}}, {1, 5}},
            {"detailed window ignores trend download", false, {{1, "1"}, {7, "1", false}}, {1, 7}},
            {"none", false, {{3, "1"}}, {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TPanelsUnderTest under(c.Daily ? DailyDataVariant() : DetailedWindowVariant());
        AddTypes(under.State.MeasurementTypes, c.Types);
        under.Panels.SetupStatisticsPanels();
        under.Window.resize(900, 200);
        under.Window.show();
        under.Panels.StatisticsArea->resize(800, 160);
        // Forces the layout to place the panels now, as a pending layout request would wait for
        // the event loop. The 800 pixels are enough for the widest case, 54 + 4 * 120 = 534.
        under.Panels.StatisticsArea->layout()->activate();
        const auto &panels = under.Panels.StatsPanels();
        ASSERT_EQ(panels.size(), c.Shown.size());
        // StatsPanels() is not in screen order, so the panels are sorted by their x position
        // within StatisticsArea before they are compared.
        std::vector<std::pair<int, int>> byLeft;
        for (const auto &panel : panels)
            byLeft.emplace_back(panel->mapTo(under.Panels.StatisticsArea, QPoint()).x(), panel->DeviceType());
        std::sort(byLeft.begin(), byLeft.end());
        for (std::size_t i = 0; i < c.Shown.size(); ++i) {
            EXPECT_EQ(byLeft[i].second, c.Shown[i]);
            // The row captions take the first 54 pixels.
            EXPECT_EQ(byLeft[i].first, 54 + 120 * int(i));
            EXPECT_EQ(under.Panels.FindStatsPanel(c.Shown[i])->DeviceType(), c.Shown[i]);
        }
        // Registered from the last supported type to the first.
        if (!panels.empty()) {
            EXPECT_EQ(panels.front()->DeviceType(), c.Shown.back());
        }
        // A type without a statistics panel gives a null pointer, even where it is among the
        // supported types, so callers have to check the result.
        EXPECT_EQ(under.Panels.FindStatsPanel(3), nullptr);
    }
}

// For type 1 the mean is 8.96 / 4 = 2.240. With four readings the median is the mean of the middle
// two, (2.21 + 2.25) / 2 = 2.230, and the spread is 2.31 - 2.19 = 0.120. Type 5 has readings for
// two of its four channels, and the mean is over those two: 4,200.
TEST(StringDetailPanelsTest, StatisticsShowTheStringsFiguresWithTheirBlocks)
{
    TPanelsUnderTest under(DetailedWindowVariant());
    AddTypes(under.State.MeasurementTypes, {{1, "1,2,3,4"}, {7, "1,2,3,4"}, {5, "1,2,3,4"}});
    under.Panels.SetupStatisticsPanels();
    // Block 9 of the next string is lower than any of this string's.
    AddReadings(under.State.PointBroker, {{1, 1, 2.25},
                                          {1, 2, 2.19},
                                          {1, 3, 2.31},
                                          {1, 4, 2.21},
                                          {5, 1, 4100},
                                          {5, 2, 4300},
                                          {1, 9, 1.5, false, false, 2, String + 1}});
    under.Panels.UpdateStatisticsPanels();

    const TStatusDetailedStatsPanel &voltages = *under.Panels.FindStatsPanel(1);
    EXPECT_EQ(Text(voltages.ValueBox), "2.240");
    EXPECT_EQ(Text(voltages.MedianBox), "2.230");
    EXPECT_EQ(Text(voltages.VariationBox), "0.120");
    EXPECT_EQ(Text(voltages.MinMBBox), "#2");
    EXPECT_EQ(Text(voltages.MinValueBox), "2.190");
    EXPECT_EQ(Text(voltages.MaxMBBox), "#3");
    EXPECT_EQ(Text(voltages.MaxValueBox), "2.310");

    const TStatusDetailedStatsPanel &ohmic = *under.Panels.FindStatsPanel(5);
    EXPECT_EQ(Text(ohmic.ValueBox), "4,200");
    EXPECT_EQ(Text(ohmic.MinMBBox), "#1");
    EXPECT_EQ(Text(ohmic.MaxMBBox), "#2");

    // No reading of the type: the invalid text and a spread of zero.
    const TStatusDetailedStatsPanel &temperatures = *under.Panels.FindStatsPanel(7);
    EXPECT_EQ(Text(temperatures.ValueBox), "Err");
    EXPECT_EQ(Text(temperatures.MinValueBox), "Err");
    EXPECT_EQ(Text(temperatures.MinMBBox), "-");
    // Type 7 gets its expected text from the formatter itself, so the test does not fix its number
    // of decimals.
    EXPECT_EQ(Text(temperatures.VariationBox), FormatMeasurementValue(7, "", 0.0));
}

TEST(StringDetailPanelsTest, CountsAreDistinctBlocksInTheVariantsWording)
{
    struct TCase {
        const char *Name;
        bool Daily;
        // In both arrays index 0 is the warning text and index 1 the alarm text.
        const char *Zero[2];
        const char *Counted[2];
    };
    for (const TCase &c : {TCase{"detailed window", false, {"0", "0"}, {"2", "2"}},
                           TCase{"graph by day", true, {"0 Warnings", "0 Alarms"}, {"2 Warnings", "2 Alarms"}}}) {
        SCOPED_TRACE(c.Name);
        TPanelsUnderTest under(c.Daily ? DailyDataVariant() : DetailedWindowVariant());
        // The labels must show the zero wording from construction on, before any update.
        EXPECT_EQ(Text(under.Panels.WarningCount), c.Zero[0]);
        EXPECT_EQ(Text(under.Panels.AlarmCount), c.Zero[1]);
        // Block 1 in alarm twice and block 2 in warning twice count once each;
        // block 3 is in alarm on one type and in warning on another: in both.
        // String-level readings and the other string count nowhere.
        AddReadings(under.State.PointBroker, {{1, 1, 2.0, false, true},
                                              {7, 1, 40.0, true, true},
                                              {1, 2, 2.1, true, false},
                                              {5, 2, 4.0, true, false},
                                              {1, 3, 2.2, false, true},
                                              {7, 3, 35.0, true, false},
                                              {3, 1, 50.0, true, true},
                                              {1, 4, 2.0, true, true, 2, String + 1}});
        // The alarms are blocks 1 and 3, the warnings blocks 2 and 3. Block 1's type 7 reading has
        // both flags but counts as an alarm only; otherwise the warnings would come to 3.
        under.Panels.UpdateAlarmCount();
        EXPECT_EQ(Text(under.Panels.WarningCount), c.Counted[0]);
        EXPECT_EQ(Text(under.Panels.AlarmCount), c.Counted[1]);
        // The readings are still in place, so the zero texts come from the reset itself and not
        // from a new count.
        under.Panels.ResetAlarmCount();
        EXPECT_EQ(Text(under.Panels.WarningCount), c.Zero[0]);
        EXPECT_EQ(Text(under.Panels.AlarmCount), c.Zero[1]);
    }
}

TEST(StringDetailPanelsTest, CountPanelsAreWhiteOnTheWarningAndAlarmColours)
{
    TPanelsUnderTest under(DetailedWindowVariant());
    under.Window.resize(300, 200);
    // The labels are placed by hand so that the samples at (2, 2) and (52, 2) each fall in a
    // corner of one of them, clear of the digits.
    under.Panels.WarningCount->setGeometry(0, 0, 40, 18);
    under.Panels.AlarmCount->setGeometry(50, 0, 40, 18);
    under.Window.show();
    const QImage image = under.Window.grab().toImage();
    EXPECT_EQ(image.pixelColor(2, 2), Warning);
    EXPECT_EQ(image.pixelColor(52, 2), Alarm);
    for (const QLabel *count : {under.Panels.WarningCount, under.Panels.AlarmCount}) {
        EXPECT_EQ(count->palette().color(QPalette::WindowText), QColor(Qt::white));
        EXPECT_TRUE(count->font().bold());
    }
}

// The unit switch is the process's and stays: ctest runs this case in a
// process of its own.
TEST(StringDetailPanelsFahrenheitTest, TemperaturesShowInFahrenheitAndTheirSpreadIsScaledOnly)
{
    // The switch comes before any panel is built, so captions, symbols and values are all produced
    // in the new unit.
    ChangeDisplayType(mdTemperatureC, mdTemperatureF);
    TPanelsUnderTest under(DetailedWindowVariant());
    AddTypes(under.State.MeasurementTypes, {{1, "1,2,3"}, {7, "1,2,3"}, {3, "1"}, {2, "1"}});
    under.Panels.SetupStatisticsPanels();
    under.Panels.SetupStringStats();
    AddReadings(under.State.PointBroker, {{7, 1, 20.0}, {7, 2, 25.0}, {7, 3, 30.0}, {1, 1, 2.19}, {1, 2, 2.31},
                                          {3, 1, 54.3}, {2, 1, 25.0, true}});
    under.Panels.UpdateStatisticsPanels();
    under.Panels.UpdateStringStatsPanels();

    const TStatusDetailedStatsPanel &temperatures = *under.Panels.FindStatsPanel(7);
    EXPECT_EQ(temperatures.GroupBox->title().toStdString(), "Temperature(°F)");
    EXPECT_EQ(Text(temperatures.ValueBox), "77.0");
    EXPECT_EQ(Text(temperatures.MedianBox), "77.0");
    // A difference is scaled by 1.8 without the offset of 32: 30 - 20 = 10 °C gives 18.0, which is
    // also 86.0 - 68.0. Converting it like a reading would give 50.0.
    EXPECT_EQ(Text(temperatures.VariationBox), "18.0");
    EXPECT_EQ(Text(temperatures.MinMBBox), "#1");
    EXPECT_EQ(Text(temperatures.MinValueBox), "68.0");
    EXPECT_EQ(Text(temperatures.MaxMBBox), "#3");
    EXPECT_EQ(Text(temperatures.MaxValueBox), "86.0");
    // Other types are shown as they are held.
    EXPECT_EQ(Text(under.Panels.FindStatsPanel(1)->VariationBox), "0.120");

    const auto &panels = under.Panels.StringStatsPanels();
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(Text(panels[0]->TypeValue), "54.3");
    // The string value is a reading and not a difference, so the offset applies: 25 * 1.8 + 32 =
    // 77.0. Its warning flag does not affect the text.
    EXPECT_EQ(Text(panels[1]->TypeValue), "77.0");
    EXPECT_EQ(Text(panels[1]->TypeSymbol), "°F");
}

} // namespace
