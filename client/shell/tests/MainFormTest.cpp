// The main window against the world's server: start-up and its folders, the
// silent login of the shared account and the session it sets up, the
// client-bus messages, the notices, exception routing, the version question
// and the log-out that ends the program.

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroVersion.h"
#include "client/foundation/uBaseVeltoForm.h"
#include "client/foundation/uClientExceptionReport.h"
#include "client/foundation/uClientUserMgr.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uItemVCL.h"
#include "client/foundation/uItemsPanel.h"
#include "client/foundation/uSecureAction.h"
#include "client/foundation/uSecureActionMgr.h"
#include "client/settings/uUIUserMgr.h"
#include "client/settings/uUserView.h"
#include "client/shell/uClientSecrets.h"
#include "client/shell/uFormErrorCodes.h"
#include "client/shell/uThermalRunawayBanner.h"
#include "client/shell/uClientLogin.h"
#include "client/shell/uLoginForm.h"
#include "client/shell/uMain.h"
#include "client/shell/uMainNavigator.h"
#include "client/shell/uNavigationPanel.h"
#include "client/shell/uVeltoClientFormConsts.h"
#include "client/testkit/CallSideLogin.h"
#include "client/testkit/MainWindowClient.h"
#include "client/views/uMeasurementViewNew.h"
#include "protocol/uCvProtocolErrors.h"
#include "protocol/uCvRemoteProcClient.h"
#include "protocol/uCvTransport.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "server/engine/tests/BusRecorder.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace kroshare;
using namespace protocol;
using namespace server;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// What the window's log writer wrote today (written out when the window goes).
std::string WindowLog()
{
    // Joins the files of the log folder in whatever order the directory yields them, which the
    // standard leaves unspecified. Callers can therefore search the result for a phrase but not
    // rely on the order of entries from different files.
    std::string text;
    for (const auto &entry : fs::directory_iterator(TClientInstallation::LogFolder()))
        text += ReadWholeFile(entry.path());
    return text;
}

// Finds a descendant by both object name and type, at any depth, because findChild searches
// recursively by default. A missing or differently typed child throws with its name, so callers
// can use the reference without a null check.
template <typename T>
T &Child(QWidget &window, const char *name)
{
    T *child = window.findChild<T *>(QString::fromLatin1(name));
    if (!child)
        throw std::runtime_error(std::string("no child ") + name);
    return *child;
}

// The login dialog that the failed silent login shows, answered by the
// operator: legacy mode with the user's name and password, or Cancel.
void AnswerLoginDialog(std::optional<TDaemonUser> user)
{
    // The lambda runs when the dialog opens, after this function has returned, so it holds its own
    // copy of the user. A reference to the parameter would dangle by then.
    OnNextModal([user](QWidget &dialog) {
        if (!user) {
            Child<QPushButton>(dialog, "bnCancel").click();
            return;
        }
        Child<QRadioButton>(dialog, "rbLegacyMode").click();
        Child<QLineEdit>(dialog, "edUserName").setText(QString::fromStdString(user->Name));
        Child<QLineEdit>(dialog, "edPassword").setText(QString::fromStdString(user->Password));
        Child<QPushButton>(dialog, "bnLogin").click();
    });
}

// The installation of a client whose secrets file keeps the installation's
// shared password, which the world's server does not hold: the silent login
// fails and the login dialog follows.
TClientInstallation::TOptions WithoutTheServersSharedPassword()
{
    TClientInstallation::TOptions options;
    // Only the password differs from default options. With it the client tries the silent login,
    // the server rejects it, and start-up goes on to the login dialog that the tests want to
    // answer.
    options.GlobalPassword = DefaultGlobalPassword;
    return options;
}

// Adds a client installation to the server world of the base fixture. Each test starts with
// default options, under which the silent login succeeds. Tests that need the login dialog swap
// the installation through StartWithTheLoginDialog before any window exists.
class MainFormOnServer : public R3300HandlerCalls {
protected:
    // The installation has to stand before a window is built, since the window reads its profile
    // and secrets at start-up. A test's local windows are destroyed at the end of its body, before
    // TearDown removes the installation under them.
    void SetUp() override { FInstallation = std::make_unique<TClientInstallation>(World(), TClientInstallation::TOptions{}); }
    void TearDown() override { FInstallation.reset(); }

    // A client whose secrets file lacks the server's shared password, so
    // that the login dialog shows, answered so; run until initialised.
    std::unique_ptr<TMainWindowClient> StartWithTheLoginDialog(std::optional<TDaemonUser> answer)
    {
        // The old installation goes first. Assigning the new pointer directly would construct the
        // second installation while the first still existed and then destroy the first, although
        // both use the same static folders.
        FInstallation.reset();
        FInstallation = std::make_unique<TClientInstallation>(World(), WithoutTheServersSharedPassword());
        TMainWindowClientOptions options;
        // Initialisation is held back so that the answer to the dialog can be registered first.
        // The RunUntil below then drives start-up, and the modal dialog finds its answer waiting.
        options.Initialise = false;
        auto client = std::make_unique<TMainWindowClient>(options);
        AnswerLoginDialog(std::move(answer));
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and do not
        // compile in a function that returns the client. Callers check the login state themselves,
        // as a cancelled dialog also counts as initialised.
        EXPECT_TRUE(client->RunUntil([&] { return client->Window().ApplicationInitialized(); }));
        return client;
    }

    // Held by pointer so that a test can replace the installation halfway, as
    // StartWithTheLoginDialog does.
    std::unique_ptr<TClientInstallation> FInstallation;
};

