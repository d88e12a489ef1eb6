/*
 * Tests the dashboard's row widget in-process, mostly by what it paints. A test builds a status
 * record, hands it to the row, runs an animation step and then reads the row's accessors, its
 * rendered pixels or the callbacks raised by mouse events. Layout, colours and messages are
 * therefore checked after an animation step wherever they depend on a status. A fake clock fixed
 * at noon makes change times and countdowns exact, and one-colour pictures show which image the
 * row drew. The last test composes a window of rows in different states for a picture.
 */
#include "client/shell/tests/WidgetPixels.h"
#include "client/shell/uDashboardHeaderPanel.h"
#include "client/shell/uDashboardPanel.h"
#include "model/measurements/uDashboardStatus.h"
#include "model/topology/uStringDetail.h"
#include "client/shell/uVeltoGuage.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/WindowShot.h"
#include "testing/uFakeClock.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QVBoxLayout>

#include <string>
#include <tuple>
#include <vector>

using namespace model;

namespace {

// Differs from the colours the tests expect, so a pixel that matches one of them cannot be the
// ground showing through.
const QColor Ground(0, 0, 255);
const QColor Green(35, 174, 84);
const QColor Amber(255, 182, 28);
const QColor Red(233, 75, 59);
const QColor Silver(192, 192, 192);
const QColor MaintenanceRed(239, 73, 57);
const QColor ThermalOrange(229, 135, 50);

// The fake clock starts here, and a new row takes this as its initial alarm change time.
const TDateTime Noon = EncodeDateTime(2026, 5, 4, 12, 0, 0, 0);

// Change times are written as seconds from noon; a negative number gives a time already past on
// the fake clock.
TDateTime At(int seconds)
{
    return Noon + seconds * OneSecond;
}

// One string's part of a status. The change time matters as much as the text, because the row
// ignores a text that arrives with the time it already holds.
struct TString {
    int Number;
    std::string Status;
    TDateTime Change;
};

// Builds a finished status for key 41, the key TRow gives its row. Strings left out of the list
// are absent from the record, which is different from reporting them as "Unknown": an absent
// string leaves its slot in the row as it was.
std::unique_ptr<TDashboardStatus> Status(const std::string &system, const std::string &alarm, TDateTime alarmChange,
                                         const std::vector<TString> &strings = {},
                                         const std::string &maintenance = "Okay")
{
    auto status = TDashboardStatus::Create();
    status->SetR3300ID(41);
    status->SetSystemStatus(system);
    status->SetAlarmStatus(alarm);
    status->SetAlarmStatusLastChange(alarmChange);
    status->SetMaintenanceStatus(maintenance);
    for (const TString &string : strings) {
        TDashboardStringStatus *record = status->GetStringStatuses().Add();
        record->SetDashboardStringStatusID(string.Number);
        record->SetStringNumber(string.Number);
        record->SetStringStatus(string.Status);
        record->SetStringLastChange(string.Change);
        // Each string record ends its own update before the status ends the one it has been in
        // since Create.
        record->EndUpdate();
    }
    status->EndUpdate();
    return status;
}

// Pictures of one colour each, so that a pixel tells which set and frame
// the row drew.
TDashboardImageList Solid(int pixels, const QColor &steady, const QColor &flash)
{
    // Only entries 13 (steady) and 15 (flash) hold a picture, since those are the two indexes the
    // indicator tests expect; the other entries stay null pixmaps.
    TDashboardImageList images(16);
    images[13] = QPixmap(pixels, pixels);
    images[13].fill(steady);
    images[15] = QPixmap(pixels, pixels);
    images[15].fill(flash);
    return images;
}

// One colour per image set tells the sets apart. Only the large set has a separate flash colour,
// so tests that look for flashing by pixel need the row at its initial size selector of 64.
const QColor LargeSteady(10, 20, 30), LargeFlash(40, 50, 60);
const QColor MediumSteady(70, 80, 90), SmallSteady(100, 110, 120);

void Send(QWidget &widget, QEvent::Type type, QPoint point, Qt::MouseButton button = Qt::LeftButton)
{
    // A move event carries no button of its own, so the button argument is dropped for it. The
    // point is in the widget's own coordinates.
    QMouseEvent event(type, point, widget.mapToGlobal(point), type == QEvent::MouseMove ? Qt::NoButton : button,
                      Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so a test can check cursor and callbacks on the next
    // line. It also reaches hidden widgets, which a real click could not.
    QApplication::sendEvent(&widget, &event);
}

// Pixels near white: smoothed white text.
int CountLight(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor colour = Pixel(image, x, y);
            count += colour.red() > 200 && colour.green() > 200 && colour.blue() > 200;
        }
    return count;
}

// A row of 4 tiles, 32 wide, in a row 600 wide, on the fake clock.
struct TRow {
    // The clock must stay declared before the row: members are built in this order, and the row
    // reads the time while it is constructed.
    TFakeClock Clock{Noon};
    TDashboardPanel Row{41};
    // Counts the animation steps. Its parity decides whether a flashing tile is drawn red (odd) or
    // silver (even), so an extra Animate call in a test shifts the colours expected after it.
    int Step = 0;
    TRow()
    {
        Row.SetImageSources(Solid(16, SmallSteady, SmallSteady), Solid(24, MediumSteady, MediumSteady),
                            Solid(32, LargeSteady, LargeFlash));
        Row.SetSiteName(QStringLiteral("North Substation"));
        // Row height 34, tile width 32, no names, 4 columns. TileMiddle has these numbers and the
        // width of 600 built in and is wrong for a row resized or laid out differently.
        Row.SetSize(34, 32, false, 4);
        Row.resize(600, 34);
        Row.show();
    }
    void Take(const TDashboardStatus &status) { Row.UpdateStatus(status); }
    QImage Animate()
    {
        // The step is raised first, so the first call animates step 1. Rendering follows the step
        // because the step is what brings a new status onto the tiles.
        Row.Animate(++Step);
        return Render(Row, Ground);
    }
    // Tile n's middle in the row: the container is 4 × 34 + 22 wide.
    static QPoint TileMiddle(int n) { return QPoint(600 - 158 + (n - 1) * 34 + 16, 17); }
    QColor TileColour(const QImage &image, int n) const
    {
        // For tile 3 the middle is 600 - 158 + 2 × 34 + 16 = 526, so the sample is taken at (526,
        // 7), ten pixels above the middle.
        const QPoint middle = TileMiddle(n);
        return Pixel(image, middle.x(), middle.y() - 10);
    }
    QColor IndicatorColour(const QImage &image) const
    {
        // The rectangle is valid for the last animation step, so the image passed in must come
        // from that same step.
        const QRect where = Row.AlarmImageRect();
        return Pixel(image, where.center().x(), where.center().y());
    }
};

} // namespace

