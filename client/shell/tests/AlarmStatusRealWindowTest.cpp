// The Alarm Status view in the program VeltoClient as a User meets it: a
// real window on a private X display against the kit's world with the
// server's alarm manager on, logged in through the login dialog and driven
// by X input. The Clear of the R3300 simulator's alarm reaches the
// simulator, and the alarm's row leaves once the server lowers it.

#include "client/shell/tests/SimulatorAlarmWorld.h"
#include "client/shell/uAlarmStatusView.h"
#include "client/testkit/RealClient.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <vector>

using namespace server;

using namespace std::chrono_literals;

namespace {

// Where the view's controls lie in the main window of 1024 x 768, from its
// top left corner: the Active page's system drop-down, the list's severity
// column (10 pixels wide, below the column titles) and the bar of Clear
// and Notify.
const QPoint SystemDropDown(411, 66);
constexpr int SeverityX = 262;
constexpr int ListTop = 106;
constexpr int ListBottom = 708;
const QRect ActionBar(250, 733, 210, 25);
const QPoint ClearButton(301, 745);
// The System column, clear of the severity cell's edge.
constexpr int SystemX = 620;

// The middle of each row of the list on the screen (as a y), found by the
// severity colour that fills its first cell.
std::vector<int> RowsOnScreen(const QImage &screen, QPoint window)
{
    const std::array colours{GetEventColor(0), GetEventColor(1), GetEventColor(2), GetEventColor(3)};
    std::vector<int> rows;
    int runStart = -1;
    for (int y = window.y() + ListTop; y <= window.y() + ListBottom + 1; ++y) {
        const QColor pixel = screen.pixelColor(window.x() + SeverityX, y);
        const bool filled = y <= window.y() + ListBottom &&
                            std::find(colours.begin(), colours.end(), pixel) != colours.end();
        if (filled && runStart < 0)
            runStart = y;
        if (!filled && runStart >= 0) {
            rows.push_back((runStart + y - 1) / 2);
            runStart = -1;
        }
    }
    return rows;
}

} // namespace

// The kit's world with the alarm manager on and the R3300 simulator's
// alarm raised (the R3302 simulator's own alarms stand beside it). The
// installation's shared password is wrong, so the program shows its login
// dialog.
//
// The test's thread only.
class AlarmStatusRealWindow : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite(simulatoralarm::AlarmManagerSettings(), {});
        simulatoralarm::FillAlarmSlot(World());
    }

    void SetUp() override
    {
        World().R3300Simulator().AlarmClears(true);
        simulatoralarm::RaiseAlarm(World());
        TClientInstallation::TOptions options;
        options.GlobalPassword = "not-the-shared-password";
        FInstallation = std::make_unique<TClientInstallation>(World(), options);
    }
    void TearDown() override { FInstallation.reset(); }

    std::unique_ptr<TClientInstallation> FInstallation;
};

TEST_F(AlarmStatusRealWindow, AUsersClearOfTheR3300AlarmReachesTheSimulatorAndTheRowLeaves)
{
    const TRealWindowRun run;
    const TRealClient client(run, *FInstallation, World().User());
    const TXWindow window = client.Window();
    const QPoint origin = run.XdoTool.Geometry(window).topLeft();
    const auto rows = [&] { return RowsOnScreen(run.Display.Screenshot(), origin); };

    // View, "Alarm Status": the server's pushed alarms become rows, North's
    // and South's; North alone by the system drop-down.
    client.OpenViewEntry("Down Return");
    ASSERT_TRUE(WaitFor([&] { return rows().size() >= 2; }, 60s)) << rows().size() << " rows";
    ChooseByTyping(run, window, SystemDropDown, "North");
    ASSERT_TRUE(WaitFor([&] { return rows().size() == 1; }, 30s)) << rows().size() << " rows";

    // The row selected: the User's rights enable Clear and Notify.
    const int row = rows().front();
    ActAndWaitForChange(run, window, ActionBar, [&] { run.XdoTool.Click(QPoint(origin.x() + SystemX, row)); });
    run.Screenshot("AlarmStatusRealWindowSelected");
    EXPECT_TRUE(World().R3300Simulator().AlarmClears().empty());

    run.XdoTool.Click(window, ClearButton);
    ASSERT_TRUE(WaitFor([&] { return !World().R3300Simulator().AlarmClears().empty(); }, 60s))
        << "no clear reached the simulator";
    const auto clears = World().R3300Simulator().AlarmClears();
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears.front().Slave, TR3300HandlerWorld::R3300Slave);
    EXPECT_EQ(clears.front().Indexes(), std::vector<int>{simulatoralarm::AlarmSlot});

    // The server lowers the cleared alarm: North's row leaves, South's stay.
    EXPECT_TRUE(WaitFor([&] { return rows().empty(); }, 60s)) << rows().size() << " rows";
    run.Screenshot("AlarmStatusRealWindowCleared");
    ChooseByTyping(run, window, SystemDropDown, "All");
    EXPECT_TRUE(WaitFor([&] { return !rows().empty(); }, 30s)) << "South's rows are gone too";
}
