/*
 * Drives the site actions object against simulated controllers and a real exchange with the
 * server, and judges each action by the dialogs shown, the client events sent and the state left
 * on server and controller. A test scripts its answers first, sets Selected to the system meant,
 * calls one action and then reads the results. Enabling goes on after its call has returned, so
 * those tests call RunToEnd before they look; disabling and the other actions are complete on
 * return. The world is built once for the suite, so several tests put names, import targets or the
 * enabled flag back before they end.
 */
#include "client/settings/tests/SiteConfigActionsFixture.h"

#include "KroShare/uIntegerValuePair.h"
#include "KroShare/uKroDateTime.h"
#include "client/foundation/uClientDateFormats.h"
#include "client/foundation/uClientImportManager.h"
#include "client/settings/uFormConfigurationDisplay.h"
#include "client/shell/uDateTimeDialog.h"
#include "client/testkit/SimulatorScenarios.h"
#include "client/shell/uCvDateTimePicker.h"
#include "model/jobs/uImportJob.h"

#include <QDateTime>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

using platform::TModalResult;
using platform::TMsgDlgButtons;
using platform::TMsgDlgType;

namespace {

// Compared with the dialog text as a whole. The compiler joins the pieces without a separator, so
// the space that ends each of the first two pieces is part of the expected text.
constexpr const char *MismatchQuestion =
        "System Name of Battery Monitor does not match System Name in database. Connection to incorrect Monitor "
        "will lead to incorrect placement of data in database. Continue?";

// The settings name no LAPTOP_MODE, so enabling takes the path with the name check and not the one
// with the Connect dialog.
class SiteConfigActions : public SiteConfigActionsFixture {
protected:
    // GoogleTest calls this once before the first test of the suite, not before each one, so a
    // change stored on the server can reach the tests that follow.
    static void SetUpTestSuite() { SetUpSettingsWorld({{"LOG", "LogMemories", "TRUE"}}); }
};

// ---- Enable and Disable, normal edition ----

// A controller reporting the stored name is enabled and its limits are
// queued; with Shift held nothing is queued. Disabling clears the flag on
// the server again.
TEST_F(SiteConfigActions, EnablingAControllerOfTheStoredNameQueuesItsLimitsUnlessShiftIsHeld)
{
    // Each pass finds the connection disabled and leaves it disabled, which lets the same
    // ChangeSiteState call mean "enable" at its start and "disable" at its end.
    for (const bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "Shift held" : "no Shift");
        Sent.clear();
        Shift = shift;
        Selected = North();
        TSiteConfigActions &actions = Actions();
        // A baseline is needed because limits queued earlier may still be counted: the pass
        // without Shift queues some just before the pass with Shift, which has to show that
        // nothing was added.
        const std::size_t queuedBefore = LimitsQueued(North());
        actions.ChangeSiteState();
        // Has to be read before RunToEnd, which lets the waiting name check finish.
        EXPECT_TRUE(actions.Busy()) << "the name check waits on the soft timer";
        RunToEnd();
        EXPECT_TRUE(EnabledOnServer(NorthLink()));
        EXPECT_TRUE(Dialogs->Messages().empty());
        EXPECT_EQ(LimitsQueuedSince(North(), queuedBefore), !shift);
        EXPECT_EQ(SentOf("CLEVENT_CIUPDATED"), std::vector<std::string>{std::to_string(NorthLink())});
        EXPECT_EQ(SentOf("CLEVENT_SITE_ENABLED"), std::vector<std::string>{std::to_string(North())});

        // Without this the CLEVENT_CIUPDATED of the enabling would still be listed, and the
        // comparison below, which allows exactly one entry, would find two.
        Sent.clear();
        // ChangeSiteState toggles: the connection is enabled now, so this call disables it and is
        // finished on return, without RunToEnd. Shift is still held in the second pass, so
        // disabling is covered both ways.
        Actions().ChangeSiteState();
        EXPECT_FALSE(ActionsBusy());
        EXPECT_FALSE(EnabledOnServer(NorthLink()));
        EXPECT_EQ(SentOf("CLEVENT_CIUPDATED"), std::vector<std::string>{std::to_string(NorthLink())});
        EXPECT_TRUE(SentOf("CLEVENT_SITE_ENABLED").empty());
    }
}

