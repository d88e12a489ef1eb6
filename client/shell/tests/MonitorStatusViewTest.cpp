#include "client/shell/uMonitorStatusView.h"

#include "KroShare/uCVLocalMessage.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientMonitorQueue.h"
#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uSecureAction.h"
#include "client/foundation/uVeltoClientTimer.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/reporting/uDetailedStatusForm.h"
#include "client/settings/uSiteLogEntryDialog.h"
#include "client/shell/uAlarmStatus.h"
#include "client/shell/tests/StatusOverviewWorld.h"
#include "client/shell/uStatusOverview.h"
#include "client/testkit/FakeClockSteps.h"
#include "client/testkit/LoggedInClient.h"
#include "client/testkit/MainWindowClient.h"
#include "client/testkit/SimulatorScenarios.h"
#include "model/inputs/uMeasurementTypes.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/WindowShot.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "testing/uFakeClock.h"
#include "testing/uScriptedDialogs.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

using namespace kroshare;
using namespace model;
using namespace server;

// The monitor status view against the server and the simulated R3300 (the
// alarm manager off): its pages by tag and by the bus messages, one view
// for Summary and Detail, the error panel of a failed request and Retry on
// every page, the clear-alarms button, and the log entry dialog.
namespace {

using namespace std::chrono_literals;
using TPage = TMonitorStatusView::TPage;

std::string Request(int system) { return "R3300ID=" + std::to_string(system) + ";"; }

// The view under test, shown and selected as the main window leaves it, and
// the steps of the fake clock that bring its answers in. The test thread's
// only.
class ShownMonitorView : public TFakeClockSteps {
protected:
    explicit ShownMonitorView(TFakeClock &clock) : TFakeClockSteps(clock) {}

    TMonitorStatusView &ShowView(int width, int height)
    {
        View = std::make_unique<TMonitorStatusView>();
        View->resize(width, height);
        View->show();
        View->SetFormSelected(true);
        QApplication::processEvents();
        return *View;
    }

    std::unique_ptr<TMonitorStatusView> View;
};

class MonitorStatusViewOnServer : public R3300HandlerCalls, protected ShownMonitorView {
protected:
    MonitorStatusViewOnServer() : ShownMonitorView(Clock) {}

    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    void TearDown() override
    {
        View.reset();
        Client.reset();
        ClearClientDialogs();
        scenario::Answer(World().R3300Simulator());
    }

    // The view alone after a login as the user, on the injected clock.
    TMonitorStatusView &MakeView(const TDaemonUser &user)
    {
        SetClientDialogs(Dialogs);
        Client = std::make_unique<TLoggedInClient>(World(), user);
        return ShowView(1200, 800);
    }

    TFakeClock Clock{std::chrono::system_clock::now()};
    std::shared_ptr<TScriptedDialogs> Dialogs = std::make_shared<TScriptedDialogs>();
    std::unique_ptr<TLoggedInClient> Client;
};

TEST_F(MonitorStatusViewOnServer, PagesByTagAndMessagesInOneViewForSummaryAndDetail)
{
    const TClientInstallation installation(World(), {});
    TMainWindowClient client;
    TMainForm &window = client.Window();
    ASSERT_TRUE(client.RunUntil([&] { return window.LoggedOn(); }));
    window.resize(1280, 860);

    window.Command("anStatusOverview").trigger();
    auto *view = dynamic_cast<TMonitorStatusView *>(window.ActiveForm());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->CurrentPage(), TPage::Overview);
    EXPECT_TRUE(view->FormSelected());
    EXPECT_TRUE(view->StatusOverviewForm().FormSelected());
    // No system yet: the pages follow 0 and ask nothing; nothing to save.
    EXPECT_EQ(view->StatusOverviewForm().R3300ID(), 0);
    UpdateSecureActions(*view);
    EXPECT_FALSE(view->aSaveReport->isEnabled());

    window.Command("anDetailedStatus").trigger();
    EXPECT_EQ(window.ActiveForm(), view) << "one view for both commands";
    EXPECT_EQ(view->CurrentPage(), TPage::Detail);
    EXPECT_TRUE(view->DetailedStatusForm().FormSelected());

    const int north = World().R3300();
    TCVLocalMessage::SendMessage("CLEVENT_CALL_STATUS_ALARMS_FORM", Request(north));
    EXPECT_EQ(view->CurrentPage(), TPage::Alarms);
    ASSERT_NE(view->SelectedSite(), nullptr);
    EXPECT_EQ(view->SelectedSite()->GetR3300ID(), north);
    EXPECT_EQ(view->AlarmsForm().R3300ID(), north);
    UpdateSecureActions(*view);
    EXPECT_TRUE(view->aClearAllAlarms->isVisible()) << "RPC_GETALARMSMETHOD answers false";
    EXPECT_FALSE(view->aSaveReport->isVisible());
    client.RunFor(2s);
    client.Shot("monitor-alarms-window");

