/*
 * Drives the general settings dialog against the test world's daemon and checks what reaches the
 * stored settings, the message bus, the scripted dialogs and the server. A test first writes the
 * settings it needs, then builds the dialog, because the dialog is expected to show the values and
 * the user's rights in force at that moment. Answers for file and folder pickers are handed to
 * Dialogs before the click that asks for them. The base fixture snapshots the settings and
 * restores them; the log and logo fixtures build on it and also undo what they place on the
 * server.
 */
#include "client/settings/uGeneralSettings.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroSystem.h"
#include "client/foundation/uClientServerCalls.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/settings/tests/SettingsWorld.h"
#include "client/testkit/MainWindowClient.h"
#include "qtplatform/tests/WindowShot.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace kroshare;

namespace {

namespace fs = std::filesystem;

// The general settings dialog on the world's daemon; each test's settings
// and documents folder are put back afterwards.
class GeneralSettings : public SettingsWorld {
protected:
    void SetUp() override
    {
        SettingsWorld::SetUp();
        // The snapshot is taken after the base set-up, so it holds the settings as the world left
        // them, and TearDown writes it back before the world's own tear-down.
        FSaved = VeltoClientIniConsts();
        FUnitMessages.Messages().Add("CLEVENT_TEMPERATURE_UNIT_CHANGED");
        FUnitMessages.SetOnMessage(
            [this](TCVLocalMessage &, const std::string &, const std::string &data) { UnitMessages.push_back(data); });
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it is detached first; a unit message raised by the
        // restoring steps below is then not recorded.
        FUnitMessages.SetOnMessage(nullptr);
        SetFolderDocumentOverride("");
        SetVeltoClientIniConsts(FSaved);
        SettingsWorld::TearDown();
    }

    // Works on a copy of the current settings and stores the whole copy, so fields the callback
    // leaves alone keep their values.
    static void Change(const std::function<void(TVeltoClientIniConsts &)> &change)
    {
        TVeltoClientIniConsts settings = VeltoClientIniConsts();
        change(settings);
        SetVeltoClientIniConsts(settings);
    }
    // Gives the captions in tree order, so a comparison checks the order of the sections as well
    // as their presence.
    static std::vector<std::string> Sections(const TfrmGeneralSettings &dialog)
    {
        std::vector<std::string> captions;
        for (int i = 0; i < dialog.tvSections->topLevelItemCount(); ++i)
            captions.push_back(dialog.tvSections->topLevelItem(i)->text(0).toStdString());
        return captions;
    }

