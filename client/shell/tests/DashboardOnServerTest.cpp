#include "client/shell/uDashBoard.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroClock.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uSecureAction.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/settings/uGeneralSettings.h"
#include "client/shell/uClientAlarmManager.h"
#include "client/shell/uDashboardHeaderPanel.h"
#include "client/shell/tests/DashboardWorld.h"
#include "client/testkit/LoggedInClient.h"
#include "client/testkit/OtherOperator.h"
#include "client/testkit/RecordingSoundPlayer.h"
#include "client/testkit/SimulatorScenarios.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uR3300AndConnection.h"
#include "model/users/uVeltoAction.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/WindowShot.h"
#include "testing/uFakeClock.h"
#include "testing/uLogCapture.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uTestSupport.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using namespace kroshare;
using namespace model;

namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// The bus messages of the names, as they are sent.
class TBusRecord {
public:
    explicit TBusRecord(std::vector<std::string> names)
    {
        FListener.SetOnMessage([this](TCVLocalMessage &, const std::string &name, const std::string &data) {
            const std::lock_guard guard(FLock);
            FMessages.emplace_back(name, data);
        });
        for (const std::string &name : names)
            FListener.Messages().Add(name);
    }
    ~TBusRecord() { FListener.SetEnabled(false); }
    std::vector<std::pair<std::string, std::string>> Messages() const
    {
        const std::lock_guard guard(FLock);
        return FMessages;
    }

private:
    mutable std::mutex FLock;
    std::vector<std::pair<std::string, std::string>> FMessages;
    TCVLocalMessage FListener{"DashboardTestBus"};
};

// An R3302 thermal-runaway alarm as the server's alarm manager pushes it:
// the controller, string, alarm definition, signal flag and pending start.
json ThermalAlarm(int key, int r3302, int string, int definition, bool hasSignal, TDateTime pendingStart)
{
    return json::array({"TCvEvR3302", 0, key, r3302, 2, 1013, 3, string, 0, "A  ", "", 46000.25, 46000.5,
                        46000.75, pendingStart.Value, 1, 1, 3, 1, 41, "", "0", "0", definition, 601, true, false,
                        0.0, hasSignal, pendingStart.Value});
}

// North's strings: a string voltage input each, as a configured R3300 has.
constexpr int NorthStrings[] = {1, 3};

void PushAlarms(const std::vector<json> &elements)
{
    TCVLocalMessage::SendMessage("MLEVENT_PUSH_CLIENT_INIT", json{{"alarms", elements}}.dump());
}

} // namespace

// The dashboard against the kit's daemon: North (R3300) and South (R3302)
// on their simulators, North with strings 1 and 3.
class DashboardOnServer : public DashboardClient {
protected:
    static void SetUpTestSuite()
    {
        TOtherOperatorCalls::SetUpTestSuite({}, [](TR3300HandlerWorld &world) {
            for (const int n : NorthStrings)
                dashboard::StoreStringInput(world.R3300(), n);
        });
        // The status cache holds entries once the server has checked its systems.
        OtherClient().ForceSiteStatusCheck(-2);
        ASSERT_TRUE(WaitFor([] { return OtherClient().GetStatusCacheLastUpdate().Value > 0; }, 30s));
    }
};

