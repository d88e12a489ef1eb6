/*
 * Tests the page that lists the configured services, restarts them after a save, and starts,
 * stops, installs or uninstalls them. A test puts units into a fake service manager, builds the
 * page over a small settings file with Page(), and then moves time on with Tick(), since the
 * page's own timers are off. Results are read from the page's restart status, the text in its
 * tree, the recorded calls to the manager and the recorded message boxes. Units and failures that
 * the first display depends on must be set before Page(), because its "INITIALIZE" already queries
 * the manager.
 */
#include "qtplatform/tests/QtTestApplication.h"
#include "adminutility/ui/uServicesForm.h"

#include "adminutility/uServiceUnitFile.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uKroClock.h"
#include "testing/uFakeServiceControl.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uTestSupport.h"

#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace kroshare;

namespace fs = std::filesystem;
using namespace adminutility;

namespace {

// The page on the fake service manager, its settings file and unit folder in
// a temporary folder, its timers stepped by the test.
class ServicesForm : public testing::Test {
protected:
    // The member initialisers have already made the temporary folder and the path below it; the
    // unit folder itself has to exist before units are loaded from it or written to it.
    ServicesForm() { fs::create_directories(FUnits); }

    // The page over [Services] lines, initialised.
    TServicesForm &Page(const std::string &services)
    {
        // Written before "INITIALIZE", which builds the rows from it. [Services] stays the last
        // section, so a test can append further entries to the end of the file.
        WriteWholeFile(FIni.FileName(), "[Ini]\r\nCvRoot=/opt/velto\r\n[Services]\r\n" + services);
        // Points the fake at the folder the page writes unit files to; a newly installed service
        // can then show as "Stopped" without a test adding it by hand.
        FControl->LoadUnitsFrom(FUnits.string());
        // Replaces any earlier page, so a reference from a former call of Page() must not be used
        // afterwards. The page gets a plain pointer to the dialogs but shares ownership of the
        // fake manager.
        FPage = std::make_unique<TServicesForm>(
            TAdminEnvironment{.Dialogs = &FDialogs, .ServiceControl = FControl, .UnitFolder = FUnits.string(),
                              .RunTimers = false});
        FPage->SetLocalIniFile(&FIni, FIni.FileName());
        FPage->Execute("INITIALIZE");
        return *FPage;
    }

    // One second of the window: the status poll, then the restart step.
    void Tick()
    {
        // Both handlers are called by hand because RunTimers is false, which makes the tick counts
        // in the tests exact.
        FPage->TimerStatusTimer();
        FPage->TimerRestartServicesTimer();
    }

    QTreeWidget &List() { return Child<QTreeWidget>("ServiceList"); }
    template <typename T> T &Child(const char *name)
    {
        // findChild gives null when no child has both this name and this type; the exception then
        // fails the test with the name instead of dereferencing null.
        T *child = FPage->findChild<T *>(name);
        if (!child)
            throw std::runtime_error(std::string("no ") + name);
        return *child;
    }
    void Select(int row) { List().setCurrentItem(List().topLevelItem(row)); }
    std::string StateShown(int row) { return List().topLevelItem(row)->text(1).toStdString(); }

    // The order of the members matters: the folder comes first because the paths below are built
    // from it, and the page comes last so that it is destroyed before the settings file and the
    // dialogs it points to.
    TTempFolder FTemp;
    fs::path FUnits = FTemp / "units";
    TIniFile FIni{FTemp.File("VeltoAdminUtility.ini")};
    TScriptedDialogs FDialogs;
    // Shared with the page, so what a test changes here is what the page sees at its next query. A
    // test that assigns a new fake must call Page() again to hand it over.
    std::shared_ptr<TFakeServiceControl> FControl = std::make_shared<TFakeServiceControl>();
    std::unique_ptr<TServicesForm> FPage;
};

// The tests that use these lines never add CvReportServer to the fake, so row 1 stays "Not
// Installed" between the two rows that may be installed.
const std::string ThreeServices = "Service0.Process=CvMonitorServer\r\nService0.ExeName=CvMonitorServer\r\n"
                                  "Service0.Path=/opt/velto/bin\r\n"
                                  "Service1.Process=CvReportServer\r\n"
                                  "Service2.Process=CvExporter\r\n";

// Takes the names from the page's own list, in row order, independently of what the tree displays.
std::vector<std::string> Names(const TServicesForm &page)
{
    std::vector<std::string> names;
    for (const TServiceNode &row : page.Services())
        names.push_back(row.ProcessName);
    return names;
}

} // namespace

