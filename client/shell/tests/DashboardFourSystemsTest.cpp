#include "client/shell/uDashBoard.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "client/shell/tests/DashboardWorld.h"
#include "client/shell/uDashboardHeaderPanel.h"
#include "client/shell/uVeltoClientFormConsts.h"
#include "client/shell/uVeltoGuage.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "qtplatform/tests/WindowShot.h"
#include "server/controllers/r3300/uR3300Addresses.h"
#include "testing/uLoopbackAddress.h"
#include "testing/uR3300Simulator.h"
#include "testing/uR3302Simulator.h"
#include "testing/uStoredRecord.h"

#include <QGroupBox>
#include <QScrollArea>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTime>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

using namespace std::chrono_literals;

constexpr int Slave = TR3300HandlerWorld::R3300Slave;

// North (the world's R3300): strings 1 and 3, within their limits.
constexpr int NorthStrings[] = {1, 3};

// South (the world's R3302): strings 1 and 2; a block voltage warning
// (definition 13, severity 2) on block 3 of string 1.
constexpr int SouthStringScope[] = {20, 40};
constexpr int SouthBlockScope = 12, SouthBlock = 3;
constexpr int BlockWarningDefinition = 13;

// East, a second R3300 on its own simulator: string 1 of four blocks
// floating with float limits 12 to 14 V on each block, block LowBlock at
// 11 V. The reading-status check reads the blocks with their limits
// (firmware above the legacy versions, located connection strings), finds
// LowBlock below its low limit in every pass and reports string 1 "Alarm".
constexpr int EastBlocks = 4, LowBlock = 2;
constexpr int FloatState = 1;
constexpr std::uint16_t HealthyMillivolts = 13000, LowMillivolts = 11000;

// West, a third R3300, strings 1 and 2, whose simulator is stopped before
// the server starts: its controller never answers.
constexpr int WestStrings[] = {1, 2};

void SetUpEast(TR3300Simulator &east)
{
    east.SetVersionInfo(Slave, "3.0.0", "5.4.2");
    east.SetSiteName(Slave, "East");
    east.SetCurrentTransducer(Slave, 1, 20, 30, 5, 1);
    east.SetTemperatureSensor(Slave, 1, 40, 5);
    east.SetStringConfig(Slave, 1, 1, EastBlocks, TR3300Simulator::TTransducer{0, 1},
                         TR3300Simulator::TTransducer{0, 1});
    east.SetStringLimits(Slave, 1, {.Low = 48, .High = 60, .FloatMin = 52});
    east.SetStringStatistics(Slave, 1, {{54, 1, 25}});
    east.SetStringStates(Slave, {{FloatState}});
    for (int block = 1; block <= EastBlocks; ++block)
        east.SetReadSequence(Slave, TR3300Simulator::TBank::Input, R3300_INPUT_MB_REALTIME_OTHER + block - 1,
                             {block == LowBlock ? LowMillivolts : HealthyMillivolts});
}

// An R3300 on the simulator's address and port, slave 1; its key, and the
// key of its connection settings in `link`.
int StoreR3300(const std::string &name, const TR3300Simulator &simulator, const std::string &address, int &link,
               const std::string &softwareVersion = "")
{
    link = Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &info) {
        info.SetHost(address);
        info.SetPort(simulator.Port());
        info.SetEnabled(true);
        info.SetMonitorType(1);
        info.SetTimeOut(TR3300HandlerWorld::TimeOutMs);
    });
    return Stored<TCvR3300>([&](TCvR3300 &r3300) {
        r3300.SetSiteName(name);
        r3300.SetConnectionInfoID(link);
        r3300.SetModBusAddress(Slave);
        r3300.SetMonitorType(1);
        r3300.SetSoftwareVersion(softwareVersion);
    });
}

nlohmann::json SouthAlarms()
{
    return {{"active_alarms",
             {{{"alarm_definition_id", BlockWarningDefinition},
               {"scope_hierarchy_id", SouthBlockScope},
               {"timestamp", 1700000000},
               {"timestamp_local", 1700003600},
               {"min", "11.90"},
               {"max", "nan"},
               {"range_v1", "12.00"},
               {"range_v2", "14.40"}}}},
            {"trp_status", nlohmann::json::array()}};
}

} // namespace