// The flag matters only for alarm and warning texts, where false selects the flashing state and
// true the steady one. The other texts give the same state either way.
TEST(DashboardPanel, TileStateFromStatusAndData)
{
    struct TCase {
        const char *Status;
        TDashboardStringPanelState WithData, WithoutData;
    };
    // Matching is exact and case-sensitive: "alarm" in lower case, an unknown text and an empty
    // one all give the OK state. "Alarm+Warning" counts as an alarm, not as a warning.
    const std::vector<TCase> cases = {
        {"Okay", PANEL_STATE_OK, PANEL_STATE_OK},
        {"Alarm", PANEL_STATE_ALARM, PANEL_STATE_ALARM_FLASHING},
        {"Alarm+Warning", PANEL_STATE_ALARM, PANEL_STATE_ALARM_FLASHING},
        {"Warning", PANEL_STATE_WARNING, PANEL_STATE_WARNING_FLASHING},
        {"Downloading", PANEL_STATE_DOWNLOADING, PANEL_STATE_DOWNLOADING},
        {"Updating", PANEL_STATE_UPDATING, PANEL_STATE_UPDATING},
        {"Unknown", PANEL_STATE_OK, PANEL_STATE_OK},
        {"alarm", PANEL_STATE_OK, PANEL_STATE_OK},
        {"", PANEL_STATE_OK, PANEL_STATE_OK},
    };
    for (const TCase &test : cases) {
        EXPECT_EQ(TDashboardPanel::GetPanelState(test.Status, true), test.WithData) << test.Status;
        EXPECT_EQ(TDashboardPanel::GetPanelState(test.Status, false), test.WithoutData) << test.Status;
    }
}