// A row needs a Process entry, and its place follows the entry's number, not the line's place in
// the file. Here the numbers 0, 2 and 254 become rows 0, 1 and 2; Service1 has only an ExeName and
// Service255 lies past the limit, so neither gives a row.
TEST_F(ServicesForm, RowsComeFromTheServicesSectionGapsAndAllUpTo254)
{
    TServicesForm &page = Page("Service0.Process=CvMonitorServer\r\nService0.Description=Monitor\r\n"
                               "Service2.Process=CvExporter\r\nService2.ExeName=CvExporter\r\nService2.Path=/opt\r\n"
                               "Service254.Process=Last\r\nService255.Process=Beyond\r\n"
                               "Service1.ExeName=NoProcess\r\n");
    EXPECT_EQ(Names(page), (std::vector<std::string>{"CvMonitorServer", "CvExporter", "Last"}));
    EXPECT_EQ(page.Services()[0].Description, "Monitor");
    // Without a Description the process name stands in for it.
    EXPECT_EQ(page.Services()[1].Description, "CvExporter");
    EXPECT_EQ(page.Services()[1].ExeName, "CvExporter");
    EXPECT_EQ(page.Services()[1].Path, "/opt");
    ASSERT_EQ(List().topLevelItemCount(), 3);
    EXPECT_EQ(List().topLevelItem(2)->text(0).toStdString(), "Last");
    EXPECT_EQ(List().headerItem()->text(0).toStdString(), "Service Name");
    EXPECT_EQ(List().headerItem()->text(1).toStdString(), "State");
    EXPECT_EQ(List().columnWidth(0), 350);
    EXPECT_EQ(List().columnWidth(1), 466);
}

// The load state decides first, then the active state, and for an active unit the sub-state. So
// "not-found" is "Not Installed" although it is also inactive, and "active" alone could mean
// running, paused or on the way between them.
TEST_F(ServicesForm, EachStateHasItsTextAndColour)
{
    struct Case {
        const char *Name;
        // Empty for a service the manager does not know at all, which has to look the same as a
        // unit reported as "not-found".
        std::optional<platform::TUnitState> Unit;
        const char *Text;
        QColor Colour;
    };
    // Grey stands for not installed, red for stopped, green for running, and one amber for
    // everything in between, including a lasting "Paused". A failed unit counts as stopped.
    const Case cases[] = {
        {"Missing", std::nullopt, "Not Installed", QColor(0xEB, 0xEB, 0xEB)},
        {"NotFound", platform::TUnitState{"not-found", "inactive"}, "Not Installed", QColor(0xEB, 0xEB, 0xEB)},
        {"Stopped", platform::TUnitState{"loaded", "inactive"}, "Stopped", QColor(0xFF, 0xD7, 0xD7)},
        {"Failed", platform::TUnitState{"loaded", "failed"}, "Stopped", QColor(0xFF, 0xD7, 0xD7)},
        {"Starting", platform::TUnitState{"loaded", "activating"}, "Starting...", QColor(0xFF, 0xEA, 0xC3)},
        {"Stopping", platform::TUnitState{"loaded", "deactivating"}, "Stopping...", QColor(0xFF, 0xEA, 0xC3)},
        {"Running", platform::TUnitState{"loaded", "active", "running"}, "Running", QColor(0xDE, 0xFF, 0xC3)},
        {"Continuing", platform::TUnitState{"loaded", "active", "thawing"}, "Continuing...", QColor(0xFF, 0xEA, 0xC3)},
        {"Pausing", platform::TUnitState{"loaded", "active", "freezing"}, "Pausing", QColor(0xFF, 0xEA, 0xC3)},
        {"Paused", platform::TUnitState{"loaded", "active", "frozen"}, "Paused", QColor(0xFF, 0xEA, 0xC3)},
    };
    std::string services;
    // The entry number is the index of the case, so row i of the tree belongs to cases[i].
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        services += "Service" + std::to_string(i) + ".Process=" + cases[i].Name + "\r\n";
        if (cases[i].Unit)
            FControl->SetUnit(std::string(cases[i].Name) + ".service", *cases[i].Unit);
    }
    // No tick follows, so the texts and colours checked below come from "INITIALIZE" alone.
    Page(services);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Name);
        const int row = static_cast<int>(i);
        EXPECT_EQ(StateShown(row), cases[i].Text);
        EXPECT_EQ(List().topLevelItem(row)->background(1).color(), cases[i].Colour);
    }
}