    TCVLocalMessage::SendMessage("CLEVENT_CALL_STATUS_OVERVIEW_FORM", Request(north));
    EXPECT_EQ(view->CurrentPage(), TPage::Overview);
    EXPECT_EQ(view->StatusOverviewForm().R3300ID(), north);
    UpdateSecureActions(*view);
    EXPECT_FALSE(view->aClearAllAlarms->isVisible());
    EXPECT_TRUE(view->aSaveReport->isVisible());
    client.RunFor(4s);
    client.Shot("monitor-overview");

    TCVLocalMessage::SendMessage("CLEVENT_CALL_STATUS_DETAIL_FORM", Request(north) + "STRING=2;");
    EXPECT_EQ(view->CurrentPage(), TPage::Detail);
    EXPECT_EQ(view->DetailedStatusForm().R3300ID(), north);
    EXPECT_EQ(view->DetailedStatusForm().StringNumber(), 2);
    client.RunFor(3s);
    client.Shot("monitor-detail");

    // Another view shown: the pages stop asking.
    window.Command("anHomeView").trigger();
    EXPECT_FALSE(view->FormSelected());
    EXPECT_FALSE(view->DetailedStatusForm().FormSelected());

    // A payload without ";" names system 0, which the cache does not know.
    window.Command("anStatusOverview").trigger();
    TCVLocalMessage::SendMessage("CLEVENT_CALL_STATUS_OVERVIEW_FORM", "R3300ID=" + std::to_string(north));
    EXPECT_EQ(view->SelectedSite(), nullptr);
    EXPECT_LE(view->Sites().Selected(), 0) << "the picker on \"Select System...\"";
    EXPECT_LT(view->StatusOverviewForm().R3300ID(), 0);
}

// A stopped controller: the request fails, collection stops with the
// failure in the error panel, nothing more is asked until Retry, which
// resumes polling. On each page.
TEST_F(MonitorStatusViewOnServer, AFailureFillsTheErrorPanelAndRetryResumesPollingOnEveryPage)
{
    TMonitorStatusView &view = MakeView(World().User());
    const int north = World().R3300();
    struct TCase {
        TPage Page;
        // The page's position in its request cycle, which moves on with
        // each request it queues.
        std::function<int()> Position;
    };
    const TCase cases[] = {
        {TPage::Alarms, [&] { return view.AlarmsForm().JobTypeIndex(); }},
        {TPage::Overview, [&] { return view.StatusOverviewForm().RequestIndex(); }},
    };
    // Two alarms in the controller's slots for the alarms page.
    TR3300Simulator &simulator = World().R3300Simulator();
    simulator.SetAlarmDetail(TR3300HandlerWorld::R3300Slave, 3,
                             TR3300Simulator::TAlarmDetailSlot{.Category = 1, .Location = 2, .String = 1,
                                                               .Time = "2026-11-30 08:15:00", .MinLimit = 10,
                                                               .MaxLimit = 40});
    simulator.SetAlarmDetail(TR3300HandlerWorld::R3300Slave, 11,
                             TR3300Simulator::TAlarmDetailSlot{.Category = 2, .Location = 1, .String = 1,
                                                               .Time = "2026-12-01 21:40:10"});
    simulator.SetActiveAlarms(TR3300HandlerWorld::R3300Slave, {3, 11});
    for (const TCase &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Page));
        // Requests counted at every step by the moves of the position.
        int requests = 0;
        int last = c.Position();
        OnStep = [&] {
            if (const int now = c.Position(); now != last) {
                last = now;
                ++requests;
            }
        };
        view.SetID(north);
        view.DisplayForm(c.Page);
        ASSERT_TRUE(view.Cycle());
        const int first = requests;
        ASSERT_TRUE(RunUntil([&] { return requests > first + 1; })) << "polling";
        if (c.Page == TPage::Alarms) {
            EXPECT_TRUE(RunUntil([&] { return view.AlarmsForm().AlarmData().Count() == 2; }, 20s));
            SaveWindowShot(view, "monitor-alarms");
        }

        scenario::Silence(World().R3300Simulator());
        ASSERT_TRUE(RunUntil([&] { return !view.pnlException->isHidden(); }));
        EXPECT_FALSE(view.Cycle());
        const std::string details = view.lblCommError_Details->toPlainText().toStdString();
        EXPECT_EQ(details.substr(0, details.find('\n')), "ERPCServerException") << details;
        EXPECT_GT(details.size(), std::string("ERPCServerException\n").size()) << "and its message";
        if (c.Page == TPage::Alarms)
            SaveWindowShot(view, "monitor-error");
        const int stopped = requests;
        RunFor(15s);
        EXPECT_EQ(requests, stopped) << "nothing asked while the panel stands";

        scenario::Answer(World().R3300Simulator());
        view.btnRetry->click();
        EXPECT_TRUE(view.pnlException->isHidden());
        EXPECT_TRUE(view.Cycle());
        EXPECT_TRUE(RunUntil([&] { return requests > stopped + 1; })) << "polling again";
        EXPECT_TRUE(view.pnlException->isHidden());
        SaveWindowShot(view, c.Page == TPage::Alarms ? "monitor-retried-alarms" : "monitor-retried-overview");
        OnStep = {};
    }
    simulator.SetActiveAlarms(TR3300HandlerWorld::R3300Slave, {});
}