// The server's status-cache time is read at most once every 4 s on the
// client's clock; the first request asks for every entry (since 0), and
// while the cache time stands still nothing more is requested.
TEST_F(DashboardOnServer, AsksForTheCacheTimeEvery4SecondsAndForEntriesOnlyWhenItMoved)
{
    TLogCapture capture;
    const auto timeCalls = [] { return TLogCapture::Containing("RPC:RPC_GETSTATUSCACHE_LASTUPDATE").size(); };
    NewView();
    RunFor(3900ms);
    EXPECT_EQ(timeCalls(), 0u);
    EXPECT_EQ(View->RequestCount(), 0);
    RunFor(200ms);
    EXPECT_EQ(timeCalls(), 1u);
    ASSERT_EQ(View->RequestCount(), 1);
    // The request went out with the since-date as it stood: 0.
    EXPECT_EQ(View->LastUpdate().Value, 0.0);
    FirstAnswer();
    EXPECT_GT(View->LastUpdate().Value, 0.0);
    EXPECT_TRUE(View->Broker().Registered(World().R3300()));
    EXPECT_EQ(View->gbTotalSystems->title(), "Total Systems (2)");

    // The server's own checks may move the cache time now and then: a
    // window in which it stood still shows no request.
    bool stood = false;
    for (int attempt = 0; attempt < 5 && !stood; ++attempt) {
        const TDateTime before = OtherClient().GetStatusCacheLastUpdate();
        const std::size_t calls = timeCalls();
        const int requests = View->RequestCount();
        RunFor(20s);
        const std::size_t made = timeCalls() - calls;
        const TDateTime after = OtherClient().GetStatusCacheLastUpdate();
        EXPECT_GE(made, 4u);
        EXPECT_LE(made, 5u);
        if (before == after && View->LastUpdate() >= before) {
            stood = true;
            EXPECT_EQ(View->RequestCount(), requests);
        }
    }
    EXPECT_TRUE(stood) << "the status cache never stood still for 20 s";

    // A forced check moves it: the next request asks from the last answer's time.
    const TDateTime applied = View->LastUpdate();
    const int requests = View->RequestCount();
    OtherClient().ForceSiteStatusCheck(-2);
    ASSERT_TRUE(RunUntil([&] { return OtherClient().GetStatusCacheLastUpdate() > applied; }));
    ASSERT_TRUE(RunUntil([&] { return View->RequestCount() > requests; }));
    EXPECT_GE(View->LastUpdate().Value, applied.Value);
}

// One row per listed system in list order, each with its name; from the
// first answer on every string the server lists has a tile.
TEST_F(DashboardOnServer, ShowsARowPerSystemInListOrderWithTilesFromTheFirstAnswer)
{
    NewView();
    EXPECT_EQ(Keys(*View), ListedKeys());
    EXPECT_EQ(View->Panel(World().R3300())->SiteName(), "North");
    EXPECT_EQ(View->Panel(World().R3302())->SiteName(), "South");
    EXPECT_FALSE(View->pnNoSystems->isVisible());
    TDashboardPanel &north = *View->Panel(World().R3300());
    RunFor(1100ms);
    for (int n = 1; n <= TDashboardPanel::MaxStrings; ++n)
        EXPECT_FALSE(north.StringPanel(n).HasData) << n;
    FirstAnswer();
    RunFor(1100ms);
    for (int n = 1; n <= TDashboardPanel::MaxStrings; ++n) {
        const bool listed = n == 1 || n == 3;
        const TStringPanels &tile = north.StringPanel(n);
        EXPECT_EQ(tile.HasData, listed) << n;
        ASSERT_NE(tile.Panel, nullptr);
        EXPECT_EQ(tile.Panel->isVisible(), listed) << n;
    }
    EXPECT_EQ(View->MaxStringNumber(), 3);
    EXPECT_EQ(View->Header(0).MaxStringNumber(), 3);
}

// "CLEVENT_R3300DELETED" takes the row away at once; a key without a row
// changes nothing.
TEST_F(DashboardOnServer, TheDeletedMessageRemovesThatRowOnly)
{
    NewView();
    const std::vector<int> before = Keys(*View);
    TCVLocalMessage::SendMessage("CLEVENT_R3300DELETED", "987654");
    EXPECT_EQ(Keys(*View), before);
    TCVLocalMessage::SendMessage("CLEVENT_R3300DELETED", std::to_string(World().R3302()));
    EXPECT_EQ(View->Panel(World().R3302()), nullptr);
    EXPECT_FALSE(View->Broker().Registered(World().R3302()));
    EXPECT_NE(View->Panel(World().R3300()), nullptr);
}

