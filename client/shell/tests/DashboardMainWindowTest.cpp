#include "client/shell/uDashBoard.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroClock.h"
#include "client/foundation/uClientUserMgr.h"
#include "client/foundation/uSecureAction.h"
#include "client/shell/uMain.h"
#include "client/shell/uThermalRunawayBanner.h"
#include "client/shell/tests/DashboardWorld.h"
#include "client/testkit/MainWindowClient.h"
#include "testing/uR3302Simulator.h"

#include <QFrame>
#include <QToolButton>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

using namespace kroshare;

namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// A thermal-runaway alarm of the R3302 as the alarm manager pushes it;
// action 0 raises, 1 lowers.
void PushThermalAlarm(int action, int key, int r3302, int definition)
{
    const TDateTime signalAt = Now() + 120.0 / 86400.0;
    const json element = json::array({"TCvEvR3302", action, key, r3302, 2, 1013, 3, 2, 0, "A  ", "", 46000.25,
                                      46000.5, 46000.75, signalAt.Value, 1, 1, 3, 1, 41, "", "0", "0", definition,
                                      601, true, false, 0.0, true, signalAt.Value});
    TCVLocalMessage::SendMessage("MLEVENT_PUSH_CLIENT_INIT", json{{"alarms", {element}}}.dump());
}

constexpr int StringScope = 4101;

// One active alarm of the definition on the R3302's string 1, as the
// controller lists it.
nlohmann::json AlarmList(int definition)
{
    const auto now = static_cast<long long>(std::time(nullptr));
    return {{"active_alarms",
             {{{"alarm_definition_id", definition},
               {"scope_hierarchy_id", StringScope},
               {"timestamp", now},
               {"timestamp_local", now},
               {"min", "nan"},
               {"max", "nan"},
               {"range_v1", "nan"},
               {"range_v2", "nan"}}}},
            {"trp_status", nlohmann::json::array()}};
}

nlohmann::json NoAlarms()
{
    return {{"active_alarms", nlohmann::json::array()}, {"trp_status", nlohmann::json::array()}};
}

} // namespace

// The main window with its Dashboard command against the kit's daemon.
class DashboardMainWindowOnServer : public R3300HandlerCalls {
protected:
    void SetUp() override
    {
        FInstallation = std::make_unique<TClientInstallation>(World(), TClientInstallation::TOptions{});
        Client = std::make_unique<TMainWindowClient>();
        ASSERT_TRUE(Client->RunUntil([this] { return Window().LoggedOn(); }));
    }
    void TearDown() override
    {
        Client.reset();
        FInstallation.reset();
    }

    TMainForm &Window() const { return Client->Window(); }
    TDashBoard *Dashboard() const { return dynamic_cast<TDashBoard *>(Window().View(TViewSlot::FHomeView)); }

    std::unique_ptr<TClientInstallation> FInstallation;
    std::unique_ptr<TMainWindowClient> Client;
};

// The login shows the dashboard; its thermal-runaway state drives the
// banner: warning, then signalled, then hidden once the alarms are lowered.
TEST_F(DashboardMainWindowOnServer, TheBannerFollowsTheDashboardsThermalRunawayState)
{
    ASSERT_NE(Dashboard(), nullptr);
    EXPECT_EQ(Window().ActiveForm(), Dashboard());
    EXPECT_TRUE(Window().Command("anHomeView").isChecked());
    Client->RunFor(1100ms);
    EXPECT_FALSE(Window().BannerPanel().isVisible());

    const int south = World().R3302();
    PushThermalAlarm(0, 7001, south, 94);
    ASSERT_TRUE(Client->RunUntil([&] { return Window().Banner().BannerStatus() == 1; }));
    EXPECT_TRUE(Window().BannerPanel().isVisible());
    PushThermalAlarm(0, 7002, south, 98);
    ASSERT_TRUE(Client->RunUntil([&] { return Window().Banner().BannerStatus() == 2; }));
    Client->Shot("dashboard-banner");
    PushThermalAlarm(1, 7001, south, 94);
    PushThermalAlarm(1, 7002, south, 98);
    ASSERT_TRUE(Client->RunUntil([&] { return !Window().BannerPanel().isVisible(); }));
}