TEST_F(MainFormOnServer, LogsInSilentlyAsTheSharedAccountAndSetsUpTheSession)
{
    {
        // The window lives in an inner scope because the log is written out when it goes. The
        // checks on the log and the profile come after the closing brace for that reason.
        TMainWindowClient client;
        TMainForm &window = client.Window();
        // The remaining checks make sense only after a login, so a failure stops the test here and
        // prints the messages of the boxes shown, which usually name the cause.
        ASSERT_TRUE(client.RunUntil([&] { return window.LoggedOn(); })) << testing::PrintToString(client.Dialogs().Messages());
        EXPECT_TRUE(RPCConnected());
        EXPECT_EQ(window.StatusPanel(0).text().toStdString(), "GLOBAL");
        EXPECT_EQ(window.StatusPanel(2).text().toStdString(), "");
        EXPECT_EQ(window.StatusPanel(4).text().toStdString(), "Version " + ProgramVersion());
        EXPECT_EQ(window.Command("anUserConfigView").text().toStdString(), "Contacts");
        EXPECT_EQ(window.Navigator().NavBtnUsers().MyLabel().text().toStdString(), "Contacts");
        // Brings the command's state up to date explicitly, so that the visibility read next
        // reflects the account now logged in.
        window.Command("anSecurityConfigView").DoUpdate();
        EXPECT_FALSE(window.Command("anSecurityConfigView").isVisible());
        EXPECT_TRUE(window.NavigatorPanel().isVisible());
        EXPECT_TRUE(window.ViewMenu().menuAction()->isVisible());
        EXPECT_FALSE(window.ConnectMenu().menuAction()->isVisible()) << "no login dialog was shown";
        // The two commands are opposites: log-out is possible only while logged on, login only
        // while logged out. The cancelled-login test checks the reverse pair.
        EXPECT_TRUE(window.LogoutCommand().isEnabled());
        EXPECT_FALSE(window.LoginCommand().isEnabled());
        // The dashboard's slot holds the placeholder until the dashboard is built.
        EXPECT_EQ(window.ActiveForm(), window.View(TViewSlot::FHomeView));
        EXPECT_TRUE(window.Command("anHomeView").isChecked());
        EXPECT_NE(window.View(TViewSlot::FAlarmStatusView), nullptr) << "made hidden after the login";
        EXPECT_NE(window.View(TViewSlot::FReportView), nullptr);
        EXPECT_FALSE(window.View(TViewSlot::FReportView)->isVisible());
        EXPECT_EQ(window.Navigator().NavBtnSites().Count(), 2) << "the world's two controllers";
        EXPECT_TRUE(client.Dialogs().Messages().empty()) << testing::PrintToString(client.Dialogs().Messages());
        client.Shot("MainWindow");

        // Exit drops the connection within the trigger call but ends the program by a delayed
        // step. The check straight after it therefore sees no connection yet a running program,
        // and the 300 ms run then covers the 250 ms delay.
        window.ExitCommand().trigger();
        EXPECT_FALSE(RPCConnected());
        EXPECT_FALSE(client.Ended()) << "the end comes 250 ms on";
        client.RunFor(300ms);
        EXPECT_TRUE(client.Ended());
    }
    // The log of the day, and the profile saved without the shared
    // account's credentials.
    bool logged = false;
    // One file with the phrase is enough, and once it is found the short circuit keeps the later
    // files from being read.
    for (const auto &entry : fs::directory_iterator(TClientInstallation::LogFolder()))
        logged = logged || ReadWholeFile(entry.path()).find("[Main]----------------------Connect to server") !=
                               std::string::npos;
    EXPECT_TRUE(logged);
    const std::string profile = ReadWholeFile(FInstallation->ProfileFile());
    EXPECT_EQ(profile.find("USER_NAME"), std::string::npos) << profile;
    EXPECT_EQ(profile.find("PASSWORD"), std::string::npos) << profile;
    // The mask 0077 is octal and keeps the permission bits of group and others. Mode 0600 gives 0
    // and passes, while 0644 would give 044 and fail: the profile must be open to its owner alone.
    EXPECT_EQ(FileMode(FInstallation->ProfileFile()) & 0077, 0u);
}