// Another name on the controller: the server holds the connection disabled
// while the operator is asked; Cancel leaves it so, OK enables it and queues
// the limits.
TEST_F(SiteConfigActions, AnotherNameOnTheControllerIsAskedAboutWhileTheConnectionIsDisabled)
{
    NorthSimulator().SetSiteName(settings::Slave, "Elsewhere");
    // Cancel comes first because it leaves the connection disabled, the state the OK pass has to
    // start from.
    for (const TModalResult answer : {TModalResult::Cancel, TModalResult::Ok}) {
        const bool ok = answer == TModalResult::Ok;
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        Dialogs->Clear();
        Dialogs->Answer(answer);
        std::vector<bool> enabledWhileAsked;
        // The probe runs while the question is open, the only moment at which the temporary
        // disabling can be seen; after an OK the final state would hide it.
        Probe->OnMessage = [&](const std::string &) { enabledWhileAsked.push_back(EnabledOnServer(NorthLink())); };
        Selected = North();
        TSiteConfigActions &actions = Actions();
        const std::size_t queuedBefore = LimitsQueued(North());
        actions.ChangeSiteState();
        RunToEnd();
        EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{MismatchQuestion});
        // A vector with one false proves two things: the question came once, and the connection
        // was disabled at that time.
        EXPECT_EQ(enabledWhileAsked, std::vector<bool>{false}) << "the server polled the other controller";
        EXPECT_EQ(EnabledOnServer(NorthLink()), ok);
        EXPECT_EQ(LimitsQueuedSince(North(), queuedBefore), ok);
        EXPECT_EQ(SentOf("CLEVENT_SITE_ENABLED").size(), ok ? 1U : 0U);
        // The callback holds a reference to enabledWhileAsked, which is gone at the end of this
        // pass, so it is removed first.
        Probe->OnMessage = nullptr;
        if (ok) {
            // Only the OK pass leaves the connection enabled. Toggling it off here gives later
            // tests a disabled connection, and the assertion stops the test if that did not work.
            Actions().ChangeSiteState();
            ASSERT_FALSE(EnabledOnServer(NorthLink()));
        }
        Sent.clear();
    }
}

// A controller that does not answer is read twice, 1000 ms apart; then the
// operator is asked with the server's message while the connection is held
// disabled, and Cancel leaves it so.
TEST_F(SiteConfigActions, ASilentControllerAsksWhetherToContinueAfterTwoTries)
{
    NorthSimulator().Script({.Count = -1, .Silence = true});
    // The answer is queued before the action starts, since the dialog opens inside RunToEnd, where
    // the test has no chance to step in.
    Dialogs->Answer(TModalResult::Cancel);
    std::vector<bool> enabledWhileAsked;
    Probe->OnMessage = [&](const std::string &) { enabledWhileAsked.push_back(EnabledOnServer(NorthLink())); };
    Selected = North();
    Actions().ChangeSiteState();
    // The wait is generous because two unanswered reads and the pause between them have to pass
    // before the question appears.
    RunToEnd(std::chrono::seconds(60));
    const std::vector<std::string> messages = Dialogs->Messages();
    ASSERT_EQ(messages.size(), 1U);
    // The server's own wording is not fixed here, so only the frame is compared: the text up to
    // the opening quote and the text from the closing quote on.
    EXPECT_TRUE(messages[0].starts_with("Velto was unable to communicate with the Monitor: \"")) << messages[0];
    EXPECT_TRUE(messages[0].ends_with("\"\r\nDo you wish to continue?")) << messages[0];
    // An empty server message would pass both checks above, as the frame alone has exactly this
    // length. Only a longer text shows that something stands between the quotes.
    EXPECT_GT(messages[0].size(), std::string("Velto was unable to communicate with the Monitor: \"\"\r\nDo you wish "
                                              "to continue?")
                                          .size())
        << "the server's message is kept";
    EXPECT_EQ(Dialogs->Shown()[0].Type, TMsgDlgType::Error);
    EXPECT_EQ(enabledWhileAsked, std::vector<bool>{false});
    EXPECT_FALSE(EnabledOnServer(NorthLink()));
    EXPECT_TRUE(SentOf("CLEVENT_SITE_ENABLED").empty());
}