// The page is never shown here, so isVisibleTo is used: it tells whether the row would be visible
// if the page were. The four buttons are direct children of the row, so hiding the row hides them
// with it.
TEST_F(ServicesForm, AdministratorModeShowsTheButtonsOfOneService)
{
    TServicesForm &page = Page(ThreeServices);
    QWidget &adminRow = Child<QWidget>("AdminButtons");
    EXPECT_FALSE(adminRow.isVisibleTo(&page));
    page.SetAdmin(true);
    EXPECT_TRUE(adminRow.isVisibleTo(&page));
    for (const char *button : {"SpeedButtonStart", "SpeedButtonStop", "SpeedButtonInstall", "SpeedButtonUninstall"})
        EXPECT_EQ(Child<QPushButton>(button).parentWidget(), &adminRow) << button;
    page.SetAdmin(false);
    EXPECT_FALSE(adminRow.isVisibleTo(&page));
}

// The restart on every service already stopped: the stop is sent, the first
// check finds them stopped and the start is sent; success on the fifth tick.
TEST_F(ServicesForm, RestartWithEveryServiceStopped)
{
    FControl->AddService("CvMonitorServer.service", false);
    FControl->AddService("CvExporter.service", false);
    TServicesForm &page = Page(ThreeServices);
    EXPECT_EQ(page.Status(), RS_IDLE);
    // Drops the calls made while the page was set up, so the record begins with the restart.
    FControl->ClearRecord();

    const TDateTime before = Now();
    page.Execute("RESTART");
    EXPECT_EQ(page.Status(), RS_RESTARTING);
    const std::vector<std::string> stops = {"stop CvMonitorServer.service", "stop CvExporter.service"};
    // Leaves out the "list" queries, which the polling adds between the changes and whose number
    // does not matter here.
    const auto calls = [this] {
        std::vector<std::string> changes;
        for (const std::string &call : FControl->Calls())
            if (call != "list")
                changes.push_back(call);
        return changes;
    };
    // "RESTART" sends the stops itself, in row order and before any tick, even to services that
    // are already stopped.
    EXPECT_EQ(calls(), stops);
    // One status per tick: the third tick sends the starts and reaches RS_STARTING, the fifth
    // reaches RS_SUCCESS.
    for (const TRestartStatus status : {RS_STOPPING, RS_STOPPED, RS_STARTING, RS_STARTED, RS_SUCCESS}) {
        Tick();
        EXPECT_EQ(page.Status(), status);
        EXPECT_EQ(page.LastStatus(), status);
    }
    EXPECT_GE(page.LastStatusChange().Value, before.Value);
    // The stops appear twice, once from "RESTART" and once from the ticks that follow, and both
    // rounds come before the first start.
    EXPECT_EQ(calls(), (std::vector<std::string>{"stop CvMonitorServer.service", "stop CvExporter.service",
                                                 "stop CvMonitorServer.service", "stop CvExporter.service",
                                                 "start CvMonitorServer.service", "start CvExporter.service"}));
    EXPECT_EQ(StateShown(0), "Running");
    EXPECT_EQ(StateShown(1), "Not Installed");
    EXPECT_EQ(StateShown(2), "Running");
    // The outcome stays, and its time with it.
    const TDateTime reached = page.LastStatusChange();
    // A sixth tick, past the end of the restart, must neither begin a new round nor renew the time
    // of the change.
    Tick();
    EXPECT_EQ(page.Status(), RS_SUCCESS);
    EXPECT_EQ(page.LastStatusChange().Value, reached.Value);
    EXPECT_EQ(FDialogs.Messages(), std::vector<std::string>());
}