TEST_F(MainFormOnServer, ClientBusMessagesSetBadgesNoticesAndStatusTexts)
{
    TMainWindowClient client;
    TMainForm &window = client.Window();
    ASSERT_TRUE(client.RunUntil([&] { return window.LoggedOn(); }));
    TMainNavigator &navigator = window.Navigator();
    // Counts a hidden badge as 0, so a number left over in a button whose badge is not shown
    // cannot satisfy a case.
    const auto badge = [](TNavigationButton &button) { return button.MyCounterImage().isVisible() ? button.Count() : 0; };

    // One message and the state it must lead to. Holds is evaluated after the message has been
    // handled, and its lambdas refer to the window and navigator above, which outlive the table.
    struct TCase {
        const char *Name;
        const char *Data;
        std::function<bool()> Holds;
    };
    // The rows run in order on one window, so some depend on those before. The alarm badge adds
    // the first two fields: "3,4,9" gives 3 + 4 = 7, and "0,0,9" hides it although the third is 9.
    // For transactions the last field shows or hides the notice. The row above 2^31 leaves it
    // shown, so the two malformed rows ending in 0 prove that they were ignored, and the row with
    // 9000000000, also beyond 32 bits, then hides it.
    const std::vector<TCase> cases{
        {"MLEVENT_ALARM_STATE_COUNTS", "3,4,9", [&] { return badge(navigator.NavBtnAlarmStatus()) == 7; }},
        {"MLEVENT_ALARM_STATE_COUNTS", "0,0,9", [&] { return !navigator.NavBtnAlarmStatus().MyCounterImage().isVisible(); }},
        {"CLEVENT_COUNT_REPORTS", "5", [&] { return badge(navigator.NavBtnReports()) == 5; }},
        {"CLEVENT_COUNT_DOWNLOADS", "2", [&] { return badge(navigator.NavBtnDownloads()) == 2; }},
        {"MLEVENT_DOWNLOAD_COUNT", "4", [&] { return badge(navigator.NavBtnDownloads()) == 4; }},
        {"MLEVENT_REPORT_AVAILABLE", "", [&] { return window.StatusPanel(3).text() == "New reports available"; }},
        {"MLEVENT_NO_REPORTS_AVAILABLE", "", [&] { return window.StatusPanel(3).text() == "No new reports"; }},
        {"CLEVENT_REQUESTED_REPORT", "", [&] { return window.StatusPanel(3).text() == "Report requested"; }},
        {"CLEVENT_REQUESTED_EXPORT", "", [&] { return window.StatusPanel(3).text() == "Export requested"; }},
        {"MLEVENT_TRANSACTION_COUNT", "123,100,1", [&] { return window.TransactionCountNotice().isVisible(); }},
        {"MLEVENT_TRANSACTION_COUNT", "123,100,0", [&] { return !window.TransactionCountNotice().isVisible(); }},
        // Firebird's transaction numbers pass 2^31.
        {"MLEVENT_TRANSACTION_COUNT", "2147483650,2147483648,1", [&] { return window.TransactionCountNotice().isVisible(); }},
        // A field that is no number leaves the warning as it was.
        {"MLEVENT_TRANSACTION_COUNT", "abc,100,0", [&] { return window.TransactionCountNotice().isVisible(); }},
        {"MLEVENT_TRANSACTION_COUNT", "123,,0", [&] { return window.TransactionCountNotice().isVisible(); }},
        {"MLEVENT_TRANSACTION_COUNT", "9000000000,1,0", [&] { return !window.TransactionCountNotice().isVisible(); }},
        // Not the laptop edition: no discharge-memory notice.
        {"MLEVENT_CHARGE_EVENT", "", [&] { return !window.DischargeMemoryNotice().isVisible(); }},
        {"CLEVENT_MAXIMIZE_MINIMIZE_DASHBOARD", "DASHBOARD_MINIMIZE",
         [&] { return window.MinimizedToDashBoard() && window.height() == 188 && !window.NavigatorPanel().isVisible(); }},
        {"CLEVENT_MAXIMIZE_MINIMIZE_DASHBOARD", "other",
         [&] { return !window.MinimizedToDashBoard() && window.height() > 188 && window.NavigatorPanel().isVisible(); }},
    };
    for (const TCase &c : cases) {
        TCVLocalMessage::SendMessage(c.Name, c.Data);
        // Lets work that the message posted to the event loop run before the state is checked.
        QCoreApplication::processEvents();
        EXPECT_TRUE(c.Holds()) << c.Name << " " << c.Data;
    }

    // The real-time and alarm requests run their commands, then hand the
    // system on to the view.
    const TBusRecorder followUps([](const std::string &name) { return name.ends_with("_FORM"); });
    // The recorder keeps names ending in "_FORM" only, so the requests sent here are left out and
    // just the follow-ups remain. Each is recorded as name, colon and data, which shows that the
    // system number was passed on unchanged.
    TCVLocalMessage::SendMessage("CLEVENT_CALL_STATUS_OVERVIEW", "7");
    EXPECT_EQ(window.ActiveForm(), window.View(TViewSlot::FMonitorStatusView));
    // The tag tells which page of the shared real-time view was asked for: 0 for the overview, 1
    // for the detail request below.
    EXPECT_EQ(window.ActiveForm()->Tag(), 0);
    // Kept for the next step, where the detail request must find this same object active instead
    // of a second view.
    TBaseVeltoForm *realTime = window.ActiveForm();
    TCVLocalMessage::SendMessage("CLEVENT_CALL_STATUS_DETAIL", "8");
    EXPECT_EQ(window.ActiveForm(), realTime) << "one real-time view for both pages";
    EXPECT_EQ(window.ActiveForm()->Tag(), 1);
    TCVLocalMessage::SendMessage("CLEVENT_CALL_STATUS_ALARMS", "9");
    EXPECT_EQ(window.ActiveForm(), window.View(TViewSlot::FAlarmStatusView));
    EXPECT_EQ(followUps.Messages(), (std::vector<std::string>{"CLEVENT_CALL_STATUS_OVERVIEW_FORM:7",
                                                              "CLEVENT_CALL_STATUS_DETAIL_FORM:8",
                                                              "CLEVENT_CALL_STATUS_ALARMS_FORM:9"}));
    TCVLocalMessage::SendMessage("CLEVENT_HYPERLINK_SITE_CONFIG_SCREEN", "");
    EXPECT_EQ(window.ActiveForm(), window.View(TViewSlot::FSiteConfigExView));
    TCVLocalMessage::SendMessage("CLEVENT_HYPERLINK_BATTERYTYPE_SCREEN", "");
    EXPECT_EQ(window.ActiveForm(), window.View(TViewSlot::FBatteryTypeView));
}