// The dashboard with four systems against the kit's daemon, the alarm
// manager on: North within its limits, South with a warning on string 1,
// East with a block out of its limits, West stopped.
class DashboardFourSystems : public DashboardClient {
protected:
    static void SetUpTestSuite()
    {
        FEastAddress = std::make_unique<TLoopbackAddress>(std::vector<int>{});
        FEast = std::make_unique<TR3300Simulator>(TR3300SimulatorOptions{.Address = FEastAddress->Text()});
        SetUpEast(*FEast);
        FWestAddress = std::make_unique<TLoopbackAddress>(std::vector<int>{});
        auto west = std::make_unique<TR3300Simulator>(TR3300SimulatorOptions{.Address = FWestAddress->Text()});
        TOtherOperatorCalls::SetUpTestSuite({{"AUTO CLEAR", "ENABLED", "Yes"}}, [&west](TR3300HandlerWorld &world) {
            for (const int n : NorthStrings)
                dashboard::StoreStringInput(world.R3300(), n);

            for (int i = 0; i < 2; ++i)
                dashboard::StoreStringInput(world.R3302(), i + 1, SouthStringScope[i]);
            dashboard::StoreInput(world.R3302(), dashboard::BlockVoltageType, 1, SouthBlock, "", SouthBlockScope);
            world.R3302Simulator().SetReply("GET", R3302SimPath::Alarms, SouthAlarms());

            FEastKey = StoreR3300("East", *FEast, FEastAddress->Text(), FEastLink, "v5.4.2");
            dashboard::StoreStringInput(FEastKey, 1);
            for (int block = 1; block <= EastBlocks; ++block)
                dashboard::StoreInput(FEastKey, dashboard::BlockVoltageType, 1, block,
                                      EncodeMBConnStringWithLocation(1, block, 0, 1, 1, block), 0,
                                      [](TDeviceInput &input) {
                                          input.SetFloatLimitLow(12);
                                          input.SetFloatLimitHigh(14);
                                      });

            int westLink = 0;
            FWestKey = StoreR3300("West", *west, FWestAddress->Text(), westLink);
            for (const int n : WestStrings)
                dashboard::StoreStringInput(FWestKey, n);
            west.reset();
        });
        OtherClient().ForceSiteStatusCheck(-2);
    }
    static void TearDownTestSuite()
    {
        TOtherOperatorCalls::TearDownTestSuite();
        FEast.reset();
        FEastAddress.reset();
        FWestAddress.reset();
    }

    static int North() { return World().R3300(); }
    static int South() { return World().R3302(); }
    static int East() { return FEastKey; }
    static int West() { return FWestKey; }

    // Until the last applied answer holds each system's state: the first
    // answers apply what the server's checks left, and a check under way
    // shows "Updating".
    void SettledView()
    {
        NewView();
        Settle();
    }
    void Settle()
    {
        const bool settled = RunUntil(
            [this] {
                const auto status = [this](int system, int string) {
                    const TStringPanels &slot = View->Panel(system)->StringPanel(string);
                    return slot.HasData ? slot.Status : QString();
                };
                return status(North(), 1) == "Okay" && status(North(), 3) == "Okay" &&
                       status(South(), 1) == "Warning" && status(South(), 2) == "Okay" &&
                       status(East(), 1) == "Alarm" && View->Panel(West())->SystemStatus() == "Offline" &&
                       status(West(), 1) == "Unknown" && status(West(), 2) == "Unknown" &&
                       View->lbOnline->text() == "3";
            },
            120s);
        ASSERT_TRUE(settled) << "online " << View->lbOnline->text().toStdString() << ", offline "
                             << View->lbOffline->text().toStdString();
    }
    TDashboardStringPanelState TileState(int system, int string) const
    {
        return View->Panel(system)->StringPanel(string).Panel->State();
    }