// Refresh, Reset Display and Compact follow the level's rights; a level
// denied 103 whose Refresh runs all the same meets the server's refusal.
TEST_F(DashboardOnServer, CommandsFollowTheRightsAndTheServerRefusesADeniedRefresh)
{
    NewView();
    for (TSecureAction *action : {View->anRefresh, View->anResetDisplay, View->anCompact})
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();

    const int guestLevel = AccessLevelOf(World().Guest().UserID);
    SetLevelRight(guestLevel, ACTION_DASHBOARD_REFRESH, false);
    SetLevelRight(guestLevel, ACTION_DASHBOARD_COMPACT, false);
    LogInAs(World().Guest());
    NewView();
    EXPECT_FALSE(View->anRefresh->isEnabled());
    EXPECT_FALSE(View->anCompact->isEnabled());
    EXPECT_TRUE(View->anResetDisplay->isEnabled());
    View->anRefresh->setEnabled(true);
    View->anRefresh->trigger();
    EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{"Access denied: RPC_FORCESTATUSCHECK"});
    SetLevelRight(guestLevel, ACTION_DASHBOARD_REFRESH, true);
    SetLevelRight(guestLevel, ACTION_DASHBOARD_COMPACT, true);

    LogInAs(World().Guest());
    NewView();
    Dialogs->Clear();
    View->anRefresh->trigger();
    EXPECT_TRUE(Dialogs->Messages().empty());
}

TEST_F(DashboardOnServer, CompactTogglesTheCaptionAndAsksTheMainWindow)
{
    NewView();
    TBusRecord bus({"CLEVENT_MAXIMIZE_MINIMIZE_DASHBOARD"});
    EXPECT_EQ(View->anCompact->text(), "Compact");
    View->anCompact->trigger();
    EXPECT_EQ(View->anCompact->text(), "Full View");
    View->anCompact->trigger();
    EXPECT_EQ(View->anCompact->text(), "Compact View");
    EXPECT_EQ(bus.Messages(), (std::vector<std::pair<std::string, std::string>>{
                                  {"CLEVENT_MAXIMIZE_MINIMIZE_DASHBOARD", "DASHBOARD_MINIMIZE"},
                                  {"CLEVENT_MAXIMIZE_MINIMIZE_DASHBOARD", "DASHBOARD_MAXIMIZE"}}));
}

// A click on a tile names the system and string; "More" on a socket
// connection opens the controller's page.
TEST_F(DashboardOnServer, ATileClickAsksForTheStringsDetailAndMoreOpensTheControllersPage)
{
    NewView();
    FirstAnswer();
    RunFor(1100ms);
    TBusRecord bus({"CLEVENT_CALL_STATUS_DETAIL"});
    const int string = 3;
    TDashboardStringPanel *tile = View->Panel(World().R3300())->StringPanel(string).Panel;
    ASSERT_TRUE(tile && tile->isVisible());
    const QPointF centre(tile->width() / 2.0, tile->height() / 2.0);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, tile->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(tile, &release);
    EXPECT_EQ(bus.Messages(), (std::vector<std::pair<std::string, std::string>>{
                                  {"CLEVENT_CALL_STATUS_DETAIL", "R3300ID=" + std::to_string(World().R3300()) +
                                                                     ";STRING=" + std::to_string(string) + ";"}}));
}