// The discharge hyperlink runs the Event command, which makes the Graph by
// Event view once, and hands the message's data to it: the view takes the
// system it names (level 4 selects the system only).
TEST_F(MainFormOnServer, TheDischargeHyperlinkShowsTheEventViewWithTheLinksData)
{
    TMainWindowClient client;
    TMainForm &window = client.Window();
    ASSERT_TRUE(client.RunUntil([&] { return window.LoggedOn(); }));
    // Builds the hyperlink's data as comma-separated name=value pairs. Only the system changes
    // between the two calls, so a difference in the view afterwards comes from that field.
    const auto link = [](int system) {
        return "monitor=" + std::to_string(system) + ",string=1,monoblock=3,level=4,measurement=1,discharge=true";
    };

    TCVLocalMessage::SendMessage("CLEVENT_HYPERLINK_DISCHARGE_SCREEN", link(World().R3300()));
    // The cast gives null both when the slot is still empty and when it holds another type, so the
    // assertion below covers both before the view is used.
    auto *view = dynamic_cast<TMeasurementViewNew *>(window.View(TViewSlot::FMeasurementViewNew));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(window.ActiveForm(), view);
    EXPECT_TRUE(window.Command("anMeasurementViewNew").isChecked());
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->R3300ID(), World().R3300());

    // From another view, for another system: the same view, its system changed.
    window.Command("anReportsView").trigger();
    // A precondition for the second link: if the Event view were still active, the later check on
    // the active form would pass without any switch having taken place.
    ASSERT_NE(window.ActiveForm(), view);
    TCVLocalMessage::SendMessage("CLEVENT_HYPERLINK_DISCHARGE_SCREEN", link(World().R3302()));
    // Comparing pointers shows that the view was reused; a newly made one would be a different
    // object while the first still exists.
    EXPECT_EQ(window.View(TViewSlot::FMeasurementViewNew), view);
    EXPECT_EQ(window.ActiveForm(), view);
    EXPECT_EQ(view->R3300ID(), World().R3302());
    EXPECT_TRUE(client.Dialogs().Messages().empty()) << testing::PrintToString(client.Dialogs().Messages());
}

TEST_F(MainFormOnServer, TheDownloadCountdownCountsDownOnTheClockAndPostponeCallsTheServer)
{
    TMainWindowClient client;
    TMainForm &window = client.Window();
    ASSERT_TRUE(client.RunUntil([&] { return window.LoggedOn(); }));

    // The text appears with the first tick, one second on, and already shows the reduced count: 3
    // becomes 2 seconds. The new count of 5 likewise reads 4 after one more second, so the running
    // countdown took one step and not two.
    TCVLocalMessage::SendMessage("MLEVENT_DOWNLOAD_COUNTDOWN", "3");
    client.RunFor(1000ms);
    EXPECT_TRUE(window.MemoryDownloadsNotice().isVisible());
    EXPECT_EQ(window.MemoryDownloadsText().text().toStdString(), "New memory downloads will be added in 2 seconds");
    // A new count while it runs only resets the count.
    TCVLocalMessage::SendMessage("MLEVENT_DOWNLOAD_COUNTDOWN", "5");
    client.RunFor(1000ms);
    EXPECT_EQ(window.MemoryDownloadsText().text().toStdString(), "New memory downloads will be added in 4 seconds");
    TCVLocalMessage::SendMessage("MLEVENT_DOWNLOAD_COUNTDOWN", "0");
    client.RunFor(1000ms);
    EXPECT_FALSE(window.MemoryDownloadsNotice().isVisible()) << "at zero the notice hides at the next tick";

    TCVLocalMessage::SendMessage("MLEVENT_DOWNLOAD_COUNTDOWN", "30");
    client.RunFor(1000ms);
    ASSERT_TRUE(window.MemoryDownloadsNotice().isVisible());
    client.Shot("MainWindowCountdown");
    // The click hides the notice at once. The two seconds that follow would bring about two more
    // ticks, and a countdown still running from 30 would show the notice again.
    window.PostponeButton().click();
    EXPECT_FALSE(window.MemoryDownloadsNotice().isVisible());
    client.RunFor(2000ms);
    EXPECT_FALSE(window.MemoryDownloadsNotice().isVisible()) << "the countdown stopped";
    // A refused postpone would appear as a box, as it does for a named user without the right, so
    // an empty list means that the server accepted the call.
    EXPECT_TRUE(client.Dialogs().Messages().empty()) << testing::PrintToString(client.Dialogs().Messages());
}

TEST_F(MainFormOnServer, ExceptionsGoToTheServerErrorHandlerABoxOrTheLogOut)
{
    TMainWindowClient client;
    TMainForm &window = client.Window();
    ASSERT_TRUE(client.RunUntil([&] { return window.LoggedOn(); }));

    // With no handler set, a server error goes to a box that shows the exception's text as it is.
    window.AppEventsException(ERPCServerException("Access denied: RPC_SOMETHING"));
    EXPECT_EQ(client.Dialogs().Messages(), std::vector<std::string>{"Access denied: RPC_SOMETHING"});
    {
        // The owner passed with the handler is kept alive for the whole block, so the registration
        // has a living owner when the exception arrives.
        const auto owner = std::make_shared<int>(0);
        std::vector<std::string> handled;
        SetServerErrorHandler(owner, [&](const std::exception &e) { handled.push_back(e.what()); });
        window.AppEventsException(ERPCServerException("Access denied: RPC_OTHER"));
        // The handler refers to the local list, so it is removed before the block ends. Left in
        // place, it would write to a destroyed vector on the next server error.
        ClearServerErrorHandler();
        EXPECT_EQ(handled, std::vector<std::string>{"Access denied: RPC_OTHER"});
        EXPECT_EQ(client.Dialogs().Messages().size(), 1u) << "no box while a view handles server errors";
    }
    // An exception that an event handler lets out reaches the same routing.
    QMetaObject::invokeMethod(&window, [] { throw std::runtime_error("plain failure"); }, Qt::QueuedConnection);
    // The queued call runs in this line, so its exception leaves an event handler inside Qt's
    // event delivery and not the test body. It is an ordinary error, so it ends in a box and the
    // connection stays up.
    QCoreApplication::processEvents();
    EXPECT_EQ(client.Dialogs().Messages().back(), "plain failure");
    EXPECT_TRUE(RPCConnected());

    // Unlike the errors above, a closed connection cannot be carried on with, so it takes the
    // log-out path: disconnected at once, ended after the short delay.
    window.AppEventsException(ECvConnectionClosed("Connection closed gracefully."));
    EXPECT_FALSE(RPCConnected()) << "a lost connection logs out";
    client.RunFor(300ms);
    EXPECT_TRUE(client.Ended());
}