// Checks a new row before any status, then how names travel: from the details into the row at
// once, but onto the tiles only with the next SetSize.
TEST(DashboardPanel, StartsAsCreatedAndNamesStringsFromTheirDetails)
{
    TFakeClock clock(Noon);
    TDashboardPanel row(77);
    EXPECT_EQ(row.R3300ID(), 77);
    EXPECT_EQ(row.height(), 34);
    EXPECT_EQ(row.DisplayMode(), DASHBOARD_PANEL_MODE_NORMAL);
    EXPECT_EQ(row.StringWidth(), 96);
    EXPECT_EQ(row.DashboardSize(), 64);
    EXPECT_EQ(row.AlarmLastChange(), Noon);
    EXPECT_EQ(row.OverallThermalRunawayStatus(), DASHBOARD_PANEL_THERMAL_RUNAWAY_NONE);
    // The 16 tiles exist from the start and are merely hidden, so code may use a slot's Panel
    // without a null check even for strings that were never reported.
    for (int n = 1; n <= 16; ++n) {
        const TStringPanels &slot = row.StringPanel(n);
        EXPECT_EQ(slot.Status, "Unknown");
        EXPECT_FALSE(slot.HasData);
        ASSERT_NE(slot.Panel, nullptr);
        EXPECT_TRUE(slot.Panel->isHidden());
        EXPECT_EQ(slot.Panel->StringNumber(), n);
        EXPECT_EQ(slot.Panel->width(), 32);
        EXPECT_EQ(slot.Panel->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(slot.Panel->LabelText(), QStringLiteral("String %1").arg(n));
    }

    TStringDetails details;
    // Number 2 appears twice on purpose; the first entry must win.
    for (auto [number, name] : {std::tuple{2, "Rack A"}, {2, "Rack A again"}, {5, "Rack E"}}) {
        TStringDetail *detail = details.Add();
        detail->SetStringNumber(number);
        detail->SetStringName(name);
        detail->EndUpdate();
    }
    row.SetStringDetails(details);
    // Clearing the list before the names are read shows that the row keeps what it needs and does
    // not depend on the caller's list staying filled.
    details.Clear();
    EXPECT_EQ(row.GetStringName(2), "Rack A") << "the first detail of the number";
    EXPECT_EQ(row.GetStringName(5), "Rack E");
    // A string without a detail falls back to its number.
    EXPECT_EQ(row.GetStringName(3), "String 3");
    // The names reach the tiles with the next layout, with the show flag.
    EXPECT_EQ(row.StringPanel(2).Panel->LabelText(), "String 2");
    // SetSize is what lays the tiles out, so it is the call that passes them the name and the show
    // flag.
    row.SetSize(40, 96, true, 5);
    EXPECT_EQ(row.height(), 40);
    EXPECT_TRUE(row.ShowStringNames());
    EXPECT_EQ(row.ColumnCount(), 5);
    EXPECT_EQ(row.StringPanel(2).Panel->LabelText(), "Rack A");
    EXPECT_TRUE(row.StringPanel(2).Panel->LabelShow());
}

// The tiles are anchored to the right edge, so widening the row moves them by the full difference:
// tile 1 goes from x 422 to 522 when the row grows from 600 to 700.
TEST(DashboardPanel, TilesLieFromTheRightEdgeAndStayThereOnResize)
{
    TRow row;
    // Tiles 50 wide stand 52 apart. They start at y 1 and are 32 high, which leaves one pixel free
    // above and below in a row of 34.
    row.Row.SetSize(34, 50, false, 3);
    // Container: 3 × 52 + 22 wide, right-aligned; a 4-pixel spacer before it.
    EXPECT_EQ(row.Row.TileContainerRect(), QRect(600 - 178, 0, 178, 34));
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(row.Row.StringPanel(n).Panel->geometry(), QRect(422 + (n - 1) * 52, 1, 50, 32)) << n;
    row.Row.resize(700, 34);
    EXPECT_EQ(row.Row.StringPanel(1).Panel->geometry(), QRect(522, 1, 50, 32));
    EXPECT_EQ(row.Row.PartRect(), QRect(0, 0, 200, 34));
    // A narrow row leaves the name part only the room before the spacer.
    row.Row.resize(300, 34);
    // The name part is 200 wide where there is room. Here 300 - 178 - 4 leaves 118, so it shrinks
    // instead of running under the tiles.
    EXPECT_EQ(row.Row.PartRect(), QRect(0, 0, 300 - 178 - 4, 34));
}

// Separates three things that are easily mixed up: whether a string was ever reported, what its
// status says, and whether the system is online. The first decides if its tile shows, the other
// two decide its colour.
TEST(DashboardPanel, TilesShowOnlyWithDataColouredByStateAndSilverWhileOfflineOrDisabled)
{
    TRow row;
    row.Animate();
    for (int n = 1; n <= 16; ++n)
        EXPECT_TRUE(row.Row.StringPanel(n).Panel->isHidden()) << "no status yet: " << n;

    // String 2 is left out, and string 6 is reported although the row has only 4 columns; both
    // must stay hidden, for different reasons.
    row.Take(*Status("Online", "Okay", At(1),
                     {{1, "Unknown", At(1)}, {3, "Alarm", At(1)}, {4, "Warning", At(1)}, {6, "Okay", At(1)}}));
    // This is step 2, an even one, so the flashing alarm on tile 3 is silver here and red at the
    // next step.
    QImage image = row.Animate();
    EXPECT_FALSE(row.Row.StringPanel(1).Panel->isHidden());
    EXPECT_TRUE(row.Row.StringPanel(2).Panel->isHidden()) << "never delivered, though its slot says Unknown";
    EXPECT_EQ(row.Row.StringPanel(2).Status, "Unknown");
    EXPECT_TRUE(row.Row.StringPanel(6).Panel->isHidden()) << "beyond the row's 4 tiles";
    EXPECT_EQ(row.TileColour(image, 1), Green) << "Unknown from the server shows green";
    EXPECT_EQ(row.TileColour(image, 2), QColor(Qt::white));
    EXPECT_EQ(row.TileColour(image, 3), Silver) << "an alarm flashes: silver on the even step";
    EXPECT_EQ(row.TileColour(image, 4), Amber) << "a warning does not flash";
    EXPECT_EQ(row.Row.StringPanel(3).Panel->State(), PANEL_STATE_ALARM_FLASHING);
    EXPECT_EQ(row.Row.StringPanel(4).Panel->State(), PANEL_STATE_WARNING);
    EXPECT_EQ(row.Row.StringPanel(3).Panel->Step(), row.Step);
    EXPECT_EQ(row.TileColour(row.Animate(), 3), Red) << "odd step";
    // Reset Display: the alarm stays red, steady also on an even step.
    row.Row.AcknowledgeStates();
    // Step 4 is even again, so red here can only come from the steady state and not from the flash
    // phase.
    EXPECT_EQ(row.TileColour(row.Animate(), 3), Red);
    EXPECT_EQ(row.Row.StringPanel(3).Panel->State(), PANEL_STATE_ALARM);

    for (const char *system : {"Offline", "Disabled"}) {
        SCOPED_TRACE(system);
        // This status lists no strings, yet tiles 1, 3 and 4 stay visible: the row keeps its
        // string data and only greys the tiles and takes the hand cursor away.
        row.Take(*Status(system, "Okay", At(1)));
        image = row.Animate();
        for (int n : {1, 3, 4}) {
            EXPECT_EQ(row.TileColour(image, n), Silver) << n;
            EXPECT_EQ(row.Row.StringPanel(n).Panel->cursor().shape(), Qt::ArrowCursor) << n;
        }
        EXPECT_TRUE(row.Row.StringPanel(2).Panel->isHidden());
    }
    // Again no strings are sent, so the red of tile 3 comes from the status its slot kept while
    // the system was offline.
    row.Take(*Status("Online", "Okay", At(1)));
    image = row.Animate();
    EXPECT_EQ(row.TileColour(image, 3), Red);
    EXPECT_EQ(row.Row.StringPanel(3).Panel->cursor().shape(), Qt::PointingHandCursor);
}

// The change time, not the text, decides whether an alarm or string status is taken. This is what
// lets an acknowledgement survive the same alarm being delivered again. System and maintenance
// status carry no such time and are taken with every update.
TEST(DashboardPanel, AStatusIsTakenOnlyWithANewChangeTimeWhichReArmsTheAlarm)
{
    TRow row;
    row.Take(*Status("Online", "Alarm", At(10), {{1, "Alarm", At(10)}, {2, "Okay", At(10)}}));
    EXPECT_EQ(row.Row.AlarmStatus(), "Alarm");
    EXPECT_TRUE(row.Row.AlarmFlashing());
    EXPECT_FALSE(row.Row.AlarmAcknowledged());
    EXPECT_EQ(row.Row.AlarmLastChange(), At(10));
    EXPECT_TRUE(row.Row.StringPanel(1).FlashingState);
    EXPECT_EQ(row.Row.StringPanel(1).LastStateChange, At(10));

    // Marks the system alarm and the 16 slots alike, also those that never had a status, such as
    // 16.
    row.Row.AcknowledgeStates();
    EXPECT_TRUE(row.Row.AlarmAcknowledged());
    EXPECT_TRUE(row.Row.StringPanel(1).AlarmStateAcknowledged);
    EXPECT_TRUE(row.Row.StringPanel(16).AlarmStateAcknowledged);

    // The same change times: nothing taken, the acknowledgement stands,
    // even where the text differs.
    row.Take(*Status("Offline", "Warning", At(10), {{1, "Okay", At(10)}, {2, "Alarm", At(10)}}, "Disk"));
    EXPECT_EQ(row.Row.SystemStatus(), "Offline") << "always taken";
    EXPECT_EQ(row.Row.MaintenanceStatus(), "Disk") << "always taken";
    EXPECT_EQ(row.Row.AlarmStatus(), "Alarm");
    EXPECT_TRUE(row.Row.AlarmAcknowledged());
    EXPECT_EQ(row.Row.StringPanel(1).Status, "Alarm");
    EXPECT_TRUE(row.Row.StringPanel(1).AlarmStateAcknowledged);
    EXPECT_EQ(row.Row.StringPanel(2).Status, "Okay");

    // New change times re-arm, each part on its own.
    row.Take(*Status("Online", "Alarm+Warning", At(20), {{2, "Alarm+Warning", At(20)}, {17, "Alarm", At(20)}}));
    // The system alarm and string 2 come with new times and lose their acknowledgement. String 1
    // is absent from this status and keeps its own. String 17 lies beyond the 16 slots.
    EXPECT_FALSE(row.Row.AlarmAcknowledged());
    EXPECT_TRUE(row.Row.AlarmFlashing());
    EXPECT_TRUE(row.Row.StringPanel(1).AlarmStateAcknowledged);
    EXPECT_FALSE(row.Row.StringPanel(2).AlarmStateAcknowledged);
    EXPECT_TRUE(row.Row.StringPanel(2).FlashingState);
    EXPECT_EQ(row.Row.StringPanel(2).LastStateChange, At(20));

    // A change from alarm to warning is taken through its new time and ends the flashing without
    // any acknowledgement.
    row.Take(*Status("Online", "Warning", At(30), {{2, "Warning", At(30)}}));
    EXPECT_FALSE(row.Row.AlarmFlashing());
    EXPECT_FALSE(row.Row.StringPanel(2).FlashingState);
}

// The indicator's flash phase comes from SetFlashState, unlike the tiles, which follow the parity
// of the step. The test can therefore choose the phase freely although each look also advances the
// step.
TEST(DashboardPanel, TheAlarmIndicatorFlashesUntilTheAlarmIsAcknowledgedOrBecomesAWarning)
{
    TRow row;
    // Returns both the image index the row reports and the colour it painted, so an index that is
    // right but not drawn fails too. The flash state must be set before the step that uses it.
    const auto indicator = [&](bool flashState) {
        row.Row.SetFlashState(flashState);
        const QImage image = row.Animate();
        return std::pair(row.Row.AlarmImageIndex(), row.IndicatorColour(image));
    };
    // Index -1 stands for no picture; the indicator's place then shows the white of the row.
    const std::pair hidden(-1, QColor(Qt::white));
    const std::pair steady(13, LargeSteady);
    const std::pair flash(15, LargeFlash);

    for (const char *status : {"Okay", "Unknown", ""}) {
        row.Take(*Status("Online", status, At(row.Step)));
        EXPECT_EQ(indicator(true), hidden) << status;
    }
    for (const char *status : {"Alarm", "Alarm+Warning"}) {
        SCOPED_TRACE(status);
        // The step grows with each look at the indicator, so the two alarms get different times,
        // 103 and 106, and the second is not ignored as already known.
        row.Take(*Status("Online", status, At(100 + row.Step)));
        EXPECT_EQ(indicator(true), flash);
        EXPECT_EQ(indicator(false), steady);
        EXPECT_EQ(indicator(true), flash);
    }
    // Alarm to Warning: steady.
    row.Take(*Status("Online", "Warning", At(200)));
    EXPECT_EQ(indicator(true), steady);
    EXPECT_EQ(indicator(false), steady);

    // Reset Display ends the flashing until the alarm status changes again.
    row.Take(*Status("Online", "Alarm", At(300)));
    EXPECT_EQ(indicator(true), flash);
    row.Row.AcknowledgeStates();
    EXPECT_EQ(indicator(true), steady);
    // The same alarm with the same time must not start the flashing again; one second later, at
    // 301, it counts as a new alarm.
    row.Take(*Status("Online", "Alarm", At(300)));
    EXPECT_EQ(indicator(true), steady);
    row.Take(*Status("Online", "Alarm", At(301)));
    EXPECT_EQ(indicator(true), flash);

    // The set by the row's size selector.
    struct TSet {
        int Size;
        QColor Steady;
    };
    row.Take(*Status("Online", "Warning", At(400)));
    // The selector is matched by value and not by range: 32 gives the medium set, 64 the large
    // one, and 48, though it lies between them, the small one just as 20 does. The warning taken
    // before keeps the indicator steady throughout.
    for (const TSet set : {TSet{20, SmallSteady}, TSet{32, MediumSteady}, TSet{64, LargeSteady},
                           TSet{48, SmallSteady}}) {
        row.Row.SetDashboardSize(set.Size);
        EXPECT_EQ(indicator(true).second, set.Steady) << set.Size;
    }
}

// Only unacknowledged alarms count, and the latest change time among the system and its strings is
// handed back. Warnings and okay entries do not count, however new they are.
TEST(DashboardPanel, RecentAlarmIsTheNewestUnacknowledgedAlarmOfSystemOrStrings)
{
    struct TCase {
        const char *Name;
        std::string System;
        std::vector<TString> Strings;
        bool Acknowledge;
        bool Expected;
        TDateTime Newest;
    };
    // The system's change time is At(10) in every case. For "a later string alarm" the candidates
    // are 10, 5 and 30, so 30 is returned; in "system alarm" the string's later 50 is ignored
    // because that string is okay.
    const std::vector<TCase> cases = {
        {"nothing", "Okay", {{1, "Okay", At(5)}}, false, false, TDateTime()},
        {"warnings never count", "Warning", {{1, "Warning", At(5)}}, false, false, TDateTime()},
        {"system alarm", "Alarm", {{1, "Okay", At(50)}}, false, true, At(10)},
        {"system alarm with warning", "Alarm+Warning", {}, false, true, At(10)},
        {"a later string alarm", "Alarm", {{1, "Alarm", At(5)}, {3, "Alarm+Warning", At(30)}}, false, true, At(30)},
        {"string alarm only", "Warning", {{2, "Alarm", At(7)}}, false, true, At(7)},
        {"acknowledged", "Alarm", {{2, "Alarm", At(7)}}, true, false, TDateTime()},
    };
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.Name);
        TRow row;
        row.Take(*Status("Online", test.System, At(10), test.Strings));
        if (test.Acknowledge)
            row.Row.AcknowledgeStates();
        // Starts later than any time in the cases, which shows that the call overwrites the
        // argument: with an empty time if there is no alarm, and with the alarm's time even though
        // that is earlier.
        TDateTime newest = At(999);
        EXPECT_EQ(row.Row.PanelHasRecentAlarm(newest), test.Expected);
        EXPECT_EQ(newest, test.Newest);
    }
    // A new alarm after the acknowledgement counts again.
    TRow row;
    row.Take(*Status("Online", "Alarm", At(10), {{2, "Alarm", At(7)}}));
    row.Row.AcknowledgeStates();
    // The system alarm keeps its time and so stays acknowledged; only string 2, moved from 7 to
    // 40, is new.
    row.Take(*Status("Online", "Alarm", At(10), {{2, "Alarm", At(40)}}));
    TDateTime newest;
    EXPECT_TRUE(row.Row.PanelHasRecentAlarm(newest));
    EXPECT_EQ(newest, At(40));
}