    // Payloads of the unit messages in order of arrival; a test with several cases clears it
    // before each one.
    std::vector<std::string> UnitMessages;
    TTempFolder Folders;

private:
    TVeltoClientIniConsts FSaved;
    TCVLocalMessage FUnitMessages{"GeneralSettingsTest"};
};

// "Ok" stores what the dialog shows: a name width beyond the box's range
// as its limit, a height it does not offer kept as it was, and a new
// temperature unit with that unit's graph settings, announced on the bus;
// an unchanged unit announces nothing and keeps its graph settings.
TEST_F(GeneralSettings, OkStoresTheControlsAndAnnouncesANewUnit)
{
    // Graph tells the two outcomes apart: a changed unit brings that unit's own numbers, an
    // unchanged one leaves the 7, 77 and -7 seeded in the loop. From "c" with Fahrenheit ticked,
    // the result is "f", {0, 135, -10} and one message "f".
    struct TCase {
        std::string Name;
        std::string UnitBefore;
        bool TickFahrenheit;
        std::string UnitAfter;
        std::array<int, 3> Graph;  // min, max, below after "Ok"
        std::vector<std::string> Announced;
    };
    const std::vector<TCase> cases = {
        {"to Fahrenheit", "c", true, "f", {0, 135, -10}, {"f"}},
        {"to Celsius", "f", false, "c", {0, 50, -10}, {"c"}},
        {"Fahrenheit kept", "f", true, "f", {7, 77, -7}, {}},
        {"Celsius kept", "c", false, "c", {7, 77, -7}, {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        UnitMessages.clear();
        // The seeds are picked to be recognisable: 7, 77 and -7 match neither unit's graph
        // settings, 100 lies beyond the name width box, and 48 is a height none of the three radio
        // buttons stands for.
        Change([&](TVeltoClientIniConsts &s) {
            s.TemperatureUnit = c.UnitBefore;
            s.TemperatureGraphMin = 7;
            s.TemperatureGraphMax = 77;
            s.TemperatureGraphBelow = -7;
            s.DashboardStringNameWidth = 100;
            s.DashboardDisplayHeight = 48;
            s.DashboardColumnCount = 1;
        });
        TfrmGeneralSettings dialog;
        // The box has already cut 100 to 16 when the dialog opens, so the 16 found after "Ok" is
        // simply the value shown.
        EXPECT_EQ(dialog.seNameWidth->value(), 16);
        // With no height button checked, "Ok" has no choice to store, which is why 48 survives
        // below.
        EXPECT_FALSE(dialog.rbSmall->isChecked() || dialog.rbMedium->isChecked() || dialog.rbLarge->isChecked());
        (c.TickFahrenheit ? dialog.rbFahrenheit : dialog.rbCelsius)->setChecked(true);
        dialog.btnOkClick();

        const TVeltoClientIniConsts after = VeltoClientIniConsts();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(after.TemperatureUnit, c.UnitAfter);
        // The extra parentheses are needed: the preprocessor would otherwise take the commas
        // inside the braces as separators of macro arguments.
        EXPECT_EQ((std::array<int, 3>{after.TemperatureGraphMin, after.TemperatureGraphMax,
                                      after.TemperatureGraphBelow}),
                  c.Graph);
        // No event loop is run by the test after "Ok", so the announcement has to arrive before
        // btnOkClick returns.
        EXPECT_EQ(UnitMessages, c.Announced);
        EXPECT_EQ(after.DashboardStringNameWidth, 16);
        EXPECT_EQ(after.DashboardDisplayHeight, 48);
    }
}

// The sound switch acts at once: "Cancel" leaves it on.
TEST_F(GeneralSettings, TheSoundStaysOnAfterCancel)
{
    // Starting from off makes the single click below a switch to on, and lets the button's change
    // from disabled to enabled be seen.
    Change([](TVeltoClientIniConsts &s) { s.DashboardSoundEnabled = false; });
    TfrmGeneralSettings dialog;
    EXPECT_FALSE(dialog.btnOpenSound->isEnabled());
    dialog.cbSoundEnabled->click();
    EXPECT_TRUE(dialog.btnOpenSound->isEnabled());
    dialog.btnCancelClick();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(VeltoClientIniConsts().DashboardSoundEnabled);
}

// Only a wave file becomes the sound; anything else is refused with a
// warning and the setting keeps its value.
TEST_F(GeneralSettings, OnlyAWaveFileBecomesTheSound)
{
    // The sound must be on, since the open button is disabled otherwise and click() on a disabled
    // button does nothing.
    Change([](TVeltoClientIniConsts &s) {
        s.DashboardSoundEnabled = true;
        s.DashboardSoundFileName = "/sounds/old.wav";
    });
    struct TCase {
        std::string Chosen;
        std::string Stored;
        bool Warned;
    };
    // The order matters because one dialog and one stored setting serve the whole loop. The
    // refused mp3 comes first and so expects old.wav; placed after Bell.WAVE it would have to
    // expect Bell.WAVE. That case also shows that the extension is compared without regard to
    // letter case.
    const std::vector<TCase> cases = {
        {"/sounds/bell.mp3", "/sounds/old.wav", true},
        {"/sounds/Bell.WAVE", "/sounds/Bell.WAVE", false},
        {"/sounds/chime.wav", "/sounds/chime.wav", false},
    };
    TfrmGeneralSettings dialog;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Chosen);
        Dialogs->Clear();
        Dialogs->AnswerFile(c.Chosen);
        dialog.btnOpenSound->click();
        // "Ok" is never pressed here: a chosen wave file is stored by the open button itself, and
        // the edit box has to agree with the setting.
        EXPECT_EQ(VeltoClientIniConsts().DashboardSoundFileName, c.Stored);
        EXPECT_EQ(dialog.edSoundFile->text().toStdString(), c.Stored);
        EXPECT_EQ(Dialogs->Messages(),
                  c.Warned ? std::vector<std::string>{"Unable to use file:" + c.Chosen + ". It is not a wave file."}
                           : std::vector<std::string>{});
    }
}

// "Browse" starts at the root; only an existing folder other than the
// documents folder becomes the override, on "Ok".
TEST_F(GeneralSettings, TheDocumentsOverrideIsAnExistingOtherFolder)
{
    const fs::path other = Folders.Path() / "Other";
    fs::create_directories(other);
    // Read before any case sets an override, so it is the folder expected whenever a choice is
    // turned down.
    const std::string current = GetFolder(TFolderType::PrivateUserDocuments);
    // Chosen without a value stands for a cancelled picker. Stored is the expected setting, and
    // when it is not empty also the folder expected to be in use.
    struct TCase {
        std::string Name;
        std::optional<std::string> Chosen;
        std::string Stored;
    };
    const std::vector<TCase> cases = {
        {"the current folder", current, ""},
        {"a missing folder", (Folders.Path() / "Missing").string(), ""},
        {"cancelled", std::nullopt, ""},
        {"another folder", other.string(), other.string()},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Clears what an earlier case may have stored before the new dialog is built, so the cases
        // do not depend on their order.
        Change([](TVeltoClientIniConsts &s) { s.PathDocuments.clear(); });
        Dialogs->Clear();
        Dialogs->AnswerFolder(c.Chosen);
        TfrmGeneralSettings dialog;
        dialog.btnBrowse->click();
        dialog.btnOkClick();
        const auto shown = Dialogs->Shown();
        // Stops the test unless there is exactly one entry, as shown[0] is read next; the refused
        // folders are turned down without a further dialog.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].Kind, TScriptedDialogs::TKind::Folder);
        EXPECT_EQ(shown[0].Value, "/");
        EXPECT_EQ(VeltoClientIniConsts().PathDocuments, c.Stored);
        EXPECT_EQ(GetFolder(TFolderType::PrivateUserDocuments), c.Stored.empty() ? current : c.Stored);
        // The folder in use is compared with a value read before the loop, so the override set by
        // "Ok" must not reach the next case.
        SetFolderDocumentOverride("");
    }
}

// SelectPage finds a section by caption whatever the letter case; a name
// no section carries changes nothing.
TEST_F(GeneralSettings, SelectPageShowsTheNamedSection)
{
    TfrmGeneralSettings dialog;
    EXPECT_EQ(dialog.CurrentSection(), "Dashboard");
    // The steps build on each other: "Unknown" expects "General" only because the step before it
    // selected that section.
    for (const auto &[name, shown] : std::vector<std::pair<std::string, std::string>>{
             {"general", "General"}, {"Unknown", "General"}, {"REPORTS", "Reports"}, {"Dashboard", "Dashboard"}}) {
        SCOPED_TRACE(name);
        dialog.SelectPage(name);
        EXPECT_EQ(dialog.CurrentSection(), shown);
        // Sections and pages are matched by position, so a section added to the tree needs its
        // page at the same index.
        EXPECT_EQ(dialog.pcPages->currentIndex(), dialog.tvSections->indexOfTopLevelItem(dialog.tvSections->currentItem()));
    }
}

// The diagnostics need the "-debug" switch and an administrator; "Change
// Logo" an administrator.
TEST_F(GeneralSettings, DiagnosticsAndTheLogoAreForAdministrators)
{
    struct TCase {
        std::string Name;
        bool Debug;
        bool Admin;
        std::vector<std::string> Sections;
    };
    const std::vector<std::string> plain = {"Dashboard", "Reports", "General"};
    const std::vector<TCase> cases = {
        {"Admin without -debug", false, true, plain},
        {"User with -debug", true, false, plain},
        {"Admin with -debug",
         true,
         true,
         {"Dashboard", "Reports", "General", "Debug", "Logs", "System", "Count", "Memory", "Local Message"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // User and switch are both set before the dialog is built, because its list of sections is
        // checked without any further refresh.
        LogInAs(c.Admin ? Admin() : User());
        Change([&](TVeltoClientIniConsts &s) { s.DebugEnabled = c.Debug; });
        TfrmGeneralSettings dialog;
        EXPECT_EQ(Sections(dialog), c.Sections);
        // The label pointer is null for a plain user, so code using it has to test it first. The
        // debug switch plays no part: an administrator without it still has the label.
        EXPECT_EQ(dialog.lbChangeLogo != nullptr, c.Admin);
        if (c.Debug && c.Admin) {
            dialog.SelectPage("Reports");
            dialog.show();
            SaveWindowShot(dialog, "GeneralSettingsDebug");
            dialog.SelectPage("Logs");
            // The list is filled by an explicit call after the section is selected, so that the
            // picture has its rows.
            dialog.ListLogFiles();
            SaveWindowShot(dialog, "GeneralSettingsDebugLogs");
        }
    }
}

// The main window's "General Settings" shows the dialog modally on its
// first section.
TEST_F(GeneralSettings, TheMainWindowsCommandOpensTheDialog)
{
    Client.reset();
    // Declared before the client and therefore destroyed after it, so the installation outlasts
    // the window that runs on it.
    const TClientInstallation installation(World(), {});
    TMainWindowClient client;
    ASSERT_TRUE(client.RunUntil([&] { return client.Window().LoggedOn(); }));
    QAction *command = nullptr;
    for (QAction *action : client.Window().findChildren<QAction *>())
        if (action->text() == "General Settings")
            command = action;
    // The action is found by its visible text, so a renamed menu entry stops the test here rather
    // than at a null pointer in trigger().
    ASSERT_NE(command, nullptr);

    // Stays without a value if the dialog never becomes the active modal window, which makes the
    // final comparison fail.
    std::optional<std::string> shown;
    // A modal dialog keeps trigger() from returning until it is closed, so the checks must run
    // from a timer inside the dialog's own event loop. The timer is started before the command for
    // the same reason.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Until the dialog is up the cast gives null and the timer simply ticks again.
        if (auto *dialog = dynamic_cast<TfrmGeneralSettings *>(QApplication::activeModalWidget())) {
            poll.stop();
            shown = dialog->windowTitle().toStdString() + "/" + dialog->CurrentSection();
            EXPECT_EQ(dialog->parentWidget(), &client.Window());
            // Closing the dialog ends its event loop and lets trigger() return; without this the
            // test would hang.
            dialog->btnCancelClick();
        }
    });
    poll.start();
    command->trigger();
    EXPECT_EQ(shown, "Velto Settings/Dashboard");
}

} // namespace