TEST_F(MainFormOnServer, LostConnectionsOfEveryKindLogOut)
{
    struct TCase {
        const char *Name;
        std::function<void(TMainForm &)> Raise;
    };
    // Two rows hand an exception to the window's handler, and the third gets the server's shutdown
    // notice over the bus. Different entries must lead to the same log-out.
    const std::vector<TCase> cases{
        {"reconnection failed", [](TMainForm &w) { w.AppEventsException(ERPCConnectFailure("Connect failed")); }},
        {"read time-out", [](TMainForm &w) { w.AppEventsException(ECvReadTimeout("Read timed out")); }},
        {"server shutdown", [](TMainForm &) { TCVLocalMessage::SendMessage("MLEVENT_SERVERSHUTDOWN", ""); }},
    };
    for (const TCase &c : cases) {
        // Each row needs its own client, because raising the error ends the program.
        TMainWindowClient client;
        ASSERT_TRUE(client.RunUntil([&] { return client.Window().LoggedOn(); })) << c.Name;
        c.Raise(client.Window());
        EXPECT_TRUE(client.RunUntil([&] { return client.Ended(); }, 5s)) << c.Name;
        EXPECT_FALSE(RPCConnected()) << c.Name;
    }
    // Read after the loop, when the last row, the shutdown, has left its text for the next login.
    // A row added after it could change what is pending.
    EXPECT_EQ(TakePendingLoginMessage(), "Server shut down.");
}

TEST_F(MainFormOnServer, AVersionMismatchAsksAndCancelEndsTheProgramUnlessInDebugMode)
{
    // Asked says whether the mismatch question must appear. As it is answered with Cancel, it also
    // says whether the program must end.
    struct TCase {
        std::string ClientVersion;
        bool DebugMode;
        bool Asked;
    };
    int major = 0, minor = 0, build = 0;
    ASSERT_TRUE(ExplodeVersion(ProgramVersion(), major, minor, build)) << ProgramVersion();
    // Both versions are derived from the program's own, so the cases hold for whatever version is
    // built. From 2.5.3, for example, they would be 2.6.0 and 2.5.10.
    const std::string otherMinor = std::to_string(major) + "." + std::to_string(minor + 1) + ".0";
    const std::string otherBuild = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build + 7);
    // A different minor number raises the question, but a different build number does not. A
    // version that cannot be parsed is let through without a question, and debug mode suppresses
    // the question even for the first row's version.
    const std::vector<TCase> cases{
        {otherMinor, false, true},
        {otherBuild, false, false},
        {"not a version", false, false},
        {otherMinor, true, false},
    };
    for (const TCase &c : cases) {
        // Written before the window is made, so that start-up finds it. Each row sets the value
        // explicitly, since the profile file is shared by the whole loop and would otherwise carry
        // over the last row's setting.
        TIniFile(FInstallation->ProfileFile().string()).WriteBool("DEBUG", "ENABLED", c.DebugMode);
        TMainWindowClient::TOptions options;
        options.ClientVersion = c.ClientVersion;
        options.Initialise = false;
        TMainWindowClient client(options);
        // Registered while initialisation is held back, so the question raised during RunUntil
        // finds its answer.
        client.Dialogs().Answer(platform::TModalResult::Cancel);
        ASSERT_TRUE(client.RunUntil([&] { return client.Window().ApplicationInitialized(); })) << c.ClientVersion;
        // Gives the delayed end of the program time to happen. Without the wait, the check that
        // the other rows have not ended would prove little.
        client.RunFor(300ms);
        const std::vector<std::string> messages = client.Dialogs().Messages();
        if (c.Asked) {
            ASSERT_EQ(messages.size(), 1u) << c.ClientVersion;
            EXPECT_EQ(messages[0], "Client-Server version mismatch. Client reports version " + c.ClientVersion +
                                       ". Server reports version " + ProgramVersion() + ".");
            EXPECT_TRUE(client.Ended());
        } else {
            EXPECT_TRUE(messages.empty()) << c.ClientVersion << testing::PrintToString(messages);
            EXPECT_FALSE(client.Ended()) << c.ClientVersion;
        }
    }
}

TEST_F(MainFormOnServer, AProfileFolderThatCannotBeMadeShowsWhyAndEndsTheStart)
{
    fs::remove_all(TClientInstallation::ProfileFolder());
    // An ordinary file under the folder's name makes creating the directory fail whatever rights
    // the test runs with, which removing write permission would not do for root.
    WriteWholeFile(TClientInstallation::ProfileFolder(), "a file in the folder's place");
    // The window is built directly, since its constructor is expected to throw, so the scripted
    // dialogs are installed by hand. The local pointer keeps them readable after they are cleared.
    auto dialogs = std::make_shared<TScriptedDialogs>();
    SetClientDialogs(dialogs);
    TMainFormOptions options;
    options.Arguments = {"VeltoClient"};
    EXPECT_THROW(TMainForm window(options), EMainFormStart);
    ClearClientDialogs();
    EXPECT_EQ(dialogs->Messages(),
              std::vector<std::string>{"Unable to create directory " + TClientInstallation::ProfileFolder().string()});
    // Removes the blocking file, so that the path is free again for the tests that follow.
    fs::remove(TClientInstallation::ProfileFolder());
}