TEST_F(MonitorStatusViewOnServer, LogEntryOpensTheSiteLogDialogForThePagesSystem)
{
    TMonitorStatusView &view = MakeView(World().User());
    UpdateSecureActions(view);
    view.aSiteLogEntry->trigger();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no system, no dialog";

    const int north = World().R3300();
    view.SetID(north);
    view.DisplayForm(TPage::Alarms);
    int shownFor = 0;
    OnNextModal([&](QWidget &modal) {
        auto &dialog = dynamic_cast<TSiteLogEntryDialog &>(modal);
        shownFor = dialog.R3300ID();
        dialog.reject();
    });
    UpdateSecureActions(view);
    view.aSiteLogEntry->trigger();
    EXPECT_EQ(shownFor, north);

    // On the detail page: a general comment.
    view.DisplayForm(TPage::Detail);
    bool general = false;
    OnNextModal([&](QWidget &modal) {
        auto &dialog = dynamic_cast<TSiteLogEntryDialog &>(modal);
        shownFor = dialog.R3300ID();
        general = dialog.rbGeneral->isChecked();
        dialog.reject();
    });
    shownFor = 0;
    UpdateSecureActions(view);
    view.aSiteLogEntry->trigger();
    EXPECT_EQ(shownFor, north);
    EXPECT_TRUE(general);
}

// The seeded Guest holds 402 but not ACTION_SITE_CONFIG_LOG_ADD: the dialog
// opens, the server refuses the save and the view shows the refusal.
TEST_F(MonitorStatusViewOnServer, TheGuestsLogEntryIsRefusedByTheServer)
{
    TMonitorStatusView &view = MakeView(World().Guest());
    view.SetID(World().R3300());
    UpdateSecureActions(view);
    ASSERT_TRUE(view.aSiteLogEntry->isEnabled());
    OnNextModal([&](QWidget &modal) {
        auto &dialog = dynamic_cast<TSiteLogEntryDialog &>(modal);
        dialog.rbGeneral->click();
        dialog.mmGeneralComment->setPlainText("Visited");
        dialog.bnOk->click();
        dialog.reject();
    });
    view.aSiteLogEntry->trigger();
    // A server refusal while the view is shown reaches its error panel.
    EXPECT_FALSE(view.pnlException->isHidden());
    EXPECT_EQ(view.lblCommError_Details->toPlainText().toStdString(),
              "ERPCServerException\nAccess denied: RPC_SAVE_SITE_LOG");
}

// The view over the status overview's world: West is system 12 with four
// strings; North gets digital inputs on its own unit and on unit 1.
class MonitorStatusViewWithStrings : public StatusOverviewWorld, protected ShownMonitorView {
protected:
    MonitorStatusViewWithStrings() : ShownMonitorView(Clock) {}

    void TearDown() override
    {
        View.reset();
        StatusOverviewWorld::TearDown();
    }

    // The view for the administrator the world logged in.
    TMonitorStatusView &MakeView() { return ShowView(1300, 860); }

    void Shot(const std::string &name)
    {
        QApplication::processEvents();
        SaveWindowShot(*View, "monitor-status-" + name);
    }
};

// The message case of the view: a payload naming system 12 and string 2
// selects system 12 and shows string 2 on the detail page.
TEST_F(MonitorStatusViewWithStrings, ADetailMessageForSystem12AndString2ShowsThatString)
{
    ASSERT_EQ(West(), 12);
    TMonitorStatusView &view = MakeView();
    TCVLocalMessage::SendMessage("CLEVENT_CALL_STATUS_DETAIL_FORM", "R3300ID=12;STRING=2;");
    EXPECT_EQ(view.CurrentPage(), TPage::Detail);
    ASSERT_NE(view.SelectedSite(), nullptr);
    EXPECT_EQ(view.SelectedSite()->GetR3300ID(), 12);
    EXPECT_EQ(view.Sites().Selected(), 12);
    EXPECT_EQ(view.DetailedStatusForm().R3300ID(), 12);
    EXPECT_EQ(view.DetailedStatusForm().StringNumber(), 2);
    EXPECT_TRUE(RunUntil([&] { return view.DetailedStatusForm().StringDataLoaded(); }));
    EXPECT_TRUE(view.pnlException->isHidden());
    UpdateSecureActions(view);
    Shot("detail-12-2");
}