// An import that targets the system keeps it from being enabled.
TEST_F(SiteConfigActions, AnImportTargetingTheSystemRefusesTheEnabling)
{
    auto job = TImportJob::Create();
    job->SetR3300ID(North());
    // A failed job is enough to block the system: the assertion below expects IsSiteImporting to
    // be true for it, so the refusal does not depend on an import that is still running.
    job->SetState(ijsFailed);
    job->SetUserName(UpperCase(Admin().Name));
    job->SetFileName("north.zip");
    job->SetRequestTime(LocalDateTimeFromSystem(std::chrono::system_clock::now()));
    job->EndUpdate();
    ServerCalls().SaveImportJob(*job);
    // The client's manager is asked to update after the job is saved on the server; in the other
    // order it could not know of the job, and the assertion that follows would stop the test.
    TClientImportManager::Singleton().UpdateImportJobs();
    ASSERT_TRUE(TClientImportManager::Singleton().IsSiteImporting(North()));
    // The destructor releases North on every way out of the test from here on, an exception
    // included; otherwise later tests could not enable it. It keeps a reference to the job, so it
    // must be declared after it and is destroyed before it.
    const struct TUntarget {
        TImportJob &Job;
        ~TUntarget()
        {
            TItemUpdate bracket(Job);
            // With -1 in place of North's id the job no longer targets North; saving it makes the
            // server forget the target too.
            Job.SetR3300ID(-1);
            ServerCalls().SaveImportJob(Job);
        }
    } untarget{*job};

    Selected = North();
    Actions().ChangeSiteState();
    // The refusal happens within the call. Nothing is left waiting, so the test reads its results
    // without RunToEnd.
    EXPECT_FALSE(ActionsBusy());
    EXPECT_EQ(Dialogs->Messages(),
              std::vector<std::string>{"Import in progress. System can not be enabled until import is completed."});
    EXPECT_EQ(Dialogs->Shown()[0].Type, TMsgDlgType::Warning);
    EXPECT_FALSE(EnabledOnServer(NorthLink()));
    // Checks the whole list and not one event name: a refused enabling must announce nothing at
    // all.
    EXPECT_TRUE(Sent.empty());
}

// Enable All and Disable All reach every connection of the working list,
// each announced.
TEST_F(SiteConfigActions, EnableAllAndDisableAllReachEveryConnection)
{
    const std::vector<int> links{NorthLink(), WestLink(), SouthLink()};
    // Enabling runs first so that Disable All has connections to turn off, and so that the test
    // ends with all three disabled.
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "Enable All" : "Disable All");
        Sent.clear();
        Actions().SetAllConnectionsState(enabled);
        for (const int link : links)
            EXPECT_EQ(EnabledOnServer(link), enabled) << link;
        // Each link is searched for instead of comparing whole lists, so neither the order of the
        // events nor further entries matter.
        std::vector<std::string> announced = SentOf("CLEVENT_CIUPDATED");
        for (const int link : links)
            EXPECT_NE(std::ranges::find(announced, std::to_string(link)), announced.end()) << link;
        EXPECT_TRUE(Dialogs->Messages().empty());
    }
}

// ---- the controller's name ----