TEST_F(MainFormOnServer, TheIniSwitchNamesTheProfileAndAnOlderProfileMovesIntoTheProfileFolder)
{
    // The older profile lies one level above the profile folder, from where start-up has to move
    // it.
    const fs::path older = TClientInstallation::ProfileFolder().parent_path() / "Older.ini";
    // The setting in the file serves as a marker: if the moved profile is really read, the version
    // label is hidden.
    WriteWholeFile(older, "[GENERAL_SETTINGS]\nSHOW_VERSION_NUMBER=0\n");
    TMainWindowClient::TOptions options;
    // The blanks around the name are deliberate. The window must trim them, or it would look for a
    // file called " Older.ini ".
    options.Arguments = {"-ini", " Older.ini "};
    options.Initialise = false;
    {
        TMainWindowClient client(options);
        EXPECT_EQ(client.Window().IniWorkFile(), "Older.ini");
        EXPECT_FALSE(fs::exists(older));
        EXPECT_TRUE(fs::exists(TClientInstallation::ProfileFolder() / "Older.ini"));
        // isVisibleTo asks whether the label would show if the window did. Plain isVisible is also
        // false when a parent is hidden, so before the login it could pass for the wrong reason.
        EXPECT_FALSE(client.Window().Navigator().lblVeltoVersion().isVisibleTo(&client.Window()));
    }
    struct TCase {
        std::vector<std::string> Arguments;
        std::string Profile;
    };
    // Two ways to end up with the default profile: the switch without a name after it, and the
    // switch in capitals, which is not recognised because the comparison is case-sensitive.
    for (const TCase &c : {TCase{{"-ini"}, "VeltoClient.ini"}, TCase{{"-INI", "Other.ini"}, "VeltoClient.ini"}}) {
        TMainWindowClient::TOptions switches;
        switches.Arguments = c.Arguments;
        switches.Initialise = false;
        TMainWindowClient client(switches);
        EXPECT_EQ(client.Window().IniWorkFile(), c.Profile);
    }
}

TEST_F(MainFormOnServer, CancellingTheLoginDialogLeavesTheWindowLoggedOutWithConnectAndHelp)
{
    const auto started = StartWithTheLoginDialog(std::nullopt);
    TMainWindowClient &client = *started;
    TMainForm &window = client.Window();
    // Longer than the 250 ms that a log-out takes to end the program, so an end scheduled by
    // mistake would show in the checks below.
    client.RunFor(500ms);
    EXPECT_FALSE(window.LoggedOn());
    EXPECT_FALSE(RPCConnected());
    EXPECT_FALSE(client.Ended());
    EXPECT_TRUE(window.ConnectMenu().menuAction()->isVisible());
    EXPECT_FALSE(window.ViewMenu().menuAction()->isVisible());
    EXPECT_TRUE(window.HelpMenu().menuAction()->isVisible());
    EXPECT_FALSE(window.NavigatorPanel().isVisible());
    EXPECT_FALSE(window.LogoutCommand().isEnabled());
    EXPECT_TRUE(window.LoginCommand().isEnabled());
    EXPECT_EQ(window.ActiveForm(), window.View(TViewSlot::FLoginForm));
    EXPECT_NE(dynamic_cast<TLoginForm *>(window.ActiveForm()), nullptr);
    EXPECT_TRUE(client.Dialogs().Messages().empty()) << testing::PrintToString(client.Dialogs().Messages());
    client.Shot("MainWindowLoggedOut");

    // Login again, from the Connect menu.
    AnswerLoginDialog(World().Admin());
    // The trigger shows the modal dialog and returns once it is answered. The answer therefore has
    // to be registered first, and the login can be checked without running the event loop again.
    window.LoginCommand().trigger();
    EXPECT_TRUE(window.LoggedOn());
    EXPECT_EQ(window.StatusPanel(0).text().toStdString(), World().Admin().Name);
}

TEST_F(MainFormOnServer, ANamedUsersRightsNarrowTheCommandsAndTheServerRefusesItsPostpone)
{
    const auto started = StartWithTheLoginDialog(World().User());
    TMainWindowClient &client = *started;
    TMainForm &window = client.Window();
    ASSERT_TRUE(window.LoggedOn());
    // A named login labels the command "Users", where the shared account gets "Contacts"; the
    // navigator's button must follow the same choice.
    EXPECT_EQ(window.Command("anUserConfigView").text().toStdString(), "Users");
    EXPECT_EQ(window.Navigator().NavBtnUsers().MyLabel().text().toStdString(), "Users");
    EXPECT_TRUE(window.ConnectMenu().menuAction()->isVisible()) << "kept after a legacy-mode login";

    // The server refuses the User's postpone; the click's exception reaches
    // the window's handler through the event loop.
    TCVLocalMessage::SendMessage("MLEVENT_DOWNLOAD_COUNTDOWN", "30");
    client.RunFor(1000ms);
    ASSERT_TRUE(window.MemoryDownloadsNotice().isVisible());
    QTest::mouseClick(&window.PostponeButton(), Qt::LeftButton);
    EXPECT_EQ(client.Dialogs().Messages(),
              std::vector<std::string>{"Access denied: RPC_POSTPONE_STARTUP_MEMORY_DOWNLOADS"});
    // A refused call is a server error and not a lost connection, so the session goes on.
    EXPECT_TRUE(RPCConnected());

    // A command the rights disable does nothing; the follow-up still goes.
    ASSERT_TRUE(SecureActionMgr().AddSettings(window.Command("anAlarmStatusView").ActionID(),
                                              std::make_unique<TSecureActionSettings>(TSecureActionSettings{.Visible = true, .Enabled = false})));
    // Remembered before the message, so that the check can tell that the disabled command left the
    // active view alone. The follow-up is recorded separately, as it is sent whether or not the
    // command ran.
    TBaseVeltoForm *shown = window.ActiveForm();
    const TBusRecorder followUps([](const std::string &name) { return name == "CLEVENT_CALL_STATUS_ALARMS_FORM"; });
    TCVLocalMessage::SendMessage("CLEVENT_CALL_STATUS_ALARMS", "3");
    EXPECT_EQ(window.ActiveForm(), shown);
    EXPECT_EQ(followUps.Messages(), std::vector<std::string>{"CLEVENT_CALL_STATUS_ALARMS_FORM:3"});
}