    static inline std::unique_ptr<TLoopbackAddress> FEastAddress, FWestAddress;
    static inline std::unique_ptr<TR3300Simulator> FEast;
    static inline int FEastKey = 0, FEastLink = 0, FWestKey = 0;
};

// The operator's view of the four: "Total Systems (4)", three online and
// West offline on red; one system each okay, in warning and in alarm, so
// each gauge stands at 1 of 3 under "Battery Status (3 Systems)"; West's
// tiles silver whatever its strings were, East's alarm flashing until Reset
// Display.
TEST_F(DashboardFourSystems, ShowsEachSystemsStateWithTheCountsAndGauges)
{
    SettledView();
    std::vector<int> rows = Keys(*View);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<int>{North(), South(), East(), West()}));
    EXPECT_EQ(View->gbTotalSystems->title(), "Total Systems (4)");
    EXPECT_EQ(View->lbOnline->text(), "3");
    EXPECT_EQ(View->lbOffline->text(), "1");
    EXPECT_EQ(View->lbDisabled->text(), "0");
    EXPECT_EQ(View->lbOffline->palette().color(QPalette::Window), QColor(233, 75, 59));
    EXPECT_EQ(View->lbOnline->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(View->gbBatteryStatus->title(), "Battery Status (3 Systems)");
    for (TVeltoGuage *guage : {&View->GuageOk(), &View->GuageWarning(), &View->GuageAlarm()}) {
        EXPECT_EQ(guage->Total(), 3);
        EXPECT_EQ(guage->Position(), 1);
    }
    // Tiles only for the strings the server lists, each system's own.
    EXPECT_FALSE(View->Panel(North())->StringPanel(2).HasData);
    EXPECT_FALSE(View->Panel(East())->StringPanel(2).HasData);
    EXPECT_EQ(View->MaxStringNumber(), 3);
    EXPECT_EQ(View->Header(0).MaxStringNumber(), 3);

    // The next animation steps show them.
    RunFor(2100ms);
    const struct {
        int System, String;
        TDashboardStringPanelState State;
    } tiles[] = {{North(), 1, PANEL_STATE_OK},      {North(), 3, PANEL_STATE_OK},      {South(), 1, PANEL_STATE_WARNING},
                 {South(), 2, PANEL_STATE_OK},      {East(), 1, PANEL_STATE_ALARM_FLASHING}, {West(), 1, PANEL_STATE_OFFLINE},
                 {West(), 2, PANEL_STATE_OFFLINE}};
    for (const auto &tile : tiles) {
        EXPECT_EQ(TileState(tile.System, tile.String), tile.State) << tile.System << "/" << tile.String;
        EXPECT_TRUE(View->Panel(tile.System)->StringPanel(tile.String).Panel->isVisible());
    }
    // East's new alarm flashes until Reset Display acknowledges it.
    View->anResetDisplay->trigger();
    RunFor(1100ms);
    EXPECT_EQ(TileState(East(), 1), PANEL_STATE_ALARM);
    SaveWindowShot(*View, "dashboard-four-systems");
}

// With debugging on, each applied answer writes a line per controller of
// the server's list, in its order: "[<string>=<status>|<last change>]" for
// each string the view holds, the time in the locale's long form.
TEST_F(DashboardFourSystems, TheDebugMemoListsEachControllersStrings)
{
    TVeltoClientIniConsts settings = VeltoClientIniConsts();
    settings.DebugEnabled = true;
    SetVeltoClientIniConsts(settings);
    SettledView();
    ASSERT_TRUE(View->mmDebug->isVisible());
    // A check of every system brings further answers.
    const int answers = View->DataCount();
    OtherClient().ForceSiteStatusCheck(-2);
    ASSERT_TRUE(RunUntil([&] { return View->DataCount() > answers; }, 30s));
    Settle();

    const auto group = [this](int system, int string) {
        const TStringPanels &slot = View->Panel(system)->StringPanel(string);
        const std::optional<TDateTimeParts> changed = TryDecodeDateTime(slot.LastStateChange);
        EXPECT_TRUE(changed) << system << "/" << string;
        const QString time = changed ? QLocale().toString(QTime(changed->Hour, changed->Minute, changed->Second),
                                                          QStringLiteral("HH:mm:ss"))
                                     : QString();
        return QStringLiteral("[%1=%2|%3]").arg(string).arg(slot.Status, time);
    };
    const QStringList expected{group(North(), 1) + group(North(), 3), group(South(), 1) + group(South(), 2),
                               group(East(), 1), group(West(), 1) + group(West(), 2)};
    const QStringList lines = View->mmDebug->toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.size(), View->DataCount() * expected.size()) << "a line per controller for each answer";
    EXPECT_EQ(lines.mid(lines.size() - expected.size()).join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_TRUE(expected[2].startsWith("[1=Alarm|")) << expected[2].toStdString();
}