namespace {

// The Logs section over files placed in the server's base folder: the
// list sorts by each column, the first click descending; "Fetch" brings the
// chosen file over byte for byte against a bar counting kilobytes.
class GeneralSettingsLogs : public GeneralSettings {
protected:
    void SetUp() override
    {
        GeneralSettings::SetUp();
        // The Logs section exists only with this switch on, so it is set before a test builds its
        // dialog; the base TearDown restores it.
        Change([](TVeltoClientIniConsts &s) { s.DebugEnabled = true; });
    }
    void TearDown() override
    {
        // The error_code form of remove does not throw, so a file that is already gone does not
        // keep the rest from being removed.
        std::error_code ignored;
        for (const fs::path &placed : FPlaced)
            fs::remove(placed, ignored);
        GeneralSettings::TearDown();
    }
    void Place(const std::string &name, int size, std::chrono::hours age)
    {
        const fs::path path = World().Daemon().Home() / name;
        std::string bytes(static_cast<std::size_t>(size), 'x');
        for (int i = 0; i < size; ++i)
            bytes[static_cast<std::size_t>(i)] = static_cast<char>('a' + (i * 13) % 26);
        std::ofstream(path, std::ios::binary).write(bytes.data(), size);
        // The age is set last, since writing would renew the time. The temporary stream above is
        // closed at the end of its own statement, so no late flush can follow.
        fs::last_write_time(path, fs::file_time_type::clock::now() - age);
        FPlaced.push_back(path);
    }
    // The placed files' names in the list's order.
    std::vector<std::string> Placed(const TfrmGeneralSettings &dialog) const
    {
        std::vector<std::string> names;
        for (int i = 0; i < dialog.lvLogFiles->topLevelItemCount(); ++i) {
            const std::string name = dialog.lvLogFiles->topLevelItem(i)->text(0).toStdString();
            // The server's base folder may list other files too; only names containing "-sort"
            // count, so a file placed for a sorting test needs that in its name.
            if (name.find("-sort") != std::string::npos)
                names.push_back(name);
        }
        return names;
    }

private:
    std::vector<fs::path> FPlaced;
};

// The files are chosen so that the columns disagree: by size the order is 2000, 300, 100, whereas
// as text "300" would come before "2000" in descending order. By age b is the oldest at 48 hours,
// then c at 24, then A at 1.
TEST_F(GeneralSettingsLogs, TheListSortsByEachColumn)
{
    Place("b-sort.log", 300, std::chrono::hours(48));
    Place("A-sort.log", 100, std::chrono::hours(1));
    Place("c-sort.txt", 2000, std::chrono::hours(24));
    TfrmGeneralSettings dialog;
    dialog.ListLogFiles();
    struct TClick {
        int Column;
        std::vector<std::string> Order;
    };
    // The direction flips with each click, even when the column changes: descending, ascending,
    // descending, ascending. The fourth click is thus ascending and puts the oldest file first.
    // Inserting or removing a step turns round the expected orders after it.
    const std::vector<TClick> clicks = {
        {0, {"c-sort.txt", "b-sort.log", "A-sort.log"}},  // names ignoring case, descending
        {0, {"A-sort.log", "b-sort.log", "c-sort.txt"}},
        {1, {"c-sort.txt", "b-sort.log", "A-sort.log"}},  // sizes as numbers
        {2, {"b-sort.log", "c-sort.txt", "A-sort.log"}},  // times, ascending on the next click
    };
    for (const TClick &click : clicks) {
        SCOPED_TRACE(click.Column);
        // Emits the header's signal directly, so no mouse event or visible window is needed.
        dialog.lvLogFiles->header()->sectionClicked(click.Column);
        EXPECT_EQ(Placed(dialog), click.Order);
    }
}

TEST_F(GeneralSettingsLogs, FetchBringsTheChosenFileOver)
{
    Place("fetch-sort.log", 40000, std::chrono::hours(1));
    TfrmGeneralSettings dialog;
    dialog.ListLogFiles();
    for (int i = 0; i < dialog.lvLogFiles->topLevelItemCount(); ++i)
        if (dialog.lvLogFiles->topLevelItem(i)->text(0) == "fetch-sort.log")
            dialog.lvLogFiles->setCurrentItem(dialog.lvLogFiles->topLevelItem(i));
    const fs::path local = Folders.Path() / "fetched.log";
    Dialogs->AnswerFile(local.string());
    dialog.btnFetch->click();
    // 40000 bytes divided by 1024 is 39.06, cut to 39 whole kilobytes.
    EXPECT_EQ(dialog.pbFetch->maximum(), 39);
    // The click only starts the transfer and returns while it is running, so the swapped buttons
    // can be seen before RunUntil lets it proceed.
    EXPECT_FALSE(dialog.btnFetch->isEnabled());
    EXPECT_TRUE(dialog.btnCancelFetch->isEnabled());
    ASSERT_TRUE(Client->RunUntil([&] { return !dialog.LogDownload().Running(); }));
    EXPECT_EQ(dialog.pbFetch->value(), 0);
    EXPECT_TRUE(dialog.btnFetch->isEnabled());
    EXPECT_FALSE(dialog.btnCancelFetch->isEnabled());
    // Both files are read in binary mode, so no line-end translation can hide or create a
    // difference.
    std::ifstream fetched(local, std::ios::binary), served(World().Daemon().Home() / "fetch-sort.log", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(fetched), {}),
              std::string(std::istreambuf_iterator<char>(served), {}));
    EXPECT_TRUE(Dialogs->Messages().empty());
}

} // namespace