// The controller's name differs: Yes takes it into the database, No writes
// the stored name to the controller, Cancel changes nothing.
TEST_F(SiteConfigActions, AlterSystemWithAnotherNameOnTheControllerAsksWhichSideWins)
{
    EnableOnServer(NorthLink());
    SavesConfiguration(NorthSimulator());
    const std::string question =
            "The system name on the hardware is \"Elsewhere\" \r\n this does not match the value in the database "
            "\"North\"\r\n\r\nDo you want to accept the Hardware Value? \r\n Selecting YES will update the database "
            "to match the hardware. \r\n Selecting NO will update the hardware to match the database.";
    // Each row gives the answer and the names expected afterwards on both sides. With Yes the
    // database follows the controller and both read "Elsewhere"; with No the controller follows
    // the database and both read "North"; with Cancel they stay different.
    const struct {
        TModalResult Answer;
        const char *Database, *Controller;
    } cases[] = {
        {TModalResult::Cancel, "North", "Elsewhere"},
        {TModalResult::Yes, "Elsewhere", "Elsewhere"},
        {TModalResult::No, "North", "North"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Database + std::string("/") + c.Controller);
        // Set again in each pass, since the restoring step at the end of a pass may have written
        // "North" to the controller, and equal names would bring up the input box instead of this
        // question.
        NorthSimulator().SetSiteName(settings::Slave, "Elsewhere");
        Dialogs->Clear();
        Dialogs->Answer(c.Answer);
        Selected = North();
        Actions().AlterSystem();
        ASSERT_EQ(Dialogs->Messages(), std::vector<std::string>{question});
        EXPECT_EQ(Dialogs->Shown()[0].Type, TMsgDlgType::Warning);
        EXPECT_EQ(Dialogs->Shown()[0].Buttons, TMsgDlgButtons::YesNoCancel);
        EXPECT_EQ(NameOnServer(North()), c.Database);
        EXPECT_EQ(NorthSimulator().SiteName(settings::Slave), c.Controller);
        // Needed after the Yes row, which leaves "Elsewhere" in the database. The No row that
        // follows must start from the stored name "North", or the question would not appear with
        // the expected text.
        if (NameOnServer(North()) != "North")
            ServerCalls().UpdateSiteNameOnHardware(North(), "North");
    }
}

// The names agree: a new name typed into the input box goes to the
// controller; one with "/" is refused, one of 33 characters is refused by
// the stub's check, an empty name too; Cancel sends nothing.
TEST_F(SiteConfigActions, AlterSystemWithTheStoredNameTakesANewNameFromTheInputBox)
{
    EnableOnServer(NorthLink());
    SavesConfiguration(NorthSimulator());
    const std::string characters = "Unable to change system name. System name must not contain the characters "
                                   "?[]/\\=+<>:;\",*|^";
    // An empty Typed stands for Cancel. Type is compared only in rows that expect a message, so
    // its value in the first and last rows has no effect. The row of 33 letters is one over the
    // limit of 32.
    const struct {
        std::optional<std::string> Typed;
        std::vector<std::string> Messages;
        TMsgDlgType Type;
        const char *Controller;
    } cases[] = {
        {"North Hall", {}, TMsgDlgType::Information, "North Hall"},
        {"North/Hall", {characters}, TMsgDlgType::Warning, "North"},
        {std::string(33, 'N'), {"System name cannot exceed 32 characters"}, TMsgDlgType::Information, "North"},
        {"  ", {"System name cannot be empty"}, TMsgDlgType::Information, "North"},
        {std::nullopt, {}, TMsgDlgType::Information, "North"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed.value_or("(Cancel)"));
        // Both sides have to agree on "North" here, otherwise AlterSystem would ask which name
        // wins and never open the input box.
        NorthSimulator().SetSiteName(settings::Slave, "North");
        Dialogs->Clear();
        Dialogs->AnswerInput(c.Typed);
        Selected = North();
        Actions().AlterSystem();
        const std::vector<TScriptedDialogs::TShown> shown = Dialogs->Shown();
        // Stops the test before shown[0] and shown.back() are used, which would be undefined on an
        // empty list.
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown[0].Kind, TScriptedDialogs::TKind::Input);
        EXPECT_EQ(shown[0].Title, "Update System Name");
        EXPECT_EQ(shown[0].Text, "New System Name");
        EXPECT_EQ(shown[0].Value, "North");
        EXPECT_EQ(Dialogs->Messages(), c.Messages);
        if (!c.Messages.empty()) {
            // The input box is the first dialog and a refusal follows it, so the message type is
            // read from the last entry.
            EXPECT_EQ(shown.back().Type, c.Type);
        }
        EXPECT_EQ(NorthSimulator().SiteName(settings::Slave), c.Controller);
        // The same column serves for the database: an accepted name arrives on both sides, and a
        // refused or cancelled one on neither.
        EXPECT_EQ(NameOnServer(North()), c.Controller);
        if (NameOnServer(North()) != "North")
            ServerCalls().UpdateSiteNameOnHardware(North(), "North");
    }
}