// Every installed service running: each is stopped, and only when all are
// stopped is each started again; a service that is not installed is left out.
TEST_F(ServicesForm, RestartStopsThenStartsEveryInstalledService)
{
    FControl->AddService("CvMonitorServer.service", true);
    FControl->AddService("CvExporter.service", true);
    TServicesForm &page = Page(ThreeServices);
    page.Execute("RESTART");
    Tick();
    EXPECT_EQ(page.Status(), RS_STOPPING);
    EXPECT_EQ(FControl->State("CvMonitorServer.service")->ActiveState, "inactive");
    EXPECT_EQ(FControl->State("CvExporter.service")->ActiveState, "inactive");
    // The second tick only finds that both services have stopped; the starts wait for the third.
    // Stopping and starting thus never share a tick.
    Tick();
    EXPECT_EQ(page.Status(), RS_STOPPED);
    Tick();
    EXPECT_EQ(page.Status(), RS_STARTING);
    EXPECT_EQ(FControl->State("CvMonitorServer.service")->ActiveState, "active");
    EXPECT_EQ(FControl->State("CvExporter.service")->ActiveState, "active");
    Tick();
    Tick();
    EXPECT_EQ(page.Status(), RS_SUCCESS);
    // The record still holds everything since the fake was made, so this also covers the stops.
    for (const std::string &call : FControl->Calls())
        EXPECT_EQ(call.find("CvReportServer"), std::string::npos) << call;

    // Each save restarts from the beginning, whatever the last outcome.
    page.Execute("RESTART");
    EXPECT_EQ(page.Status(), RS_RESTARTING);
    for (int tick = 0; tick < 5; ++tick)
        Tick();
    EXPECT_EQ(page.Status(), RS_SUCCESS);
}

// A service that never stops, and one that stays paused, get 30 ticks after
// the one that sent the stop; the next fails the restart without a start.
TEST_F(ServicesForm, AServiceThatDoesNotStopFailsTheRestartAfterThirtyTicks)
{
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "never stops");
        // A new fake for each round, because the stubborn behaviour and the recorded calls of the
        // first would carry over into the second. It has to be in place before Page() hands it to
        // the page.
        FControl = std::make_shared<TFakeServiceControl>();
        FControl->AddService("CvMonitorServer.service", true);
        FControl->AddService("CvExporter.service", true);
        if (paused)
            FControl->StaysPaused("CvExporter.service");
        else
            FControl->NeverStops("CvExporter.service");
        TServicesForm &page = Page(ThreeServices);
        EXPECT_EQ(StateShown(2), paused ? "Paused" : "Running");
        page.Execute("RESTART");
        Tick();
        ASSERT_EQ(page.Status(), RS_STOPPING);
        // The tick above sent the stop and is not counted. Ticks 1 to 30 still wait, and the one
        // after the loop, the 32nd since "RESTART", gives up.
        for (int tick = 1; tick <= 30; ++tick) {
            Tick();
            ASSERT_EQ(page.Status(), RS_STOPPING) << "tick " << tick;
        }
        // The first service did stop, yet it is not started again: one service that will not stop
        // holds back the start of all.
        EXPECT_EQ(StateShown(0), "Stopped");
        EXPECT_EQ(StateShown(2), paused ? "Paused" : "Stopping...");
        Tick();
        EXPECT_EQ(page.Status(), RS_FAIL);
        Tick();
        EXPECT_EQ(page.Status(), RS_FAIL);
        for (const std::string &call : FControl->Calls())
            EXPECT_FALSE(call.starts_with("start")) << call;
        // Running out of time shows only in the status; no message box appears for it.
        EXPECT_EQ(FDialogs.Messages(), std::vector<std::string>());
    }
}