// Thermal-runaway alarms of the client alarm cache, pushed as the server
// pushes them, reach the rows at the next status check: a warning on string
// 5 counts down, a signalled alarm on string 7 wins; definition 97 and
// string 0 change nothing; among equals the first alarm's time is used.
TEST_F(DashboardOnServer, ThermalRunawayAlarmsSetTheRowsAndTheOverallStatus)
{
    NewView();
    const int south = World().R3302();
    TDashboardPanel &row = *View->Panel(south);
    const auto settle = [this] { RunFor(5100ms); };
    PushAlarms({ThermalAlarm(9001, south, 5, 97, true, Now() + 60.0 / 86400.0),
                ThermalAlarm(9002, south, 0, 94, true, Now() + 60.0 / 86400.0)});
    settle();
    EXPECT_EQ(View->GetOverallThermalRunawayStatus(), 0);
    EXPECT_NE(row.DisplayMode(), DASHBOARD_PANEL_MODE_THERMAL);

    // The first of two warnings on string 5 decides the time, 90 s ahead of
    // the next check and animation step.
    const TDateTime ahead = Now() + (90.0 + 5.1) / 86400.0;
    PushAlarms({ThermalAlarm(9003, south, 5, 94, true, ahead),
                ThermalAlarm(9004, south, 5, 95, true, ahead + 600.0 / 86400.0)});
    settle();
    EXPECT_EQ(View->GetOverallThermalRunawayStatus(), DASHBOARD_PANEL_THERMAL_RUNAWAY_WARNING);
    EXPECT_EQ(row.DisplayMode(), DASHBOARD_PANEL_MODE_THERMAL);
    const TStringPanels &five = row.StringPanel(5);
    EXPECT_EQ(five.ThermalRunawayStatus, DASHBOARD_PANEL_THERMAL_RUNAWAY_WARNING);
    EXPECT_TRUE(five.ThermalRunawayHasTimestamp);
    EXPECT_NEAR(five.ThermalRunawayTimestamp.Value, ahead.Value, 1e-9);

    PushAlarms({ThermalAlarm(9005, south, 7, 98, false, Now())});
    settle();
    EXPECT_EQ(View->GetOverallThermalRunawayStatus(), DASHBOARD_PANEL_THERMAL_RUNAWAY_SIGNALLED);
    EXPECT_EQ(row.StringPanel(7).ThermalRunawayStatus, DASHBOARD_PANEL_THERMAL_RUNAWAY_SIGNALLED);
    EXPECT_EQ(View->Panel(World().R3300())->OverallThermalRunawayStatus(), DASHBOARD_PANEL_THERMAL_RUNAWAY_NONE);

    // "More" opens South's web page: its connection is a socket on port 80
    // of the simulator's address, which the address leaves out.
    ASSERT_EQ(World().R3302Simulator().Port(TR3302Listener::Http), 80);
    const QRect more = row.MoreRect();
    ASSERT_FALSE(more.isEmpty());
    const QPointF at = QRectF(more).center();
    QMouseEvent click(QEvent::MouseButtonRelease, at, row.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&row, &click);
    EXPECT_EQ(Dialogs->Opened(), std::vector<std::string>{"http://" + World().R3302Simulator().Address()});

    // Lowered, the row goes back to none.
    std::vector<json> lowered;
    for (const int key : {9001, 9002, 9003, 9004, 9005}) {
        json element = ThermalAlarm(key, south, 1, 94, false, Now());
        element[1] = 1;
        lowered.push_back(element);
    }
    PushAlarms(lowered);
    settle();
    EXPECT_EQ(View->GetOverallThermalRunawayStatus(), 0);
}