// The shared account GLOBAL holds the Admin level, whose rights include
// Refresh (103), Reset Display (104) and Compact (106): its dashboard
// offers all three, and Compact run as the operator runs it asks the main
// window into its compact mode and out again.
TEST_F(DashboardMainWindowOnServer, GlobalHoldsTheCommandsAndCompactEntersAndLeavesTheWindowsCompactMode)
{
    ASSERT_TRUE(TClientUserMgr::Singleton().IsGlobalUser());
    TDashBoard &dashboard = *Dashboard();
    for (const QToolButton *button : {dashboard.bnRefresh, dashboard.bnResetDisplay, dashboard.bnCompact})
        EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
    Client->Shot("dashboard-four-systems-global");
    dashboard.anCompact->trigger();
    EXPECT_TRUE(Window().MinimizedToDashBoard());
    EXPECT_EQ(Window().height(), 188);
    dashboard.anCompact->trigger();
    EXPECT_FALSE(Window().MinimizedToDashBoard());
}

// A tile's detail request (as a click sends it) opens the Detail page of
// the real-time view.
TEST_F(DashboardMainWindowOnServer, ADetailRequestFromATileOpensTheDetailPage)
{
    TCVLocalMessage::SendMessage("CLEVENT_CALL_STATUS_DETAIL",
                                 "R3300ID=" + std::to_string(World().R3300()) + ";STRING=1;");
    ASSERT_TRUE(Client->RunUntil([&] { return Window().ActiveForm() == Window().View(TViewSlot::FMonitorStatusView); }));
    EXPECT_TRUE(Window().Command("anDetailedStatus").isChecked());
    EXPECT_EQ(Window().ActiveForm()->Tag(), 1);
}

// Thermal runaway from the controller to the banner: the R3302 simulator's
// alarm list, read by the server's alarm manager (on in this world, with
// the R3302's string 1 placed by its scope id), pushed to the client, taken
// by the dashboard's rows, shown by the main window's banner.
class ThermalRunawayOnServer : public DashboardMainWindowOnServer {
protected:
    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite({{"AUTO CLEAR", "ENABLED", "Yes"}}, [](TR3300HandlerWorld &world) {
            dashboard::StoreStringInput(world.R3302(), 1, StringScope);
            world.R3302Simulator().SetReply("GET", R3302SimPath::Alarms, NoAlarms());
        });
    }
    void TearDown() override
    {
        DashboardMainWindowOnServer::TearDown();
        World().R3302Simulator().SetReply("GET", R3302SimPath::Alarms, NoAlarms());
    }
};

// Definition 94 on the string shows the banner in warning; when the
// controller lists 98 in its place the banner turns to signalled, and it
// goes once the controller lists nothing.
TEST_F(ThermalRunawayOnServer, TheControllersAlarmsDriveTheBannerFromWarningToSignalled)
{
    ASSERT_NE(Dashboard(), nullptr);
    Client->RunFor(1100ms);
    EXPECT_FALSE(Window().BannerPanel().isVisible());

    TR3302Simulator &simulator = World().R3302Simulator();
    simulator.SetReply("GET", R3302SimPath::Alarms, AlarmList(94));
    ASSERT_TRUE(Client->RunUntil([&] { return Window().Banner().BannerStatus() == 1; }, 60s));
    EXPECT_TRUE(Window().BannerPanel().isVisible());
    EXPECT_EQ(Dashboard()->GetOverallThermalRunawayStatus(), 1);

    simulator.SetReply("GET", R3302SimPath::Alarms, AlarmList(98));
    ASSERT_TRUE(Client->RunUntil([&] { return Window().Banner().BannerStatus() == 2; }, 60s));
    EXPECT_EQ(Dashboard()->GetOverallThermalRunawayStatus(), 2);
    Client->Shot("thermal-runaway-signalled");

    simulator.SetReply("GET", R3302SimPath::Alarms, NoAlarms());
    EXPECT_TRUE(Client->RunUntil([&] { return !Window().BannerPanel().isVisible(); }, 60s));
}