// A service that does not reach "running" gets 120 ticks after the start.
TEST_F(ServicesForm, AServiceThatDoesNotStartFailsTheRestartAfter120Ticks)
{
    // The other two services are not installed, so the outcome hangs on this one alone.
    FControl->AddService("CvMonitorServer.service", false);
    TServicesForm &page = Page(ThreeServices);
    page.Execute("RESTART");
    Tick();
    Tick();
    ASSERT_EQ(page.Status(), RS_STOPPED);
    Tick();
    ASSERT_EQ(page.Status(), RS_STARTING);
    // Set after the start was sent, so it overrides the fake's own result and the unit stays at
    // "activating" however many ticks pass.
    FControl->SetUnit("CvMonitorServer.service", {"loaded", "activating"});
    for (int tick = 1; tick <= 120; ++tick) {
        Tick();
        ASSERT_EQ(page.Status(), RS_STARTING) << "tick " << tick;
    }
    // The start went out on the third tick and 120 more have waited since, so this one, the 124th,
    // is the first to fail.
    Tick();
    EXPECT_EQ(page.Status(), RS_FAIL);
}

// Services that cannot be listed fail the restart at once and say why, on
// the save's own "RESTART" or on the tick after the list failed.
TEST_F(ServicesForm, ServicesThatCannotBeListedFailTheRestartAtOnce)
{
    FControl->AddService("CvMonitorServer.service", true);
    TServicesForm &page = Page(ThreeServices);
    // Set after Page(), so the page has read its states once and the failure first meets it in
    // "RESTART".
    FControl->FailList("Failed to connect to bus: No such file or directory");
    FControl->ClearRecord();
    page.Execute("RESTART");
    EXPECT_EQ(page.Status(), RS_FAIL);
    EXPECT_EQ(FDialogs.Messages(),
              (std::vector<std::string>{"Unable to list the services: Failed to connect to bus: No such file or directory"}));
    // Without the list the page cannot tell which services are installed, so it sends no stop at
    // all.
    EXPECT_EQ(FControl->Calls(), (std::vector<std::string>{"list"}));
    EXPECT_EQ(StateShown(0), "Unknown: Failed to connect to bus: No such file or directory");
    // The status poll goes on failing during these ticks, but that alone opens no further box.
    for (int tick = 0; tick < 5; ++tick)
        Tick();
    EXPECT_EQ(page.Status(), RS_FAIL);
    EXPECT_EQ(FDialogs.Messages().size(), 1u);

    FDialogs.Clear();
    // An empty text ends the failure, and the same page can then restart as usual.
    FControl->FailList("");
    page.Execute("RESTART");
    Tick();
    ASSERT_EQ(page.Status(), RS_STOPPING);
    FControl->FailList("Access denied");
    // Both the poll and the restart step of this tick run while listing fails, yet the user gets
    // one message.
    Tick();
    EXPECT_EQ(page.Status(), RS_FAIL);
    EXPECT_EQ(FDialogs.Messages(), (std::vector<std::string>{"Unable to list the services: Access denied"}));
}

// As the user velto the manager refuses every change: the refused stop, or
// a refused start, fails the restart at once and shows the refusal.
TEST_F(ServicesForm, ARefusedStopOrStartFailsTheRestartAtOnce)
{
    const std::string refusal = "Failed to stop CvMonitorServer.service: Interactive authentication required.";
    FControl->AddService("CvMonitorServer.service", true);
    FControl->AddService("CvExporter.service", true);
    TServicesForm &page = Page(ThreeServices);
    FControl->RefuseChanges(refusal);
    page.Execute("RESTART");
    EXPECT_EQ(page.Status(), RS_FAIL);
    // A refusal for the first service does not keep the second from being tried; the texts are
    // joined by a line break into one box. The fake gives the same refusal for both, which is why
    // the second line also names CvMonitorServer.
    EXPECT_EQ(FDialogs.Messages(), (std::vector<std::string>{"Unable to stop CvMonitorServer: " + refusal + "\n" +
                                                             "Unable to stop CvExporter: " + refusal}));
    ASSERT_EQ(FDialogs.Shown().size(), 1u);
    EXPECT_EQ(FDialogs.Shown()[0].Type, platform::TMsgDlgType::Error);
    Tick();
    EXPECT_EQ(page.Status(), RS_FAIL);

    FDialogs.Clear();
    FControl->RefuseChanges("");
    page.Execute("RESTART");
    Tick();
    Tick();
    ASSERT_EQ(page.Status(), RS_STOPPED);
    // Refused only once everything has stopped, so it is the starts that meet it.
    FControl->RefuseChanges("Access denied");
    Tick();
    EXPECT_EQ(page.Status(), RS_FAIL);
    EXPECT_EQ(FDialogs.Messages(), (std::vector<std::string>{"Unable to start CvMonitorServer: Access denied\n"
                                                             "Unable to start CvExporter: Access denied"}));
}