// A selection of 0 means no system, and the action answers it with a message instead of going to
// the server.
TEST_F(SiteConfigActions, AlterSystemWithoutASystemAsksForOne)
{
    Selected = 0;
    Actions().AlterSystem();
    EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{"Please select a system"});
}

// Update System Name on the R3302: the server takes the controller's name.
TEST_F(SiteConfigActions, UpdateSystemNameTakesTheR3302sNameIntoTheDatabase)
{
    EnableOnServer(SouthLink());
    SouthSimulator().SetSystemInfo("South Gate", settings::R3302SoftwareVersion);
    // The reply gives facility and name different values, so the check for "South Gate" would fail
    // if the facility were taken as the system's name.
    SouthSimulator().SetReply("GET", R3302SimPath::SiteNames,
                              {{"data", {{"facility", "South Yard"}, {"name", "South Gate"}}}});
    Selected = South();
    Actions().UpdateSystemName();
    EXPECT_EQ(NameOnServer(South()), "South Gate");
    EXPECT_EQ(SentOf("CLEVENT_CIUPDATED"), std::vector<std::string>{std::to_string(SouthLink())});
    EXPECT_EQ(SentOf("CLEVENT_R3300UPDATED"), std::vector<std::string>{std::to_string(South())});
    EXPECT_TRUE(Dialogs->Messages().empty());
}

// ---- string configuration ----

// Update Velto compares the stored configuration with the controller's, and
// "Apply" stores the merged one: a string added on the controller gets its
// inputs; Cancel stores nothing. The merge only adds, so North keeps the
// world's strings stored afterwards (no other test reads them).
TEST_F(SiteConfigActions, UpdateVeltoShowsBothConfigurationsAndApplyStoresTheMergedOne)
{
    EnableOnServer(NorthLink());
    // Reads what the server has stored, as the two summary lines of the dialog. Passing false only
    // compares: after the Cancel pass it still reports two strings although the controller has
    // three by then.
    const auto stored = [] {
        TIntegerValuePairs database;
        TIntegerValuePairs merged;
        ServerCalls().SynchVeltoToMonitor(North(), false, merged, database);
        return std::vector<std::string>{TFormConfigurationDisplay::StringsLine(database),
                                        TFormConfigurationDisplay::BlocksLine(database)};
    };
    {
        TIntegerValuePairs database;
        TIntegerValuePairs merged;
        // Passing true stores the merged configuration, so the database holds the controller's two
        // strings before the test adds a third. The two results are not needed, hence the separate
        // scope.
        ServerCalls().SynchVeltoToMonitor(North(), true, merged, database);
    }
    // Two strings of 12 blocks give 24 block voltages; the third string added below makes it 3 x
    // 12 = 36.
    const std::vector<std::string> two{"2 Strings, 0 String Currents, 0 Ambient Temperatures, 0 Humidity",
                                       "24 Block Voltages, 0 Block Temperatures, 0 Block Ohmic"};
    const std::vector<std::string> three{"3 Strings, 0 String Currents, 0 Ambient Temperatures, 0 Humidity",
                                         "36 Block Voltages, 0 Block Temperatures, 0 Block Ohmic"};
    ASSERT_EQ(stored(), two);
    scenario::SetStrings(NorthSimulator(), settings::Strings + 1, settings::BlocksPerString);
    // Cancel has to come first: after Apply the database holds three strings, and as the merge
    // only adds, the pass could not start from two again.
    for (const bool apply : {false, true}) {
        SCOPED_TRACE(apply ? "Apply" : "Cancel");
        std::vector<std::string> shown;
        // Registered before UpdateVelto, which does not return until the dialog is closed. The
        // cast to a reference throws if another kind of dialog opens, so a wrong one cannot pass
        // unnoticed.
        OnNextModal([&](QWidget &modal) {
            auto &dialog = dynamic_cast<TFormConfigurationDisplay &>(modal);
            // The order of the labels, database lines before merged lines, is the order in which
            // the expected list below is built.
            for (QLabel *label : {dialog.lbDatabaseStrings, dialog.lbDatabaseBlocks, dialog.lbMergedStrings,
                                  dialog.lbMergedBlocks})
                shown.push_back(label->text().toStdString());
            (apply ? dialog.bnApply : dialog.bnCancel)->click();
        });
        Selected = North();
        Actions().UpdateVelto();
        EXPECT_TRUE(Dialogs->Messages().empty());
        EXPECT_EQ(shown, (std::vector<std::string>{two[0], two[1], three[0], three[1]}));
        EXPECT_EQ(stored(), apply ? three : two);
    }
}