namespace {

// "Change Logo" as an administrator: the picture goes to the server, which
// hands it back as a picture of the same size; a picture that does not load
// is said so, and nothing is sent. The server's logo is put back after.
class GeneralSettingsLogo : public GeneralSettings {
protected:
    // The report server's folder of its own, whose reports.ini a test may
    // change.
    static void SetUpTestSuite()
    {
        SetUpSettingsWorld({{"DIRECTORIES", "ReportServer", "Reports"}});
        // The folder must exist before a test writes reports.ini, as opening an output stream does
        // not create directories. Its name has to match the "Reports" value given to the world
        // above.
        fs::create_directories(ReportsIni().parent_path());
    }
    static fs::path ReportsIni() { return World().Daemon().Home() / "Reports" / "reports.ini"; }

    void SetUp() override
    {
        GeneralSettings::SetUp();
        // Remembers whether a logo was there at all, so that TearDown uploads only bytes that were
        // really fetched.
        FHadLogo = ServerCalls().GetCompanyLogo("CompanyLogo", FSavedLogo);
    }
    void TearDown() override
    {
        // The upload must run as administrator, whichever user the test ended with.
        LogInAs(Admin());
        if (FHadLogo)
            ServerCalls().UploadCompanyLogo("CompanyLogo", FSavedLogo);
        GeneralSettings::TearDown();
    }
    // Asks the server afresh instead of looking at the dialog's picture, so a check on it proves
    // what was stored there.
    static QImage ServerLogo()
    {
        QImage picture;
        auto module = ServerCalls();
        GetCompanyLogo(module, picture, "CompanyLogo");
        return picture;
    }

private:
    bool FHadLogo = false;
    std::string FSavedLogo;
};

TEST_F(GeneralSettingsLogo, AnAdministratorsPictureBecomesTheServersLogo)
{
    QImage picture(200, 80, QImage::Format_ARGB32);
    picture.fill(QColor(30, 120, 200));
    const std::string file = (Folders.Path() / "logo.png").string();
    ASSERT_TRUE(picture.save(QString::fromStdString(file), "PNG"));
    TfrmGeneralSettings dialog;
    Dialogs->AnswerFile(file);
    dialog.ChangeLogo();
    // The streamed message is evaluated only when the check fails, that is, when there is at least
    // one message to index.
    EXPECT_TRUE(Dialogs->Messages().empty()) << Dialogs->Messages()[0];
    EXPECT_FALSE(dialog.imgLogo->pixmap().isNull());
    EXPECT_EQ(ServerLogo().size(), QSize(200, 80));

    // The name ends in .png but the content is text, so the refusal has to come from loading the
    // picture and not from its extension.
    const std::string notAPicture = (Folders.Path() / "notes.png").string();
    std::ofstream(notAPicture) << "not a picture";
    Dialogs->AnswerFile(notAPicture);
    dialog.ChangeLogo();
    EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{"Unable to load the picture " + notAPicture + "."});
    EXPECT_EQ(ServerLogo().size(), QSize(200, 80)) << "nothing was sent";
    EXPECT_FALSE(dialog.imgLogo->pixmap().isNull()) << "the server's logo is shown again";
}