namespace {

// Message boxes that, like a modal box's own event loop, let the window's
// timers run while they are shown.
class TTimersRunDuringBoxes : public TScriptedDialogs {
public:
    // Run while a box is open; left empty, the class behaves like its base.
    std::function<void()> WhileShown;

    platform::TModalResult MessageDlg(const std::string &text, platform::TMsgDlgType type,
                                      platform::TMsgDlgButtons buttons) override
    {
        // The callback may itself lead to another box. The flag keeps that one from running the
        // callback again, which would recurse without end, while the base class still records it
        // and a test can count it.
        if (WhileShown && !FShowing) {
            FShowing = true;
            WhileShown();
            FShowing = false;
        }
        return TScriptedDialogs::MessageDlg(text, type, buttons);
    }

private:
    bool FShowing = false;
};

} // namespace

// The box that shows a refusal runs the restart timer: its ticks leave the
// step under way alone, so nothing is sent twice and one box is shown.
TEST_F(ServicesForm, RestartTicksWhileARefusalIsShownWaitForTheStep)
{
    TTimersRunDuringBoxes dialogs;
    FControl->AddService("CvMonitorServer.service", false);
    FControl->AddService("CvExporter.service", false);
    // Called for the settings file and the units it sets up; the page it makes is replaced at once
    // by one that uses the other dialogs.
    Page(ThreeServices);
    FPage = std::make_unique<TServicesForm>(TAdminEnvironment{
        .Dialogs = &dialogs, .ServiceControl = FControl, .UnitFolder = FUnits.string(), .RunTimers = false});
    FPage->SetLocalIniFile(&FIni, FIni.FileName());
    FPage->Execute("INITIALIZE");
    // Three ticks for each outer box, enough for a repeated step to leave traces in the calls or
    // the messages.
    dialogs.WhileShown = [this] {
        for (int tick = 0; tick < 3; ++tick)
            Tick();
    };
    FPage->Execute("RESTART");
    Tick();
    Tick();
    ASSERT_EQ(FPage->Status(), RS_STOPPED);
    FControl->RefuseChanges("Access denied");
    // From here the record holds the starting step alone.
    FControl->ClearRecord();
    Tick();
    EXPECT_EQ(FPage->Status(), RS_FAIL);
    std::vector<std::string> starts;
    for (const std::string &call : FControl->Calls())
        if (call.starts_with("start"))
            starts.push_back(call);
    // A tick inside the box that took up the step again would add more starts to these two, and a
    // second box to the count below.
    EXPECT_EQ(starts, (std::vector<std::string>{"start CvMonitorServer.service", "start CvExporter.service"}));
    EXPECT_EQ(dialogs.Messages().size(), 1u);
}

// The single buttons act on the selected row and pass over one that is not installed; the "All"
// buttons need no selection and take the installed rows in order.
TEST_F(ServicesForm, ButtonsStartAndStopAllOrTheSelectedInstalledService)
{
    FControl->AddService("CvMonitorServer.service", false);
    FControl->AddService("CvExporter.service", false);
    TServicesForm &page = Page(ThreeServices);
    page.SetAdmin(true);
    FControl->ClearRecord();
    Child<QPushButton>("SpeedButtonStart").click();  // nothing selected
    Select(1);                                        // not installed
    Child<QPushButton>("SpeedButtonStart").click();
    // Not even a "list" is recorded, so a click without a usable row does not reach the manager.
    EXPECT_EQ(FControl->Calls(), std::vector<std::string>());
    Select(2);
    Child<QPushButton>("SpeedButtonStart").click();
    EXPECT_EQ(FControl->Calls(), (std::vector<std::string>{"start CvExporter.service"}));
    Child<QPushButton>("SpeedButtonStop").click();
    Child<QPushButton>("SpeedButtonStartAll").click();
    EXPECT_EQ(FControl->Calls(), (std::vector<std::string>{"start CvExporter.service", "stop CvExporter.service",
                                                           "start CvMonitorServer.service", "start CvExporter.service"}));
    // The buttons send their command without querying the states again, so the text has to be
    // brought up to date by a poll.
    page.TimerStatusTimer();
    EXPECT_EQ(StateShown(0), "Running");
    Child<QPushButton>("SpeedButtonStopAll").click();
    page.TimerStatusTimer();
    EXPECT_EQ(StateShown(0), "Stopped");
    EXPECT_EQ(StateShown(2), "Stopped");

    FControl->RefuseChanges("Access denied");
    // Row 2 is still selected and already stopped; the stop is sent all the same and its refusal
    // is reported.
    Child<QPushButton>("SpeedButtonStop").click();
    EXPECT_EQ(FDialogs.Messages(), (std::vector<std::string>{"Unable to stop CvExporter: Access denied"}));
}