TEST_F(MainFormOnServer, TheUsersListGoesWithTheLogOutSoTheNextLoginListsWhatTheServerHolds)
{
    // Declared outside the block because the id is needed for the deletion and the last check,
    // after the first window and its view are gone.
    int leaver = 0;
    {
        const auto client = StartWithTheLoginDialog(World().Admin());
        TMainForm &window = client->Window();
        ASSERT_TRUE(window.LoggedOn());
        window.Command("anUserConfigView").trigger();
        auto *view = dynamic_cast<TUserView *>(window.View(TViewSlot::FUserView));
        ASSERT_NE(view, nullptr);
        // The item is created first, then named, then saved. The empty dialog list shows that the
        // save met no objection before the new user's id is read.
        view->GridItems().NewItem();
        view->edUserName->setText("Leaver");
        view->GridItems().SaveCurrentItem();
        ASSERT_EQ(client->Dialogs().Messages(), std::vector<std::string>{});
        leaver = view->SelectedUser()->GetUserID();
        window.LogoutCommand().trigger();
        client->RunFor(300ms);
        ASSERT_TRUE(client->Ended());
    }
    // Deleted while no client was logged in to hear of it.
    TCvServerModule(LogInCallSide(World(), World().Admin())).DeleteUser(leaver);

    const auto client = StartWithTheLoginDialog(World().User());
    ASSERT_TRUE(client->Window().LoggedOn());
    client->Window().Command("anUserConfigView").trigger();
    // The user manager is a singleton and outlives the first window within this process. Had the
    // log-out left its list filled, the deleted user would still be found here.
    EXPECT_EQ(TUIUserMgr::Singleton().GetITemByPKey(leaver), nullptr);
    // Checked before the next line reads the id through this pointer.
    ASSERT_NE(TUIUserMgr::Singleton().GetCurrentUser(), nullptr);
    EXPECT_EQ(TUIUserMgr::Singleton().GetCurrentUser()->GetUserID(), World().User().UserID);
}

TEST_F(MainFormOnServer, ViewsSwitchInTheBodyAndTheBannersButtonFollowsTheDashboard)
{
    TMainWindowClient client;
    TMainForm &window = client.Window();
    ASSERT_TRUE(client.RunUntil([&] { return window.LoggedOn(); }));
    EXPECT_FALSE(window.Banner().ButtonVisible()) << "the dashboard is shown";
    // Clicks the navigator's button instead of triggering the command, so the link from button to
    // command is tested as well. The click must check the command and move the selection from one
    // button to the other.
    QTest::mouseClick(&window.Navigator().Button("anBatteryConfig"), Qt::LeftButton);
    TBaseVeltoForm *batteries = window.ActiveForm();
    EXPECT_EQ(batteries, window.View(TViewSlot::FBatteryTypeView));
    EXPECT_TRUE(window.Command("anBatteryConfig").isChecked());
    EXPECT_TRUE(window.Navigator().Button("anBatteryConfig").Selected());
    EXPECT_FALSE(window.Navigator().Button("anHomeView").Selected());
    EXPECT_TRUE(window.Banner().ButtonVisible());
    EXPECT_FALSE(window.View(TViewSlot::FHomeView)->isVisible()) << "kept, hidden";
    // The banner's button shows the dashboard again; the views are kept.
    window.BannerPanel().show();
    // Gives the freshly shown panel time to be laid out and painted before the place of its button
    // is read.
    client.RunFor(100ms);
    // The button is an area inside the banner and not a widget of its own, so the click goes to
    // the banner at the centre of that area.
    QTest::mouseClick(&window.Banner(), Qt::LeftButton, {}, window.Banner().ButtonLocation().center().toPoint());
    EXPECT_EQ(window.ActiveForm(), window.View(TViewSlot::FHomeView));
    EXPECT_FALSE(window.Banner().ButtonVisible());
    window.Command("anBatteryConfig").trigger();
    // The same pointer as before shows that the view was kept while the dashboard was up, not
    // built again.
    EXPECT_EQ(window.ActiveForm(), batteries);
}

TEST_F(MainFormOnServer, ClosingInCompactModeStoresTheCompactPlaceButTheFullHeight)
{
    {
        TMainWindowClient client;
        TMainForm &window = client.Window();
        ASSERT_TRUE(client.RunUntil([&] { return window.LoggedOn(); }));
        // The full-size geometry is set before the switch to compact mode. The stored values can
        // then be told apart: 700 is the full height, whereas 60 and 70 come from the move made in
        // compact mode and replace 40 and 50.
        window.setGeometry(40, 50, 1000, 700);
        TCVLocalMessage::SendMessage("CLEVENT_MAXIMIZE_MINIMIZE_DASHBOARD", "DASHBOARD_MINIMIZE");
        ASSERT_TRUE(window.MinimizedToDashBoard());
        window.move(60, 70);
        window.close();
        client.RunFor(300ms);
        EXPECT_TRUE(client.Ended());
    }
    const TIniFile profile(FInstallation->ProfileFile().string());
    EXPECT_EQ(profile.ReadInteger("USER_SETTING", "FORM_HEIGHT", 0), 700);
    // The width stored is the compact one, 750, and not the 1000 set earlier; only the height is
    // taken from before the switch. The default of 0 makes a missing key fail the check.
    EXPECT_EQ(profile.ReadInteger("USER_SETTING", "FORM_WIDTH", 0), 750);
    EXPECT_EQ(profile.ReadInteger("USER_SETTING", "FORM_LEFT", 0), 60);
    EXPECT_EQ(profile.ReadInteger("USER_SETTING", "FORM_TOP", 0), 70);
}