// A maintenance message widens the name part up to the tiles and puts the alarm indicator behind
// the message. The sizes depend on the text, so the test takes the positions from the row after
// each animation step instead of fixing them.
TEST(DashboardPanel, MaintenanceStatusesShowTheirMessageOnRedAndRaiseTheClickWithTheMode)
{
    struct TCase {
        std::string Maintenance;
        TDashboardPanelDisplayMode Mode;
        const char *Text;
        bool Underlined;
    };
    // "Low electrolyte" is not a status the row knows and leaves it in normal mode, as "Okay"
    // does.
    const std::vector<TCase> cases = {
        {"MSensor", DASHBOARD_PANEL_MODE_MSENSOR, " Maintenance Required ", false},
        {"Firmware", DASHBOARD_PANEL_MODE_FIRMWARE, " Critical software update required ", true},
        {"Disk", DAHSBOARD_PANEL_MODE_DISK_HEALTH, " Maintenance Required ", true},
        {"CPU", DAHSBOARD_PANEL_MODE_CPU_HEALTH, " Critical Maintenance Required ", true},
        {"Okay", DASHBOARD_PANEL_MODE_NORMAL, "", false},
        {"Low electrolyte", DASHBOARD_PANEL_MODE_NORMAL, "", false},
    };
    TRow row;
    row.Row.SetFlashState(true);
    std::vector<std::tuple<TDashboardPanel *, int, TDashboardPanelDisplayMode>> clicks;
    row.Row.SetOnMaintenanceClick([&](TDashboardPanel &panel, int key, TDashboardPanelDisplayMode mode) {
        clicks.emplace_back(&panel, key, mode);
    });
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.Maintenance);
        // The alarm's change time is the same in each case, so only the maintenance text changes.
        // The alarm stays unacknowledged and its indicator keeps showing the flash picture.
        row.Take(*Status("Online", "Alarm", At(1), {}, test.Maintenance));
        const QImage image = row.Animate();
        ASSERT_EQ(row.Row.DisplayMode(), test.Mode);
        EXPECT_EQ(row.Row.MessageText(), test.Text);
        EXPECT_EQ(row.Row.MessageUnderlined(), test.Underlined);
        const QRect part = row.Row.PartRect();
        const QRect message = row.Row.MessageRect();
        if (test.Mode == DASHBOARD_PANEL_MODE_NORMAL) {
            EXPECT_EQ(part, QRect(0, 0, 200, 34));
            EXPECT_TRUE(message.isNull());
            EXPECT_EQ(CountOf(image, row.Row.rect(), MaintenanceRed), 0);
            continue;
        }
        // The part fills the row up to the spacer; the message, sized to its
        // text, lies 16 after the name and the indicator 16 after it.
        EXPECT_EQ(part, QRect(0, 0, 600 - 158 - 4, 34));
        EXPECT_EQ(message.left(), row.Row.NameRect().right() + 1 + 16);
        EXPECT_EQ(row.Row.AlarmImageRect().left(), message.right() + 1 + 16);
        EXPECT_EQ(row.IndicatorColour(image), LargeFlash);
        EXPECT_EQ(Pixel(image, message.left() + 1, message.top() + 1), MaintenanceRed);
        EXPECT_GT(CountLight(image, message), 20) << "white text";
        // The underline: a white line under the text across the message.
        const int underlined = [&] {
            // Counts pixel lines that are pure white over more than three quarters of the message
            // width. An underline passes that mark, while lines through the letters fall short
            // because of the gaps between them.
            int rows = 0;
            for (int y = message.top(); y <= message.bottom(); ++y)
                rows += CountOf(image, QRect(message.left(), y, message.width(), 1), Qt::white) >
                        message.width() * 3 / 4;
            return rows;
        }();
        EXPECT_EQ(underlined > 0, test.Underlined);

        Send(row.Row, QEvent::MouseMove, message.center());
        EXPECT_EQ(row.Row.cursor().shape(), test.Underlined ? Qt::PointingHandCursor : Qt::ArrowCursor);
        Send(row.Row, QEvent::MouseMove, QPoint(2, 2));
        EXPECT_EQ(row.Row.cursor().shape(), Qt::ArrowCursor);

        clicks.clear();
        // A right click on the message and a left click 3 pixels before it must raise nothing;
        // only a left release inside the message counts.
        Send(row.Row, QEvent::MouseButtonRelease, message.center(), Qt::RightButton);
        Send(row.Row, QEvent::MouseButtonRelease, QPoint(message.left() - 3, message.center().y()));
        EXPECT_TRUE(clicks.empty());
        // The click is raised for the message without an underline too, although the cursor stays
        // an arrow there; what to do with a mode is left to the handler.
        Send(row.Row, QEvent::MouseButtonRelease, message.center());
        EXPECT_EQ(clicks, (std::vector{std::tuple(&row.Row, 41, test.Mode)}));
    }
    // A click where a maintenance message no longer is raises nothing.
    clicks.clear();
    // In the normal mode of the last case the part ends at x 200, so x 250 is outside it, where a
    // message would have widened the part to 438.
    Send(row.Row, QEvent::MouseButtonRelease, QPoint(250, 17));
    EXPECT_TRUE(clicks.empty());
}