// A picture whose bitmap would pass the protocol's 16 MiB is refused before
// anything is sent; a logo the server cannot store is said so. Either way
// the server's logo stays and is shown again.
TEST_F(GeneralSettingsLogo, ARefusedPictureIsSaidSoAndTheServersLogoStays)
{
    // The three pictures differ in size, 120 x 40, 2400 x 2400 and 60 x 30, so the size alone
    // tells which one the server holds.
    QImage kept(120, 40, QImage::Format_RGB888);
    kept.fill(QColor(200, 40, 40));
    const std::string keptFile = (Folders.Path() / "kept.png").string();
    ASSERT_TRUE(kept.save(QString::fromStdString(keptFile), "PNG"));
    TfrmGeneralSettings dialog;
    Dialogs->AnswerFile(keptFile);
    dialog.ChangeLogo();
    ASSERT_EQ(ServerLogo().size(), QSize(120, 40));

    // 2400 x 2400 at three bytes a pixel is 17,280,000 bytes of pixels.
    QImage large(2400, 2400, QImage::Format_RGB888);
    large.fill(QColor(10, 200, 10));
    // The limit is 16,777,216 bytes, which the 17,280,000 exceed. A single colour compresses to a
    // far smaller PNG, so it is the unpacked bitmap that is measured, not the file.
    const std::string largeFile = (Folders.Path() / "large.png").string();
    ASSERT_TRUE(large.save(QString::fromStdString(largeFile), "PNG"));
    Dialogs->Clear();
    Dialogs->AnswerFile(largeFile);
    dialog.ChangeLogo();
    EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{"The picture " + largeFile + " is too large for a logo."});
    EXPECT_EQ(ServerLogo().size(), QSize(120, 40));
    EXPECT_FALSE(dialog.imgLogo->pixmap().isNull());

    // The server cannot make its image folder where a file stands.
    std::string savedIni;
    {
        // The inner scope closes the file before it is rewritten below; binary mode keeps its
        // bytes exact for putting it back.
        std::ifstream ini(ReportsIni(), std::ios::binary);
        savedIni.assign(std::istreambuf_iterator<char>(ini), {});
    }
    const fs::path blocker = ReportsIni().parent_path() / "blocker";
    std::ofstream(blocker) << "a file";
    {
        std::ofstream ini(ReportsIni(), std::ios::binary | std::ios::trunc);
        // The images folder is placed beneath a regular file, so creating it must fail; the
        // scope's end flushes the new setting before the upload.
        ini << "[Main]\nImagesPath=" << (blocker / "images").string() << "\n";
    }
    const std::string refusedFile = (Folders.Path() / "refused.png").string();
    ASSERT_TRUE(kept.scaled(60, 30).save(QString::fromStdString(refusedFile), "PNG"));
    Dialogs->Clear();
    Dialogs->AnswerFile(refusedFile);
    dialog.ChangeLogo();
    EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{"The server did not accept the logo."});
    // The saved settings return before the logo is asked for again, so the last check looks at the
    // original images folder and finds 120 x 40, not 60 x 30.
    std::ofstream(ReportsIni(), std::ios::binary | std::ios::trunc) << savedIni;
    fs::remove(blocker);
    EXPECT_EQ(ServerLogo().size(), QSize(120, 40));
}

} // namespace