TEST_F(ServicesForm, InstallWritesTheUnitFileOfTheRowsProgramThenReloadsAndEnables)
{
    const fs::path bin = FTemp / "bin";
    fs::create_directories(bin);
    // An empty file is enough, as install needs the program to be present and does not run it.
    WriteWholeFile(bin / "CvExporter", "");
    TServicesForm &page = Page("Service0.Process=CvExporter\r\nService0.ExeName=CvExporter\r\nService0.Path=" +
                               bin.string() + "\r\nService0.Description=Velto export service\r\n");
    page.SetAdmin(true);
    EXPECT_EQ(StateShown(0), "Not Installed");
    Select(0);
    FControl->ClearRecord();
    Child<QPushButton>("SpeedButtonInstall").click();

    const std::string unit = ReadWholeFile(FUnits / "CvExporter.service");
    // The comparison shows which description and path the page passes on. The two searches after
    // it check the lines themselves, so a mistake inside RenderServiceUnit would not go unnoticed.
    EXPECT_EQ(unit, RenderServiceUnit("Velto export service", (bin / "CvExporter").string()));
    EXPECT_NE(unit.find("\nExecStart=" + (bin / "CvExporter").string() + "\n"), std::string::npos) << unit;
    EXPECT_NE(unit.find("\nDescription=Velto export service\n"), std::string::npos) << unit;
    // The manager has to reload before it can enable a unit whose file is new; the closing "list"
    // is what turns the row to "Stopped" without a tick.
    EXPECT_EQ(FControl->Calls(), (std::vector<std::string>{"daemon-reload", "enable CvExporter.service", "list"}));
    EXPECT_EQ(StateShown(0), "Stopped");
    EXPECT_EQ(FDialogs.Messages(), std::vector<std::string>());

    // Install on an installed row does nothing.
    FControl->ClearRecord();
    Child<QPushButton>("SpeedButtonInstall").click();
    EXPECT_EQ(FControl->Calls(), std::vector<std::string>());
}