// Thermal runaway takes precedence over the maintenance message and hides the alarm indicator. It
// covers the other states without erasing them, so they return when it ends.
TEST(DashboardPanel, ThermalRunawayWarningCountsDownToItsSignalAndASignalledStringWinsInRed)
{
    TRow row;
    row.Take(*Status("Online", "Okay", At(0), {{5, "Alarm", At(0)}, {7, "Okay", At(0)}}, "Disk"));
    row.Animate();
    ASSERT_EQ(row.Row.DisplayMode(), DAHSBOARD_PANEL_MODE_DISK_HEALTH);

    // The signal time lies 90 seconds ahead of the fake clock, which gives the countdown 00:01:30.
    row.Row.UpdateThermalRunawayStatus(5, true, DASHBOARD_PANEL_THERMAL_RUNAWAY_WARNING, At(90));
    QImage image = row.Animate();
    EXPECT_EQ(row.Row.DisplayMode(), DASHBOARD_PANEL_MODE_THERMAL);
    EXPECT_EQ(row.Row.OverallThermalRunawayStatus(), DASHBOARD_PANEL_THERMAL_RUNAWAY_WARNING);
    EXPECT_EQ(row.Row.MessageText(), "Thermal Runaway Detected. Signalling in 00:01:30");
    EXPECT_EQ(row.Row.ThermalColor(), ThermalOrange);
    // 600 less the 158 of the tiles and the 4 of the spacer leaves 438, so the last coloured
    // column is 437 and x 439 already lies in the spacer.
    EXPECT_EQ(row.Row.PartRect(), QRect(0, 0, 438, 34));
    EXPECT_EQ(Pixel(image, 2, 2), ThermalOrange);
    EXPECT_EQ(Pixel(image, 437 - 2, 31), ThermalOrange);
    EXPECT_EQ(Pixel(image, 439, 17), QColor(Qt::white)) << "the spacer";
    EXPECT_EQ(row.Row.AlarmImageIndex(), -1);
    EXPECT_GT(CountLight(image, row.Row.NameRect()), 20);
    EXPECT_GT(CountLight(image, row.Row.MessageRect()), 40);
    EXPECT_GT(CountLight(image, row.Row.MoreRect()), 20);
    EXPECT_EQ(row.Row.MoreRect().right(), 437 - 1 - 3);
    EXPECT_EQ(row.TileColour(image, 4), QColor(Qt::white)) << "string 4 never reported";

    // The text is worked out from the clock at the animation step, so moving the clock alone
    // changes nothing: 90 - 31 leaves 59 seconds once the row is animated.
    row.Clock.Advance(std::chrono::seconds(31));
    row.Animate();
    EXPECT_EQ(row.Row.MessageText(), "Thermal Runaway Detected. Signalling in 00:00:59");

    // String 5 is still in warning with a lower number; string 7 wins because its status is
    // higher. A signalled message has no countdown, so it needs no time.
    row.Row.UpdateThermalRunawayStatus(7, false, DASHBOARD_PANEL_THERMAL_RUNAWAY_SIGNALLED, TDateTime());
    image = row.Animate();
    EXPECT_EQ(row.Row.OverallThermalRunawayStatus(), DASHBOARD_PANEL_THERMAL_RUNAWAY_SIGNALLED);
    EXPECT_EQ(row.Row.MessageText(), "Thermal Runaway Detected & Signalled");
    EXPECT_EQ(row.Row.ThermalColor(), MaintenanceRed);
    EXPECT_EQ(Pixel(image, 2, 2), MaintenanceRed);

    // "More" raises its event; the hand cursor over it.
    std::vector<std::pair<TDashboardPanel *, int>> more;
    row.Row.SetOnMoreClick([&](TDashboardPanel &panel, int key) { more.emplace_back(&panel, key); });
    const QPoint link = row.Row.MoreRect().center();
    Send(row.Row, QEvent::MouseMove, link);
    EXPECT_EQ(row.Row.cursor().shape(), Qt::PointingHandCursor);
    Send(row.Row, QEvent::MouseMove, row.Row.MessageRect().center());
    EXPECT_EQ(row.Row.cursor().shape(), Qt::ArrowCursor);
    Send(row.Row, QEvent::MouseButtonRelease, row.Row.MessageRect().center());
    EXPECT_TRUE(more.empty());
    Send(row.Row, QEvent::MouseButtonRelease, link);
    EXPECT_EQ(more, (std::vector{std::pair(&row.Row, 41)}));

    // Ended: the maintenance part comes back.
    row.Row.UpdateThermalRunawayStatus(5, false, DASHBOARD_PANEL_THERMAL_RUNAWAY_NONE, TDateTime());
    row.Row.UpdateThermalRunawayStatus(7, false, DASHBOARD_PANEL_THERMAL_RUNAWAY_NONE, TDateTime());
    row.Animate();
    EXPECT_EQ(row.Row.OverallThermalRunawayStatus(), DASHBOARD_PANEL_THERMAL_RUNAWAY_NONE);
    EXPECT_EQ(row.Row.DisplayMode(), DAHSBOARD_PANEL_MODE_DISK_HEALTH);
    EXPECT_EQ(row.Row.MessageText(), " Maintenance Required ");
    EXPECT_TRUE(row.Row.MessageUnderlined());
}

