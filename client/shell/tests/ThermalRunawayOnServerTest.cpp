#include "client/shell/uDashBoard.h"

#include "KroShare/uKroClock.h"
#include "client/shell/tests/DashboardWorld.h"
#include "client/shell/uMain.h"
#include "client/shell/uThermalRunawayBanner.h"
#include "client/testkit/MainWindowClient.h"
#include "testing/uR3302Simulator.h"

#include <QFrame>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <ctime>

// Thermal runaway from the controller to the banner: the R3302 simulator's
// alarm list, read by the server's alarm manager, pushed to the client,
// taken by the dashboard's rows, shown by the main window's banner.
namespace {

using namespace std::chrono_literals;

constexpr int StringScope = 4101;

// One active alarm of the definition on string 1, as the controller lists it.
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

// The main window against the kit's daemon with the alarm manager on; the
// R3302 has string 1 placed by its scope id.
class ThermalRunawayOnServer : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite({{"AUTO CLEAR", "ENABLED", "Yes"}}, [](TR3300HandlerWorld &world) {
            dashboard::StoreStringInput(world.R3302(), 1, StringScope);
            world.R3302Simulator().SetReply("GET", R3302SimPath::Alarms, NoAlarms());
        });
    }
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
        World().R3302Simulator().SetReply("GET", R3302SimPath::Alarms, NoAlarms());
    }

    TMainForm &Window() const { return Client->Window(); }

    std::unique_ptr<TClientInstallation> FInstallation;
    std::unique_ptr<TMainWindowClient> Client;
};

// Definition 94 on the string shows the banner in warning; when the
// controller lists 98 in its place the banner turns to signalled, and it
// goes once the controller lists nothing.
TEST_F(ThermalRunawayOnServer, TheControllersAlarmsDriveTheBannerFromWarningToSignalled)
{
    auto *dashboard = dynamic_cast<TDashBoard *>(Window().View(TViewSlot::FHomeView));
    ASSERT_NE(dashboard, nullptr);
    Client->RunFor(1100ms);
    EXPECT_FALSE(Window().BannerPanel().isVisible());

    TR3302Simulator &simulator = World().R3302Simulator();
    simulator.SetReply("GET", R3302SimPath::Alarms, AlarmList(94));
    ASSERT_TRUE(Client->RunUntil([&] { return Window().Banner().BannerStatus() == 1; }, 60s));
    EXPECT_TRUE(Window().BannerPanel().isVisible());
    EXPECT_EQ(dashboard->GetOverallThermalRunawayStatus(), 1);

    simulator.SetReply("GET", R3302SimPath::Alarms, AlarmList(98));
    ASSERT_TRUE(Client->RunUntil([&] { return Window().Banner().BannerStatus() == 2; }, 60s));
    EXPECT_EQ(dashboard->GetOverallThermalRunawayStatus(), 2);
    Client->Shot("thermal-runaway-signalled");

    simulator.SetReply("GET", R3302SimPath::Alarms, NoAlarms());
    EXPECT_TRUE(Client->RunUntil([&] { return !Window().BannerPanel().isVisible(); }, 60s));
}