TEST_F(ServicesForm, InstallRefusesAMissingProgramAndNamesThatCannotNameAUnit)
{
    const fs::path bin = FTemp / "bin";
    fs::create_directories(bin);
    WriteWholeFile(bin / "CvExporter", "");
    // The folder ends in a slash here, and the message for the missing program must still show a
    // path with a single one.
    const std::string folder = "\r\nService0.Path=" + bin.string() + "/\r\n";
    struct Case {
        std::string Process;
        std::string ExeName;
        std::string Message;
    };
    // The two bad names come with a program that exists, so the name alone can be the reason for
    // the refusal.
    const Case cases[] = {
        {"CvImporter", "CvImporter", "Missing file:" + (bin / "CvImporter").string()},
        {"Cv/Exporter", "CvExporter", "Invalid service name: \"Cv/Exporter\""},
        {"Cv Exporter", "CvExporter", "Invalid service name: \"Cv Exporter\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Process);
        // The dialogs outlive each round, so the message of the case before has to go.
        FDialogs.Clear();
        TServicesForm &page = Page("Service0.Process=" + c.Process + "\r\nService0.ExeName=" + c.ExeName + folder);
        page.SetAdmin(true);
        Select(0);
        FControl->ClearRecord();
        Child<QPushButton>("SpeedButtonInstall").click();
        EXPECT_EQ(FDialogs.Messages(), std::vector<std::string>{c.Message});
        EXPECT_TRUE(fs::is_empty(FUnits));
        // The rows are read again after a refusal too, but neither a reload nor an enable is sent.
        EXPECT_EQ(FControl->Calls(), (std::vector<std::string>{"list"}));
    }
}

TEST_F(ServicesForm, UninstallOnlyOfAStoppedServiceDisablesRemovesAndReloads)
{
    const fs::path bin = FTemp / "bin";
    fs::create_directories(bin);
    WriteWholeFile(bin / "CvExporter", "");
    TServicesForm &page =
        Page("Service0.Process=CvExporter\r\nService0.ExeName=CvExporter\r\nService0.Path=" + bin.string() + "\r\n");
    page.SetAdmin(true);
    Select(0);
    // Installed through the page, so that there is a real unit file for the uninstall to remove.
    Child<QPushButton>("SpeedButtonInstall").click();
    Child<QPushButton>("SpeedButtonStart").click();
    page.TimerStatusTimer();
    ASSERT_EQ(StateShown(0), "Running");
    FControl->ClearRecord();

    Child<QPushButton>("SpeedButtonUninstall").click();
    EXPECT_EQ(FDialogs.Messages(), (std::vector<std::string>{"Please stop the service first"}));
    EXPECT_TRUE(fs::exists(FUnits / "CvExporter.service"));
    // The refusal came without a query, so uninstall judges by the state of the last poll. That is
    // why the stop below needs a poll before the second attempt.
    EXPECT_EQ(FControl->Calls(), std::vector<std::string>());

    Child<QPushButton>("SpeedButtonStop").click();
    page.TimerStatusTimer();
    FControl->ClearRecord();
    Child<QPushButton>("SpeedButtonUninstall").click();
    EXPECT_FALSE(fs::exists(FUnits / "CvExporter.service"));
    // The unit is disabled while the manager still knows it, and the reload then makes it forget
    // the unit; "list" refreshes the row.
    EXPECT_EQ(FControl->Calls(),
              (std::vector<std::string>{"disable CvExporter.service", "daemon-reload", "list"}));
    EXPECT_EQ(StateShown(0), "Not Installed");
    EXPECT_EQ(FDialogs.Messages().size(), 1u);
}

// ServicesStopped looks at [Services] up to Service1024 and only at units
// that are installed.
TEST_F(ServicesForm, ServicesStoppedReadsEveryEntryUpTo1024)
{
    FControl->AddService("CvMonitorServer.service", false);
    FControl->AddService("Far.service", true);
    FControl->AddService("Beyond.service", true);
    // Running, but named by no entry, so it must not count.
    FControl->AddService("Other.service", true);
    TServicesForm &page = Page("Service0.Process=CvMonitorServer\r\nService3.Process=Missing\r\n"
                               "Service1025.Process=Beyond\r\n");
    // True although three units are running: Far and Other have no entry yet and Beyond stands at
    // 1025. Missing has an entry but no unit.
    EXPECT_TRUE(page.ServicesStopped());
    // The page is not initialised again, so the next call must read the file anew. Entry 1024 is
    // also far past the 254 that get a row, which shows that the rows are not what is looked at.
    WriteWholeFile(FIni.FileName(), ReadWholeFile(FIni.FileName()) + "Service1024.Process=Far\r\n");
    EXPECT_FALSE(page.ServicesStopped());
    // Far is now stopped, which leaves the paused service as the sole reason for the next false:
    // paused is not stopped.
    FControl->AddService("Far.service", false);
    FControl->StaysPaused("CvMonitorServer.service");
    EXPECT_FALSE(page.ServicesStopped());
    FControl = std::make_shared<TFakeServiceControl>();
    // Services that cannot be listed may be running.
    TServicesForm &unlisted = Page("Service0.Process=CvMonitorServer\r\n");
    // Set after the page was built, so the list fails for the first time inside ServicesStopped.
    FControl->FailList("Access denied");
    EXPECT_FALSE(unlisted.ServicesStopped());
}