// The highest status decides first and the lowest string number second. Only the string chosen
// that way supplies the time; the row does not look for a countdown on other strings of the same
// status.
TEST(DashboardPanel, TheLowestStringWithTheHighestThermalStatusDecidesTheMessage)
{
    struct TSlot {
        int String;
        bool HasTimestamp;
        TThermalRunawayStatus Status;
        int Seconds;
    };
    struct TCase {
        const char *Name;
        std::vector<TSlot> Slots;
        TThermalRunawayStatus Overall;
        const char *Text;
    };
    const auto warning = DASHBOARD_PANEL_THERMAL_RUNAWAY_WARNING;
    const auto signalled = DASHBOARD_PANEL_THERMAL_RUNAWAY_SIGNALLED;
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds. In "lowest of equals" string 3 has no
    // time, so no countdown appears although string 5 has one. A time 42 seconds past is shown by
    // its distance, as 00:00:42. Strings 0 and 17 are ignored although signalled, while 16 is
    // still within range.
    const std::vector<TCase> cases = {
        {"no timestamp", {{3, false, warning, 90}}, warning, "Thermal Runaway Detected"},
        {"lowest of equals", {{3, false, warning, 0}, {5, true, warning, 90}}, warning, "Thermal Runaway Detected"},
        {"lowest with timestamp", {{3, true, warning, 3725}, {5, false, warning, 0}}, warning,
         "Thermal Runaway Detected. Signalling in 01:02:05"},
        {"a time gone by", {{1, true, warning, -42}}, warning, "Thermal Runaway Detected. Signalling in 00:00:42"},
        {"higher later", {{2, true, warning, 10}, {9, false, signalled, 0}}, signalled,
         "Thermal Runaway Detected & Signalled"},
        {"strings outside 1 to 16", {{0, true, signalled, 0}, {17, true, signalled, 0}, {16, true, warning, 5}},
         warning, "Thermal Runaway Detected. Signalling in 00:00:05"},
    };
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.Name);
        TRow row;
        for (const TSlot &slot : test.Slots)
            row.Row.UpdateThermalRunawayStatus(slot.String, slot.HasTimestamp, slot.Status, At(slot.Seconds));
        row.Animate();
        EXPECT_EQ(row.Row.DisplayMode(), DASHBOARD_PANEL_MODE_THERMAL);
        EXPECT_EQ(row.Row.OverallThermalRunawayStatus(), test.Overall);
        EXPECT_EQ(row.Row.MessageText(), test.Text);
    }
    // With nothing but numbers outside 1 to 16 the row must not enter thermal mode at all.
    TRow row;
    row.Row.UpdateThermalRunawayStatus(0, true, signalled, Noon);
    row.Row.UpdateThermalRunawayStatus(17, true, signalled, Noon);
    row.Animate();
    EXPECT_EQ(row.Row.DisplayMode(), DASHBOARD_PANEL_MODE_NORMAL);
}