// Both lists of digital inputs inside the view, North's eight: the
// overview's "Inputs" page and the alarms page's list, by input number.
TEST_F(MonitorStatusViewWithStrings, TheInputsListsOfTheOverviewAndTheAlarmsPage)
{
    const NorthsInputsOnLine inputs(World().R3300Simulator());
    const std::vector<std::string> expected{"Master|1|Door|Closed", "Master|2||Open", "Master|3||Open",
                                            "Master|4||Open",       "1|5||Open",       "1|6|Smoke|Closed",
                                            "1|7||Open",            "1|8||Open"};
    TMonitorStatusView &view = MakeView();
    view.SetID(Seed().LeadAcid);
    view.DisplayForm(TPage::Overview);
    TStatusOverviewForm &overview = view.StatusOverviewForm();
    const auto overviewRows = [&] {
        std::vector<std::string> rows;
        for (int i = 0; i < overview.VSTAlarmInputs->topLevelItemCount(); ++i) {
            const QTreeWidgetItem &item = *overview.VSTAlarmInputs->topLevelItem(i);
            rows.push_back((item.text(1) + "|" + item.text(2) + "|" + item.text(3) + "|" + item.text(4)).toStdString());
        }
        return rows;
    };
    EXPECT_TRUE(RunUntil([&] { return overviewRows() == expected; })) << ::testing::PrintToString(overviewRows());
    overview.pcPages->setCurrentWidget(overview.tsInputs);
    UpdateSecureActions(view);
    Shot("view-inputs");

    view.DisplayForm(TPage::Alarms);
    TAlarmStatusForm &alarms = view.AlarmsForm();
    const auto alarmRows = [&] {
        std::vector<std::string> rows;
        TVirtualStringTree &tree = *alarms.VSTAlarmInputs;
        for (int i = 0; i < tree.RootNodeCount(); ++i) {
            TVirtualNode &node = *tree.RootChild(i);
            rows.push_back((tree.Text(node, 1) + "|" + tree.Text(node, 2) + "|" + tree.Text(node, 3) + "|" +
                            tree.Text(node, 4))
                                   .toStdString());
        }
        return rows;
    };
    EXPECT_TRUE(RunUntil([&] { return alarmRows() == expected; })) << ::testing::PrintToString(alarmRows());
    // Red only for the input in alarm.
    for (int i = 0; i < alarms.VSTAlarmInputs->RootNodeCount(); ++i) {
        const TInput *input = alarms.InputOf(*alarms.VSTAlarmInputs->RootChild(i));
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->GetAlarmState(), input->GetInputID() == 6) << input->GetInputID();
    }
    UpdateSecureActions(view);
    Shot("view-alarms-inputs");
}

// The overview of a system with four strings inside the view, its pages as
// the operator sees them.
TEST_F(MonitorStatusViewWithStrings, TheOverviewOfFourStringsInsideTheView)
{
    TMonitorStatusView &view = MakeView();
    view.SetID(West());
    view.DisplayForm(TPage::Overview);
    TStatusOverviewForm &overview = view.StatusOverviewForm();
    ASSERT_TRUE(RunUntil([&] { return overview.DataReady() && overview.MinMaxData().Count() > 0; }));
    EXPECT_TRUE(view.pnlException->isHidden());
    ASSERT_EQ(overview.VSTTable->columnCount(), 1 + overview::WestStrings);
    for (int n = 1; n <= overview::WestStrings; ++n)
        EXPECT_EQ(overview.VSTTable->headerItem()->text(n).toStdString(), "West " + std::to_string(n));
    // At idle time, as the window's event loop does.
    UpdateSecureActions(view);
    EXPECT_TRUE(view.aSaveReport->isEnabled()) << "the page has data";
    Shot("view-graph");
    overview.pcPages->setCurrentWidget(overview.tsTabular);
    const QList<QTreeWidgetItem *> voltage = overview.VSTTable->findItems(
            QString::fromStdString(GetMeasurementNameAndSymbol(3, 0)), Qt::MatchExactly | Qt::MatchRecursive, 0);
    ASSERT_EQ(voltage.size(), 1);
    // West 1 in warning, West 2 in alarm: the colours stay apart.
    EXPECT_TRUE(FilledInset(*overview.VSTTable, *voltage[0], 1, QColor(255, 182, 28)));
    EXPECT_TRUE(FilledInset(*overview.VSTTable, *voltage[0], 2, QColor(233, 75, 59)));
    Shot("view-table");
}

} // namespace