// ---- the controller's clock ----

// Set Date/Time writes the chosen time and shows how far it was from the
// clock the controller had.
TEST_F(SiteConfigActions, SetDateTimeShowsTheDifferenceToTheControllersClock)
{
    EnableOnServer(NorthLink());
    Selected = North();
    OnNextModal([](QWidget &modal) {
        auto &dialog = dynamic_cast<TDateTimeDialog &>(modal);
        // Only the date counts here. Its midnight does not reach the controller, whose clock ends
        // at the 13:30:15 of the time picker.
        dialog.DatePicker().Picker().setDateTime(QDateTime(QDate(2026, 6, 3), QTime(0, 0)));
        dialog.TimePicker().Picker().setDateTime(QDateTime(QDate(2026, 6, 3), QTime(13, 30, 15)));
        dialog.SetButton().click();
    });
    Actions().SetDateTime();
    // From 1 June 12:00:00 to 3 June 13:30:15 is 2 days and 01:30:15. The dialog writes the day
    // before the month, so 01/06 is the first of June.
    EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{"Monitor date was adjusted by 2 day(s) and time by "
                                                            "01:30:15.\r\n\r\nMonitor 01/06/2026 12:00:00\r\nVelto "
                                                            "03/06/2026 13:30:15"});
    EXPECT_EQ(NorthSimulator().Clock(settings::Slave), "2026-06-03 13:30:15");
}

// Cancel must leave the clock as the simulator started it. Comparing for equality works because
// the simulated clock stands still.
TEST_F(SiteConfigActions, SetDateTimeCancelledWritesNothing)
{
    Selected = North();
    OnNextModal([](QWidget &modal) { dynamic_cast<TDateTimeDialog &>(modal).CancelButton().click(); });
    Actions().SetDateTime();
    EXPECT_TRUE(Dialogs->Messages().empty());
    EXPECT_EQ(NorthSimulator().Clock(settings::Slave), settings::SimulatorClock);
}