// Clicks are passed on whatever state the tile is in: the system is offline here, and string 9 has
// no data and a hidden tile. The arrow cursor on an offline tile does not block the click.
TEST(DashboardPanel, ATileClickRaisesTheStringClickWithRowKeyAndNumber)
{
    TRow row;
    row.Take(*Status("Offline", "Okay", At(1), {{2, "Okay", At(1)}}));
    row.Animate();
    std::vector<std::tuple<TDashboardPanel *, int, int>> clicks;
    row.Row.SetOnStringClick(
        [&](TDashboardPanel &panel, int key, int stringNumber) { clicks.emplace_back(&panel, key, stringNumber); });
    for (int n : {2, 9}) {
        QWidget &tile = *row.Row.StringPanel(n).Panel;
        Send(tile, QEvent::MouseButtonRelease, QPoint(3, 3));
    }
    EXPECT_EQ(clicks, (std::vector{std::tuple(&row.Row, 41, 2), std::tuple(&row.Row, 41, 9)}));
}

// A picture of a header and rows in different states, for the developer's
// eye; saved only when VELTO_SCREENSHOT_DIR names a folder.
TEST(DashboardPanel, RowsInTheirStatesShot)
{
    // Holds the time at noon, so the warning row's countdown to At(90) reads the same in every
    // picture.
    TFakeClock clock(Noon);
    QWidget view;
    view.setStyleSheet(QStringLiteral("background: white"));
    auto *layout = new QVBoxLayout(&view);
    layout->setSpacing(4);
    auto *gauges = new QHBoxLayout;
    const std::vector<std::tuple<QColor, QColor, int>> gaugeColours = {
        {QColor(153, 234, 182), QColor(35, 174, 84), 3},
        {QColor(255, 239, 207), QColor(255, 182, 28), 1},
        {QColor(251, 222, 219), QColor(233, 75, 59), 0}};
    for (const auto &[base, track, position] : gaugeColours) {
        auto *gauge = new TVeltoGuage;
        gauge->setFixedSize(90, 90);
        gauge->SetBaseColor(base);
        gauge->SetTrackColor(track);
        gauge->SetThickness(12);
        gauge->SetFontSize(12);
        // The last gauge gets a total of 0 along with its position of 0, so the picture also
        // covers a gauge with nothing to count.
        gauge->SetTotal(position == 0 ? 0 : 4);
        gauge->SetPosition(position);
        gauges->addWidget(gauge);
    }
    gauges->addStretch();
    layout->addLayout(gauges);
    auto *header = new TDashboardHeaderPanel;
    layout->addWidget(header);
    const TDashboardImageList small = DashboardImages(16), medium = DashboardImages(24), large = DashboardImages(32);
    const auto addRow = [&](const QString &name, const TDashboardStatus &status) {
        // The row needs no delete: adding it to the layout makes it a child of the view, which
        // destroys it. The pointer is returned so that callers can add a thermal state or names.
        auto *row = new TDashboardPanel(status.GetR3300ID());
        row->SetImageSources(small, medium, large);
        row->SetSiteName(name);
        row->SetSize(34, 32, false, 6);
        row->UpdateStatus(status);
        layout->addWidget(row);
        return row;
    };
    addRow("Okay site", *Status("Online", "Okay", At(1),
                                {{1, "Okay", At(1)}, {2, "Unknown", At(1)}, {3, "Okay", At(1)}, {4, "Okay", At(1)}}));
    addRow("Alarm site", *Status("Online", "Alarm", At(1),
                                 {{1, "Alarm", At(1)}, {2, "Warning", At(1)}, {3, "Downloading", At(1)},
                                  {4, "Updating", At(1)}, {5, "Okay", At(1)}, {6, "Alarm+Warning", At(1)}}));
    addRow("Offline site", *Status("Offline", "Warning", At(1), {{1, "Alarm", At(1)}, {2, "Okay", At(1)}}));
    addRow("Disk site", *Status("Online", "Okay", At(1), {{1, "Okay", At(1)}, {2, "Okay", At(1)}}, "Disk"));
    addRow("Firmware site", *Status("Online", "Warning", At(1), {{1, "Okay", At(1)}}, "Firmware"));
    addRow("Warning runaway", *Status("Online", "Alarm", At(1), {{1, "Okay", At(1)}, {5, "Alarm", At(1)}}))
        ->UpdateThermalRunawayStatus(5, true, DASHBOARD_PANEL_THERMAL_RUNAWAY_WARNING, At(90));
    addRow("Signalled runaway", *Status("Online", "Alarm", At(1), {{1, "Okay", At(1)}, {2, "Alarm", At(1)}}))
        ->UpdateThermalRunawayStatus(2, false, DASHBOARD_PANEL_THERMAL_RUNAWAY_SIGNALLED, At(0));
    auto *named = addRow("Named tiles", *Status("Online", "Okay", At(1),
                                                {{1, "Okay", At(1)}, {2, "Warning", At(1)}, {3, "Alarm", At(1)}}));
    TStringDetails details;
    TStringDetail *detail = details.Add();
    detail->SetStringNumber(1);
    detail->SetStringName("East rack long name");
    detail->EndUpdate();
    // The names have to be set before SetSize, because it is the layout that passes them to the
    // tiles.
    named->SetStringDetails(details);
    named->SetSize(34, 96, true, 3);
    view.resize(720, 560);
    view.show();
    // Matches the 6 tiles of 32 that addRow sets; the named row, with 3 tiles of 96, is the one
    // that does not line up with the header.
    header->SetSize(32, 6);
    // The rows are found as children of the view, so one added through addRow needs no further
    // entry here. Step 1 is odd, so flashing tiles are drawn red in the picture.
    for (TDashboardPanel *row : view.findChildren<TDashboardPanel *>()) {
        row->SetFlashState(true);
        row->Animate(1);
    }
    SaveWindowShot(view, "dashboard-rows");
}