// The sound plays for a new unacknowledged alarm (looping as set), stops at
// the tick after Reset Display unless an alarm changed after it, and plays
// nothing while disabled or without its file. The rows are driven in-process
// between ticks, as the server does not raise system alarms on demand.
TEST_F(DashboardOnServer, TheAlarmSoundFollowsNewUnacknowledgedAlarms)
{
    const TTempFolder folder;
    const std::string file = (folder.Path() / "alarm.wav").string();
    WriteWholeFile(file, "RIFF");
    const auto settings = [&](bool enabled, const std::string &name, bool loop) {
        TVeltoClientIniConsts s = VeltoClientIniConsts();
        s.DashboardSoundEnabled = enabled;
        s.DashboardSoundFileName = name;
        s.DashboardSoundLoop = loop;
        SetVeltoClientIniConsts(s);
    };
    NewView();
    TDashboardPanel &row = *View->Panel(World().R3300());
    const auto raise = [&](double changed) {
        const std::unique_ptr<TDashboardStatus> status = TDashboardStatus::Create();
        status->SetR3300ID(World().R3300());
        status->SetSystemStatus("Online");
        status->SetAlarmStatus("Alarm");
        status->SetAlarmStatusLastChange(TDateTime(changed));
        status->EndUpdate();
        row.UpdateStatus(*status);
    };

    settings(false, file, true);
    raise(46000.0);
    View->AnimationTimerTimer();
    EXPECT_TRUE(Sound->Calls.empty());

    settings(true, (folder.Path() / "missing.wav").string(), true);
    raise(46001.0);
    View->AnimationTimerTimer();
    EXPECT_TRUE(Sound->Calls.empty());

    settings(true, file, true);
    raise(46002.0);
    View->AnimationTimerTimer();
    EXPECT_EQ(Sound->Calls, std::vector<std::string>{"loop " + file});
    // The same alarm at the next tick: nothing more.
    View->AnimationTimerTimer();
    EXPECT_EQ(Sound->Calls.size(), 1u);

    View->anResetDisplay->trigger();
    View->AnimationTimerTimer();
    EXPECT_EQ(Sound->Calls.back(), "stop");
    EXPECT_FALSE(View->SoundPlaying());

    // Reset, then the alarm changes again before the tick: it plays on.
    settings(true, file, false);
    raise(46003.0);
    View->anResetDisplay->trigger();
    raise(46004.0);
    View->AnimationTimerTimer();
    EXPECT_EQ(Sound->Calls.back(), "play " + file);
    EXPECT_TRUE(View->SoundPlaying());
}

// "Configure Layout..." opens the general settings on "Dashboard"; the
// layout chosen there applies at the next animation tick.
TEST_F(DashboardOnServer, ConfigureLayoutOpensTheDashboardPageAndTheNextTickAppliesIt)
{
    NewView();
    RunFor(1100ms);
    ASSERT_EQ(View->AppliedLayout().ColumnCount, 2);
    std::string section;
    OnNextModal([&](QWidget &modal) {
        auto &settings = dynamic_cast<TfrmGeneralSettings &>(modal);
        section = settings.CurrentSection();
        settings.seColumns->setValue(3);
        settings.btnOkClick();
    });
    View->lbConfigureLayout->linkActivated(QStringLiteral("layout"));
    EXPECT_EQ(section, "Dashboard");
    EXPECT_EQ(VeltoClientIniConsts().DashboardColumnCount, 3);
    EXPECT_EQ(View->AppliedLayout().ColumnCount, 2);
    RunFor(1100ms);
    EXPECT_EQ(View->AppliedLayout().ColumnCount, 3);
    const int columnWidth = (View->sbDashboard->viewport()->width() - 4) / 3;
    EXPECT_EQ(View->Panel(World().R3300())->width(), columnWidth);
    EXPECT_EQ(View->Panel(World().R3302())->x(), columnWidth);
}