// Sync to PC writes the current time of the chosen zone.
TEST_F(SiteConfigActions, SyncToPCSetsTheControllerToTheTimeOfTheChosenZone)
{
    EnableOnServer(NorthLink());
    Selected = North();
    // Tokyo is nine hours ahead of UTC all year, so a time written in UTC by mistake would not
    // match.
    TimeZone = "Asia/Tokyo";
    const TDateTime expected = TTimeZoneUtilities::GetTimeInTimeZone(TimeZone);
    Actions().SyncToPC();
    EXPECT_EQ(Dialogs->Messages(),
              std::vector<std::string>{"The time on the monitor was adjusted to \r\n" + TableDateTime(expected)});
    // In this format string "nn" stands for the minutes, as "mm" is the month.
    EXPECT_EQ(NorthSimulator().Clock(settings::Slave), FormatDateTime("yyyy-mm-dd hh:nn:ss", expected));

    Dialogs->Clear();
    TimeZone.clear();
    Actions().SyncToPC();
    EXPECT_TRUE(Dialogs->Messages().empty()) << "no zone chosen, nothing done";
}

// The controller's 2026-06-01 12:00:00 appears with the day first; the action only reads the
// clock.
TEST_F(SiteConfigActions, CheckDateTimeShowsTheControllersClock)
{
    EnableOnServer(NorthLink());
    Selected = North();
    Actions().CheckDateTime();
    EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{"01/06/2026 12:00:00"});
}

// ---- rights: calls the User's level lacks, forced past the client ----

TEST_F(SiteConfigActions, TheServerRefusesTheUserTheCallsOfTheRightsItLacks)
{
    EnableOnServer(NorthLink());
    SavesConfiguration(NorthSimulator());
    // The login follows the preparation, so that the User's level applies to the actions under
    // test and not to the setup.
    LogInAs(User());
    // Call is the name the refusal has to contain, for example "Access denied:
    // RPC_SETR3300_DATETIME". The first row looks at West and South because North is already
    // enabled above and could not show a change. The last row relies on the message alone.
    const struct {
        const char *Call;
        std::function<void(TSiteConfigActions &)> Act;
        std::function<bool()> Unchanged;
    } cases[] = {
        {"RPC_SAVECONNECTIONINFOS", [](TSiteConfigActions &a) { a.SetAllConnectionsState(true); },
         [] { return !EnabledOnServer(WestLink()) && !EnabledOnServer(SouthLink()); }},
        {"RPC_UPDATESITENAMEONHARDWARE", [](TSiteConfigActions &a) { a.AlterSystem(); },
         [] { return NorthSimulator().SiteName(settings::Slave) == "North" && NameOnServer(North()) == "North"; }},
        {"RPC_SETR3300_DATETIME", [](TSiteConfigActions &a) { a.SyncToPC(); },
         [] { return NorthSimulator().Clock(settings::Slave) == settings::SimulatorClock; }},
        {"RPC_SYNC_VELTO_TO_MONITOR", [](TSiteConfigActions &a) { a.UpdateVelto(); }, [] { return true; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Call);
        Dialogs->Clear();
        // Used by AlterSystem, which asks for a name before it calls the server; the other rows
        // open no input box.
        Dialogs->AnswerInput("North Hall");
        Selected = North();
        // A zone has to be set, because SyncToPC does nothing without one and would never reach
        // the server's refusal.
        TimeZone = "Europe/London";
        c.Act(Actions());
        EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{"Access denied: " + std::string(c.Call)});
        ASSERT_FALSE(Dialogs->Shown().empty());
        EXPECT_EQ(Dialogs->Shown().back().Type, TMsgDlgType::Error);
        EXPECT_TRUE(c.Unchanged());
    }
}

// The User may save a connection (the Edit right), so an enabling forced
// past the client passes.
TEST_F(SiteConfigActions, AUsersForcedEnablingPasses)
{
    LogInAs(User());
    Selected = North();
    // Toggling one connection is allowed at this level, while SetAllConnectionsState is refused in
    // the test above. The second call below takes the enabling back.
    Actions().ChangeSiteState();
    RunToEnd();
    EXPECT_TRUE(EnabledOnServer(NorthLink()));
    Actions().ChangeSiteState();
    EXPECT_FALSE(EnabledOnServer(NorthLink()));
}

} // namespace