// Without debugging the memo is hidden and stays empty.
TEST_F(DashboardFourSystems, WithoutDebuggingTheMemoStaysHiddenAndEmpty)
{
    TVeltoClientIniConsts settings = VeltoClientIniConsts();
    settings.DebugEnabled = false;
    SetVeltoClientIniConsts(settings);
    NewView();
    FirstAnswer();
    EXPECT_FALSE(View->mmDebug->isVisible());
    EXPECT_TRUE(View->mmDebug->toPlainText().isEmpty());
}

namespace {

// The laptop edition as the session sets it from the server's answer,
// while the object lives.
class TLaptopEdition {
public:
    TLaptopEdition() : FOld(LaptopModeEnabled()) { SetLaptopModeEnabled(true); }
    ~TLaptopEdition() { SetLaptopModeEnabled(FOld); }
    TLaptopEdition(const TLaptopEdition &) = delete;
    TLaptopEdition &operator=(const TLaptopEdition &) = delete;

private:
    const bool FOld;
};

} // namespace

// The laptop edition shows a row only while its system's connection is
// enabled; the rows after it close up. The full edition shows every row.
// Another operator disables East's connection and enables it again; the
// rows follow at the next synchronisation (10 s). Last: East's checks
// change while it is disabled.
TEST_F(DashboardFourSystems, TheLaptopEditionHidesTheRowsOfDisabledConnections)
{
    const auto setEnabled = [this](bool enabled) {
        const std::unique_ptr<TConnectionInfo> link = OtherClient().GetConnectionInfo(FEastLink);
        ASSERT_NE(link, nullptr);
        {
            TItemUpdate bracket(*link);
            link->SetEnabled(enabled);
        }
        OtherClient().SaveConnectionInfo(*link);
        ASSERT_TRUE(RunUntil([&] { return Client->Controllers().GetEnabled(East()) == enabled; }, 30s))
            << "the registry hears of it";
        RunFor(10100ms);
    };
    const auto shown = [this](int system) { return !View->Panel(system)->isHidden(); };
    const struct TEnable {
        TEnable(std::function<void(bool)> set) : Set(std::move(set)) {}
        ~TEnable() { Set(true); }
        std::function<void(bool)> Set;
    } enableAgain{setEnabled};

    NewView();
    setEnabled(false);
    EXPECT_TRUE(shown(East())) << "the full edition";

    const TLaptopEdition laptop;
    RunFor(10100ms);
    ASSERT_NE(View->Panel(East()), nullptr);
    EXPECT_FALSE(shown(East()));
    for (const int other : {North(), South(), West()})
        EXPECT_TRUE(shown(other)) << other;
    // East came first; the others flow up into its place.
    ASSERT_EQ(Keys(*View).front(), East());
    std::vector<QRect> places;
    for (TDashboardPanel *row : View->Panels())
        if (shown(row->R3300ID()))
            places.push_back(row->geometry());
    ASSERT_EQ(places.size(), 3u);
    const int columnWidth = (View->sbDashboard->viewport()->width() - 4) / View->AppliedLayout().ColumnCount;
    for (std::size_t i = 0; i < places.size(); ++i)
        EXPECT_EQ(places[i].topLeft(), QPoint(static_cast<int>(i % 2) * columnWidth,
                                              static_cast<int>(i / 2) * (places[i].height() + 2)))
            << i;

    setEnabled(true);
    EXPECT_TRUE(shown(East()));
}