// The maintenance message opens "Controller Upgrade.pdf" (firmware) or
// "Controller Stepping.pdf" (CPU) from the program folder; a missing
// document or another mode opens nothing.
TEST_F(DashboardOnServer, MaintenanceClicksOpenTheDocumentsOfTheProgramFolder)
{
    const TTempFolder program;
    const char *old = std::getenv("VELTO_HOME");
    const std::string before = old ? old : "";
    ::setenv("VELTO_HOME", program.Path().c_str(), 1);
    WriteWholeFile(program.Path() / "Controller Upgrade.pdf", "%PDF-1.4");
    NewView();
    TDashboardPanel &row = *View->Panel(World().R3300());
    const auto clickMessage = [&](const char *maintenance) {
        const std::unique_ptr<TDashboardStatus> status = TDashboardStatus::Create();
        status->SetR3300ID(World().R3300());
        status->SetSystemStatus("Online");
        status->SetMaintenanceStatus(maintenance);
        status->EndUpdate();
        row.UpdateStatus(*status);
        row.Animate(1);
        const QPointF at = QRectF(row.MessageRect()).center();
        QMouseEvent click(QEvent::MouseButtonRelease, at, row.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&row, &click);
    };
    clickMessage("Firmware");
    EXPECT_EQ(Dialogs->Opened(), std::vector<std::string>{(program.Path() / "Controller Upgrade.pdf").string()});
    clickMessage("CPU");
    clickMessage("Disk");
    EXPECT_EQ(Dialogs->Opened().size(), 1u);
    WriteWholeFile(program.Path() / "Controller Stepping.pdf", "%PDF-1.4");
    clickMessage("CPU");
    EXPECT_EQ(Dialogs->Opened().back(), (program.Path() / "Controller Stepping.pdf").string());
    if (old)
        ::setenv("VELTO_HOME", before.c_str(), 1);
    else
        ::unsetenv("VELTO_HOME");
}

// South deleted by another operator loses its row at the next
// synchronisation; saved again, its row comes back after North's.
TEST_F(DashboardOnServer, SystemsDeletedAndSavedOnTheServerFollowAtTheNextSynchronisation)
{
    NewView();
    const int south = World().R3302();
    ASSERT_EQ(Keys(*View), (std::vector<int>{World().R3300(), south}));
    OtherClient().DeleteR3300(south);
    ASSERT_TRUE(RunUntil([&] { return View->Panel(south) == nullptr; }, 30s));
    EXPECT_FALSE(View->Broker().Registered(south));
    EXPECT_EQ(Keys(*View), std::vector<int>{World().R3300()});

    const auto bundle = TR3300AndConnection::Create();
    bundle->EndUpdate();
    bundle->SetR3300(OtherClient().GetR3300(south));
    bundle->SetConnectionInfo(OtherClient().GetConnectionInfo(World().R3302Link()));
    ASSERT_TRUE(bundle->GetR3300() && bundle->GetConnectionInfo());
    {
        TItemUpdate bracket(*bundle->GetR3300());
        bundle->GetR3300()->SetDeleted(false);
    }
    {
        TItemUpdate bracket(*bundle->GetConnectionInfo());
        bundle->GetConnectionInfo()->SetDeleted(false);
    }
    OtherClient().SaveR3300(*bundle);
    ASSERT_TRUE(RunUntil([&] { return View->Panel(south) != nullptr; }, 30s));
    EXPECT_EQ(Keys(*View), ListedKeys());
    EXPECT_EQ(View->Panel(south)->SiteName(), "South");
}

// What the operator sees, with South's simulator stopped: North online with
// its two tiles, South offline, the offline count on red; saved as
// /tmp/k80-dashboard.png.
TEST_F(DashboardOnServer, Screenshot)
{
    NewView();
    FirstAnswer();
    scenario::Silence(World().R3302Simulator());
    OtherClient().ForceSiteStatusCheck(-2);
    // The check of all systems may show North offline for a moment too.
    const bool offline =
        RunUntil([this] { return View->lbOffline->text() == "1" && View->lbOnline->text() == "1"; }, 60s);
    RunFor(2100ms);
    SaveWindowShot(*View, "dashboard-one-offline");
    scenario::Answer(World().R3302Simulator());
    ASSERT_TRUE(offline) << View->lbOffline->text().toStdString();
    EXPECT_EQ(View->gbTotalSystems->title(), "Total Systems (2)");
    EXPECT_EQ(View->lbOffline->palette().color(QPalette::Window), QColor(233, 75, 59));
    EXPECT_EQ(View->lbOnline->text(), "1");
    OtherClient().ForceSiteStatusCheck(-2);
}