TEST_F(MainFormOnServer, TheHelpMenuStartsTheAdminUtilityOpensTheConfigurationFolderAndShowsTheErrorCodes)
{
    const TTempFolder folder;
    const fs::path utility = folder / "utility";
    const fs::path started = folder / "started";
    WriteWholeFile(utility, "#!/bin/sh\necho \"$@\" > '" + started.string() + "'\n");
    struct TCase {
        const char *Name;
        fs::perms Mode;
        bool Enabled;
    };
    for (const TCase &c : {TCase{"executable", fs::perms::owner_all, true},
                           TCase{"not executable", fs::perms::owner_read | fs::perms::owner_write, false}}) {
        // Replaces all permission bits, so the second row really loses the right to execute and
        // does not keep it from the first.
        fs::permissions(utility, c.Mode, fs::perm_options::replace);
        TIniFile(FInstallation->ProfileFile().string()).WriteString("EXTRA", "ADMIN_UTILITY", utility.string());
        TMainWindowClientOptions options;
        options.Initialise = false;
        TMainWindowClient client(options);
        TMainForm &window = client.Window();
        EXPECT_EQ(window.AdminUtilityCommand().isEnabled(), c.Enabled) << c.Name;
        window.AdminUtilityCommand().trigger();
        // The disabled command must start nothing, so the second row waits out the full five
        // seconds before the wait returns false. The enabled one returns as soon as the file
        // appears.
        EXPECT_EQ(WaitFor([&] { return fs::exists(started); }, 5s), c.Enabled) << c.Name;
        // Clears the sign, so that the next row cannot pass or fail on the file left by this one.
        fs::remove(started);
    }

    TMainWindowClient client;
    TMainForm &window = client.Window();
    window.ConfigurationFolderCommand().trigger();
    const auto shown = client.Dialogs().Shown();
    ASSERT_EQ(shown.size(), 1u);
    // The scripted dialogs record the request to open the folder, so no file manager starts during
    // the test.
    EXPECT_EQ(shown[0].Kind, TScriptedDialogs::TKind::OpenWithDesktop);
    EXPECT_EQ(shown[0].Text, TClientInstallation::ProfileFolder().parent_path().string());
    EXPECT_FALSE(window.ErrorListDialog().isVisible()) << "made hidden at start";
    window.ErrorCodesCommand().trigger();
    EXPECT_TRUE(window.ErrorListDialog().isVisible());
}

// The laptop edition: the Systems view after the login, the Data Transfer
// group's imports, and a log-out that takes every site off line.
class MainFormOnLaptopServer : public MainFormOnServer {
protected:
    // Hides the base's static function of the same name, and Google Test calls this one once
    // before the suite's first test. The server is therefore set to laptop mode for the whole
    // suite, not per test.
    static void SetUpTestSuite() { R3300HandlerCalls::SetUpTestSuite({{"SERVER", "LAPTOP_MODE", "TRUE"}}, {}); }
};

TEST_F(MainFormOnLaptopServer, ShowsTheSystemsAndTakesEverySiteOffLineAtLogOut)
{
    TMainWindowClient client;
    TMainForm &window = client.Window();
    ASSERT_TRUE(client.RunUntil([&] { return window.LoggedOn(); }));
    EXPECT_TRUE(LaptopModeEnabled());
    // In this edition the Systems view takes the place that the dashboard has after a login in the
    // standard one.
    EXPECT_EQ(window.ActiveForm(), window.View(TViewSlot::FSiteConfigExView));
    EXPECT_TRUE(window.Navigator().NavBtnImport().isVisibleTo(&window.Navigator()));
    EXPECT_FALSE(window.Navigator().NavBtnExport().isVisibleTo(&window.Navigator()));
    // The same message shows nothing in the standard edition, which the bus-message test checks;
    // laptop mode makes the difference.
    TCVLocalMessage::SendMessage("MLEVENT_CHARGE_EVENT", "");
    EXPECT_TRUE(window.DischargeMemoryNotice().isVisible());
    client.Shot("MainWindowLaptop");
    window.HideDischargeNoticeButton().click();
    EXPECT_FALSE(window.DischargeMemoryNotice().isVisible());

    window.LogoutCommand().trigger();
    client.RunFor(300ms);
    EXPECT_TRUE(client.Ended());
    // Every connection is disabled on the server.
    TCvServerModule server(LogInCallSide(World(), World().Admin()));
    // The window's own session ended with the log-out, so the state is read through a separate
    // administrator's login. That shows the change reached the server and was not only made in the
    // client.
    for (const int link : {World().R3300Link(), World().R3302Link()})
        EXPECT_FALSE(server.GetConnectionInfo(link)->GetEnabled()) << link;
}

TEST_F(MainFormOnLaptopServer, AUserWithoutTheRightToDisableTheSitesStillEndsAndTheRefusalIsLogged)
{
    {
        // The guest may log in but may not save connections, so the step of the log-out that takes
        // the sites off line is refused.
        const auto client = StartWithTheLoginDialog(World().Guest());
        ASSERT_TRUE(client->Window().LoggedOn());
        client->Window().LogoutCommand().trigger();
        client->RunFor(300ms);
        EXPECT_TRUE(client->Ended());
    }
    // Read after the block, once the window is gone and its log written out. The refusal appears
    // there under the name of the denied call, and it did not keep the program from ending.
    EXPECT_NE(WindowLog().find("Access denied: RPC_SAVECONNECTIONINFOS"), std::string::npos) << WindowLog();
}

} // namespace
