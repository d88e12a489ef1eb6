#include "qtplatform/tests/QtTestApplication.h"
#include "adminutility/ui/uMainForm.h"

#include "KroShare/uIniFile.h"
#include "adminutility/uIniFileCvEmailDispatcher.h"
#include "adminutility/uIniFileCvExporter.h"
#include "adminutility/uIniFileCvMonitorServer.h"
#include "adminutility/uIniFileCvTobrelle.h"
#include "adminutility/ui/uServicesForm.h"
#include "importexport/uExporterSettings.h"
#include "testing/uFakeServiceControl.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uTestSupport.h"

#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace kroshare;
using namespace importexport;

using namespace adminutility;
namespace fs = std::filesystem;

namespace {

fs::path SourceFile(const std::string &name)
{
    return fs::path(std::getenv("VELTO_SOURCE_DIR")) / name;
}

// What the window asked of its pages, in order.
struct TPageLog {
    std::vector<std::pair<int, std::string>> Commands;
    std::vector<std::pair<int, bool>> Admin;

    // The pages that got the command, in order.
    std::vector<int> PagesGiven(const std::string &command) const
    {
        std::vector<int> pages;
        for (const auto &[page, given] : Commands)
            if (given == command)
                pages.push_back(page);
        return pages;
    }
};

// A page that records the window's commands, can fail one of them, and
// publishes a restart status as the Services page does.
class TRecordingPage : public TBaseConfigurationForm {
public:
    TRecordingPage(int page, const TAdminEnvironment &environment, TPageLog &log, std::string failing)
        : TBaseConfigurationForm(environment), FPage(page), FLog(log), FFailing(std::move(failing))
    {
    }

    void Execute(const std::string &command) override
    {
        FLog.Commands.emplace_back(FPage, command);
        if (command == FFailing)
            throw Exception("The database cannot be reached");
    }
    void SetAdmin(bool admin) override { FLog.Admin.emplace_back(FPage, admin); }

    void Publish(std::int32_t status, TDateTime at)
    {
        FStatus = status;
        FLastStatusChange = at;
    }

private:
    const int FPage;
    TPageLog &FLog;
    const std::string FFailing;
};

// A base folder of temporary copies of the four settings files and a
// VeltoAdminUtility.ini naming them.
class MainForm : public testing::Test {
protected:
    void SetUp() override
    {
        // The e-mail pages keep the SMTP account in the base folder's store.
        ::setenv("VELTO_HOME", FTemp.Path().c_str(), 1);
        ::setenv("VELTO_MACHINE_KEY", FTemp.File("machine.key").c_str(), 1);
        Place(FTemp.Path());
    }
    void TearDown() override
    {
        ::unsetenv("VELTO_HOME");
        ::unsetenv("VELTO_MACHINE_KEY");
    }

    // The four files and VeltoAdminUtility.ini in the folder; the file
    // numbered `unwritable` is named in a folder that does not exist, so it
    // reads as missing and cannot be written, also not by root.
    void Place(const fs::path &home, int unwritable = -1)
    {
        FHome = home;
        fs::create_directories(home);
        const char *names[] = {"CvMonitorServer.ini", "CvEmailDispatcher.ini", "Exporter.ini", "CvTobrelle.ini"};
        fs::path *files[] = {&FServerIni, &FDispatcherIni, &FExporterIni, &FTobrelleIni};
        for (int i = 0; i < 4; ++i)
            *files[i] = (i == unwritable ? home / "gone" : home) / names[i];
        for (int i = 0; i < 3; ++i)
            if (i != unwritable)
                fs::copy_file(SourceFile(std::string("deploy/") + names[i]), *files[i]);
        if (unwritable != 3)
            WriteWholeFile(FTobrelleIni, "[PDF]\r\nfont_encoding=Unicode\r\nimage_compression=25\r\n");
        WriteWholeFile(home / "VeltoAdminUtility.ini",
                       "[Ini]\nCvMonitorServer=" + FServerIni.string() + "\nCvEmailDispatcher=" + FDispatcherIni.string() +
                           "\nCvExporter=" + FExporterIni.string() + "\nCvReportUtils=" + FTobrelleIni.string() +
                           "\n[Services]\nService0.Process=CvMonitorServer\nService0.ExeName=CvMonitorServer\n"
                           "Service0.Path=/opt/velto/bin\nService2.Process=CvEmailDispatcher\n"
                           "Service2.ExeName=CvEmailDispatcher\nService2.Path=/opt/velto/bin\n");
    }

    // The window with recording pages; `failing` names a page and the
    // command it fails.
    TMainFormOptions Options(std::pair<int, std::string> failing = {-1, ""})
    {
        TMainFormOptions options;
        options.IniFileName = (FHome / "VeltoAdminUtility.ini").string();
        options.Environment.Dialogs = &FDialogs;
        options.Environment.UnitFolder = FTemp.File("units");
        options.Environment.RunTimers = false;
        options.PageFactory = [this, failing](int page, const TAdminEnvironment &environment) {
            return std::make_unique<TRecordingPage>(page, environment, FLog, page == failing.first ? failing.second : "");
        };
        return options;
    }

    // The window with the program's own pages on the fake service manager,
    // where both listed services run. The Alarms and Configuration pages,
    // which need a database, are tested on their own.
    TMainFormOptions ServiceOptions()
    {
        TMainFormOptions options = Options();
        options.PageFactory = [](int page, const TAdminEnvironment &environment) {
            return page == FPAGE_ALARMS || page == FPAGE_MAINTENANCE ? std::make_unique<TBaseConfigurationForm>(environment)
                                                                     : MakeAdminPage(page, environment);
        };
        FServices->AddService("CvMonitorServer.service", true);
        FServices->AddService("CvEmailDispatcher.service", true);
        options.Environment.ServiceControl = FServices;
        return options;
    }
    static TServicesForm &ServicesPage(TMainForm &window)
    {
        return dynamic_cast<TServicesForm &>(*window.Page(FPAGE_SERVICES));
    }
    // One second of the program's timers, as the window runs them.
    static void Tick(TMainForm &window)
    {
        ServicesPage(window).TimerStatusTimer();
        ServicesPage(window).TimerRestartServicesTimer();
        window.TimerStatusTimer();
    }

    // The files' contents, to compare before and after.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> contents;
        for (const fs::path &file : {FServerIni, FDispatcherIni, FExporterIni, FTobrelleIni})
            contents.push_back(fs::exists(file) ? ReadWholeFile(file) : "(none)");
        return contents;
    }
    // The numbers of the files (server 0, dispatcher, exporter, conversion
    // library 3) that differ from before.
    std::vector<int> ChangedFiles(const std::vector<std::string> &before) const
    {
        const std::vector<std::string> now = Files();
        std::vector<int> changed;
        for (int i = 0; i < 4; ++i)
            if (now[i] != before[i])
                changed.push_back(i);
        return changed;
    }

    // Fields set on the four models as the pages set them.
    static void EditEveryModel(TMainForm &window)
    {
        window.IniFileCvMonitorServer().Settings().EMAIL_PER_SITE = true;
        window.IniFileCvEmailDispatcher().Settings().Server_Host = "mail.example.org";
        window.IniFileCvExporter().Settings().AutomaticEnabled = false;
        window.IniFileCvTobrelle().Settings().EmbedAllFonts = true;
    }

    template <typename T> static T &Child(QWidget &window, const char *name)
    {
        T *child = window.findChild<T *>(name);
        if (!child)
            throw std::runtime_error(std::string("no ") + name);
        return *child;
    }
    static QListWidget &Navigation(TMainForm &window) { return Child<QListWidget>(window, "VSTNavigation"); }

    // The status panel in front and its text.
    static std::pair<std::string, std::string> StatusShown(TMainForm &window)
    {
        const QWidget *panel = Child<QStackedWidget>(window, "PanelStatus").currentWidget();
        return {panel->objectName().toStdString(), static_cast<const QLabel *>(panel)->text().toStdString()};
    }

    // Clicks the entry as a person would.
    static void ClickEntry(TMainForm &window, int index)
    {
        QListWidget &list = Navigation(window);
        const QRect rect = list.visualItemRect(list.item(index));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center());
    }

    TTempFolder FTemp;
    fs::path FHome;
    fs::path FServerIni;
    fs::path FDispatcherIni;
    fs::path FExporterIni;
    fs::path FTobrelleIni;
    TScriptedDialogs FDialogs;
    TPageLog FLog;
    std::shared_ptr<TFakeServiceControl> FServices = std::make_shared<TFakeServiceControl>();
};

} // namespace

// Outside laptop mode every entry is enabled and the window opens on
// Alarms; each page is made, handed the models, initialised and told the
// administrator flag, in the entries' order.
TEST_F(MainForm, OpensOnAlarmsWithEveryPageInitialised)
{
    TMainForm window(Options());
    window.show();
    EXPECT_EQ(window.windowTitle(), "Velto Admin Utility");
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    QListWidget &list = Navigation(window);
    std::vector<std::string> captions;
    for (int i = 0; i < list.count(); ++i) {
        captions.push_back(list.item(i)->text().toStdString());
        EXPECT_TRUE(list.item(i)->flags() & Qt::ItemIsEnabled) << i;
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"Alarms", "Email Settings", "Email to SMS", "Reporting Service", "Backup",
                                                  "Services", "Configuration"}));
    EXPECT_EQ(FLog.PagesGiven("INITIALIZE"), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(FLog.Admin.size(), 7U);
    EXPECT_EQ(window.CurrentPage(), FPAGE_ALARMS);
    EXPECT_EQ(list.currentRow(), FPAGE_ALARMS);
    EXPECT_EQ(Child<QStackedWidget>(window, "PanelBody").currentWidget(), window.Page(FPAGE_ALARMS));
    EXPECT_EQ(StatusShown(window).first, "PanelBlank");
    EXPECT_TRUE(FDialogs.Messages().empty());

    // Leaving a page tells it to keep its unsaved values for the others.
    ClickEntry(window, FPAGE_BACKUP);
    EXPECT_EQ(window.CurrentPage(), FPAGE_BACKUP);
    EXPECT_EQ(Child<QStackedWidget>(window, "PanelBody").currentWidget(), window.Page(FPAGE_BACKUP));
    EXPECT_EQ(FLog.PagesGiven("PRE_SAVE"), std::vector<int>{FPAGE_ALARMS});
}

// Without its own settings file the models have no files and show the
// programs' defaults: the window opens as outside laptop mode.
TEST_F(MainForm, WithoutItsSettingsFileTheModelsShowTheDefaults)
{
    TIniFile(FServerIni.string()).WriteString("SERVER", "LAPTOP_MODE", "true");
    fs::remove(FHome / "VeltoAdminUtility.ini");
    TMainForm window(Options());
    EXPECT_EQ(window.IniFileCvMonitorServer().FileName(), "");
    EXPECT_EQ(window.IniFileCvTobrelle().FileName(), "");
    EXPECT_TRUE(window.GetNodeByIndex(FPAGE_ALARMS).Enabled);
    EXPECT_EQ(window.CurrentPage(), FPAGE_ALARMS);
    EXPECT_TRUE(FDialogs.Messages().empty());
}

// In laptop mode the window opens on "Email to SMS"; Alarms, Email
// Settings and Reporting Service are grey and a click on one leaves the
// page and the selected entry as they were. The Configuration page's edition
// change switches the four entries that follow laptop mode.
TEST_F(MainForm, LaptopModeOpensOnEmailToSmsWithThreeGreyEntries)
{
    TIniFile(FServerIni.string()).WriteString("SERVER", "LAPTOP_MODE", "Yes");
    TMainForm window(Options());
    window.show();
    QListWidget &list = Navigation(window);
    EXPECT_EQ(window.CurrentPage(), FPAGE_SMS);
    EXPECT_EQ(list.currentRow(), FPAGE_SMS);
    for (int page = 0; page < PageCount; ++page) {
        const bool grey = page == FPAGE_ALARMS || page == FPAGE_EMAIL || page == FPAGE_REMOTE_MONITORING;
        EXPECT_EQ(window.GetNodeByIndex(page).Enabled, !grey) << page;
        EXPECT_EQ(static_cast<bool>(list.item(page)->flags() & Qt::ItemIsEnabled), !grey) << page;
    }
    for (const int grey : {FPAGE_ALARMS, FPAGE_EMAIL, FPAGE_REMOTE_MONITORING}) {
        ClickEntry(window, grey);
        EXPECT_EQ(window.CurrentPage(), FPAGE_SMS) << grey;
        EXPECT_EQ(list.currentRow(), FPAGE_SMS) << grey;
    }
    EXPECT_TRUE(FLog.PagesGiven("PRE_SAVE").empty());

    window.LaptopModeChanged(false);
    ClickEntry(window, FPAGE_ALARMS);
    EXPECT_EQ(window.CurrentPage(), FPAGE_ALARMS);
    window.LaptopModeChanged(true);
    for (const int page : {FPAGE_ALARMS, FPAGE_EMAIL, FPAGE_SMS, FPAGE_REMOTE_MONITORING})
        EXPECT_FALSE(window.GetNodeByIndex(page).Enabled) << page;
    for (const int page : {FPAGE_BACKUP, FPAGE_SERVICES, FPAGE_MAINTENANCE})
        EXPECT_TRUE(window.GetNodeByIndex(page).Enabled) << page;
}

// A page whose "INITIALIZE" raises shows its error once and stays disabled,
// also when laptop mode changes; the later pages are still made and
// initialised, and Save gives the others their commands and skips it.
TEST_F(MainForm, APageThatFailsToInitialiseStaysDisabledAndSaveSkipsIt)
{
    TMainForm window(Options({FPAGE_ALARMS, "INITIALIZE"}));
    window.show();
    EXPECT_EQ(FDialogs.Messages(), std::vector<std::string>{"The database cannot be reached"});
    EXPECT_EQ(FLog.PagesGiven("INITIALIZE"), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(window.GetNodeByIndex(FPAGE_ALARMS).Enabled);
    EXPECT_EQ(window.CurrentPage(), FPAGE_EMAIL);
    window.LaptopModeChanged(false);
    EXPECT_FALSE(window.GetNodeByIndex(FPAGE_ALARMS).Enabled);
    ClickEntry(window, FPAGE_ALARMS);
    EXPECT_EQ(window.CurrentPage(), FPAGE_EMAIL);

    FLog.Commands.clear();
    window.ButtonSaveClick();
    EXPECT_EQ(FLog.PagesGiven("SAVE"),
              (std::vector<int>{FPAGE_EMAIL, FPAGE_SMS, FPAGE_REMOTE_MONITORING, FPAGE_MAINTENANCE}));
    EXPECT_EQ(FLog.PagesGiven("RESTART"), std::vector<int>{FPAGE_SERVICES});
    EXPECT_EQ(window.CurrentPage(), FPAGE_SERVICES);
    EXPECT_EQ(FDialogs.Messages().size(), 1U);
}

// A page whose "SAVE" raises shows its error and ends the save there:
// nothing is written and the services are not restarted.
TEST_F(MainForm, APageThatFailsToSaveStopsTheSave)
{
    TMainForm window(Options({FPAGE_SMS, "SAVE"}));
    EditEveryModel(window);
    const std::vector<std::string> before = Files();
    window.ButtonSaveClick();
    EXPECT_EQ(FDialogs.Messages(), std::vector<std::string>{"The database cannot be reached"});
    EXPECT_EQ(FLog.PagesGiven("SAVE"), (std::vector<int>{FPAGE_ALARMS, FPAGE_EMAIL, FPAGE_SMS}));
    EXPECT_TRUE(FLog.PagesGiven("RESTART").empty());
    EXPECT_EQ(ChangedFiles(before), std::vector<int>{});
}

// Save sends "SAVE" to the five editing pages in order, brings the
// Services page to the front, writes the fields set on the models into
// the four files and then sends "RESTART" to the Services page.
TEST_F(MainForm, SaveWritesTheFourFilesThenRestarts)
{
    TMainForm window(Options());
    window.show();
    EditEveryModel(window);
    window.ButtonSaveClick();
    EXPECT_TRUE(FDialogs.Messages().empty()) << FDialogs.Messages().front();
    EXPECT_EQ(FLog.PagesGiven("SAVE"),
              (std::vector<int>{FPAGE_ALARMS, FPAGE_EMAIL, FPAGE_SMS, FPAGE_REMOTE_MONITORING, FPAGE_MAINTENANCE}));
    EXPECT_EQ(FLog.PagesGiven("RESTART"), std::vector<int>{FPAGE_SERVICES});
    EXPECT_EQ(FLog.Commands.back(), std::make_pair(int(FPAGE_SERVICES), std::string("RESTART")));
    EXPECT_EQ(window.CurrentPage(), FPAGE_SERVICES);
    EXPECT_EQ(Navigation(window).currentRow(), FPAGE_SERVICES);

    EXPECT_EQ(TMemIniFile(FServerIni.string()).ReadString("EMAIL", "EMAIL_PER_SITE", ""), "true");
    EXPECT_EQ(TMemIniFile(FDispatcherIni.string()).ReadString("Server", "host", ""), "mail.example.org");
    EXPECT_FALSE(ReadExporterSettings(FHome).AutomaticEnabled);
    EXPECT_EQ(TMemIniFile(FTobrelleIni.string()).ReadString("PDF", "embed_all_fonts", ""), "true");
}

// A file that cannot be written stops the save at that file with the
// model's message: the files before it are written, it and the later ones
// are not, and the services are not restarted. Which files changed shows
// the order server, dispatcher, exporter, conversion library.
TEST_F(MainForm, AnUnwritableFileStopsTheSaveThere)
{
    for (int unwritable = 0; unwritable < 4; ++unwritable) {
        SCOPED_TRACE(unwritable);
        Place(FTemp / std::to_string(unwritable), unwritable);
        FLog = {};
        FDialogs.Clear();
        const fs::path file = std::vector<fs::path>{FServerIni, FDispatcherIni, FExporterIni, FTobrelleIni}[unwritable];
        TMainForm window(Options());
        EditEveryModel(window);
        const std::vector<std::string> before = Files();
        window.ButtonSaveClick();

        EXPECT_EQ(FDialogs.Messages(), std::vector<std::string>{"Unable to write to " + file.string()});
        std::vector<int> written;
        for (int i = 0; i < unwritable; ++i)
            written.push_back(i);
        EXPECT_EQ(ChangedFiles(before), written);
        EXPECT_TRUE(FLog.PagesGiven("RESTART").empty());
        EXPECT_EQ(StatusShown(window).first, "PanelBlank");
    }
}

// A value with a line break in any of the four models is refused before the
// first file is written, also when it lies in the last file.
TEST_F(MainForm, ALineBreakIsRefusedBeforeAnyWrite)
{
    TMainForm window(Options());
    EditEveryModel(window);
    window.IniFileCvTobrelle().Settings().FontEncoding = "Unicode\nembed_all_fonts=false";
    const std::vector<std::string> before = Files();
    window.ButtonSaveClick();
    ASSERT_EQ(FDialogs.Messages().size(), 1U);
    EXPECT_NE(FDialogs.Messages()[0].find("font_encoding"), std::string::npos) << FDialogs.Messages()[0];
    EXPECT_EQ(FDialogs.Shown()[0].Type, platform::TMsgDlgType::Error);
    EXPECT_EQ(ChangedFiles(before), std::vector<int>{});
    EXPECT_TRUE(FLog.PagesGiven("RESTART").empty());
}

// "Close" ends the window without writing the edits.
TEST_F(MainForm, CloseWritesNothing)
{
    const std::vector<std::string> before = Files();
    TMainForm window(Options());
    window.show();
    EditEveryModel(window);
    Child<QPushButton>(window, "Button1").click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(ChangedFiles(before), std::vector<int>{});
    EXPECT_TRUE(FLog.PagesGiven("SAVE").empty());
}

// "-admin" in any letter case, in any place of the command line.
TEST(AdminSwitch, AnyArgumentInAnyLetterCase)
{
    const std::vector<std::pair<std::vector<std::string>, bool>> cases = {
        {{"/opt/velto/bin/VeltoAdminUtility"}, false},
        {{"/opt/velto/bin/VeltoAdminUtility", "-ADMIN"}, true},
        {{"/opt/velto/bin/VeltoAdminUtility", "-x", "-Admin"}, true},
        {{"-admin"}, true},
        {{"/opt/velto/bin/VeltoAdminUtility", "admin", "--admin", "-admins"}, false},
    };
    for (const auto &[arguments, admin] : cases)
        EXPECT_EQ(AdminSwitchGiven(arguments), admin) << arguments.back();
}

// Started in administrator mode, every page is told so at once; the first
// chord (Ctrl with A and D held) announces "Admin Mode Off" and tells the
// Services and Configuration pages, the next "Admin Mode On", which leaves
// the window resizable.
TEST_F(MainForm, TheKeyChordTogglesAdministratorMode)
{
    TMainFormOptions options = Options();
    options.Admin = AdminSwitchGiven({"VeltoAdminUtility", "-ADMIN"});
    TMainForm window(std::move(options));
    window.show();
    for (const auto &[page, admin] : FLog.Admin)
        EXPECT_TRUE(admin) << page;
    FLog.Admin.clear();

    QListWidget &list = Navigation(window);
    const auto chord = [&] {
        QTest::keyPress(&list, Qt::Key_A, Qt::ControlModifier);
        QTest::keyPress(&list, Qt::Key_D, Qt::ControlModifier);
        QTest::keyRelease(&list, Qt::Key_D, Qt::ControlModifier);
        QTest::keyRelease(&list, Qt::Key_A, Qt::ControlModifier);
    };
    // One of the two letters, or both without Ctrl, does nothing.
    QTest::keyClick(&list, Qt::Key_D, Qt::ControlModifier);
    QTest::keyPress(&list, Qt::Key_A);
    QTest::keyPress(&list, Qt::Key_D);
    QTest::keyRelease(&list, Qt::Key_D);
    QTest::keyRelease(&list, Qt::Key_A);
    EXPECT_TRUE(FDialogs.Messages().empty());
    EXPECT_TRUE(window.Admin());

    chord();
    EXPECT_EQ(FDialogs.Messages(), std::vector<std::string>{"Admin Mode Off"});
    EXPECT_FALSE(window.Admin());
    EXPECT_EQ(FLog.Admin, (std::vector<std::pair<int, bool>>{{FPAGE_SERVICES, false}, {FPAGE_MAINTENANCE, false}}));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());

    chord();
    EXPECT_EQ(FDialogs.Messages(), (std::vector<std::string>{"Admin Mode Off", "Admin Mode On"}));
    EXPECT_TRUE(window.Admin());
    EXPECT_NE(window.minimumSize(), window.maximumSize());
    chord();
    EXPECT_NE(window.minimumSize(), window.maximumSize());
}

// Tab goes through the pages' fields and ends on Save, then Close.
TEST_F(MainForm, TabEndsOnSaveThenClose)
{
    TMainForm window(ServiceOptions());
    window.show();
    std::vector<std::string> chain;
    for (QWidget *widget = window.nextInFocusChain(); widget != &window; widget = widget->nextInFocusChain())
        if (widget->focusPolicy() & Qt::TabFocus)
            chain.push_back(widget->objectName().toStdString());
    ASSERT_GE(chain.size(), 3u);
    EXPECT_EQ(chain.front(), "VSTNavigation");
    EXPECT_EQ(std::vector<std::string>(chain.end() - 2, chain.end()), (std::vector<std::string>{"ButtonSave", "Button1"}));
}

// The status panel follows the Services page's restart status: blank while
// idle, the saving panel from 1 to 5, the time of the success, the failure.
TEST_F(MainForm, TheStatusPanelFollowsTheRestart)
{
    TMainForm window(Options());
    window.show();
    auto &services = static_cast<TRecordingPage &>(*window.Page(FPAGE_SERVICES));
    const TDateTime end = EncodeDateTime(2026, 3, 9, 14, 5, 7, 0);
    // The day in the locale's short form, the time in its long one.
    const std::string Date = QLocale::system().toString(QDate(2026, 3, 9), QLocale::ShortFormat).toStdString();
    const std::vector<std::pair<std::int32_t, std::pair<std::string, std::string>>> cases = {
        {1, {"PanelSaving", "Saving configuration and restarting services..."}},
        {5, {"PanelSaving", "Saving configuration and restarting services..."}},
        {6, {"PanelSaved", "Last configuration saved at " + Date + " 14:05:07"}},
        {7, {"PanelFailed", "Configuration saved, but restarting the services failed"}},
        {0, {"PanelBlank", ""}},
    };
    for (const auto &[status, shown] : cases) {
        services.Publish(status, end);
        window.TimerStatusTimer();
        EXPECT_EQ(StatusShown(window), shown) << status;
    }
}

// Started with "-ADMIN", the Services page shows its per-service buttons at
// once; the first chord hides them.
TEST_F(MainForm, AdminOnTheCommandLineShowsTheServiceButtons)
{
    TMainFormOptions options = ServiceOptions();
    options.Admin = AdminSwitchGiven({"VeltoAdminUtility", "-ADMIN"});
    TMainForm window(std::move(options));
    window.show();
    window.ChangeNavigation(FPAGE_SERVICES);
    QWidget &buttons = Child<QWidget>(*window.Page(FPAGE_SERVICES), "AdminButtons");
    EXPECT_TRUE(buttons.isVisible());
    QListWidget &list = Navigation(window);
    QTest::keyPress(&list, Qt::Key_A, Qt::ControlModifier);
    QTest::keyPress(&list, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(FDialogs.Messages(), std::vector<std::string>{"Admin Mode Off"});
    EXPECT_FALSE(buttons.isVisible());
}

// Save writes the files, then stops both services and starts them again on
// the service manager; the status panel shows the saving panel meanwhile and
// then the time of the success.
TEST_F(MainForm, SaveRestartsTheServicesAndThePanelFollows)
{
    TMainForm window(ServiceOptions());
    window.show();
    EditEveryModel(window);
    FServices->ClearRecord();
    window.ButtonSaveClick();
    EXPECT_TRUE(FDialogs.Messages().empty()) << FDialogs.Messages().front();
    EXPECT_EQ(TMemIniFile(FServerIni.string()).ReadString("EMAIL", "EMAIL_PER_SITE", ""), "true");
    window.TimerStatusTimer();
    EXPECT_EQ(StatusShown(window).first, "PanelSaving");

    for (int tick = 0; tick < 10 && ServicesPage(window).RestartStatus() != RS_SUCCESS; ++tick) {
        Tick(window);
        if (ServicesPage(window).RestartStatus() != RS_SUCCESS) {
            EXPECT_EQ(StatusShown(window).first, "PanelSaving") << tick;
        }
    }
    const std::vector<std::string> calls = FServices->Calls();
    const auto called = [&](const std::string &call) { return std::count(calls.begin(), calls.end(), call); };
    for (const std::string unit : {"CvMonitorServer.service", "CvEmailDispatcher.service"}) {
        EXPECT_GE(called("stop " + unit), 1) << unit;
        EXPECT_EQ(called("start " + unit), 1) << unit;
    }
    const std::string end = StatusShown(window).second;
    EXPECT_EQ(StatusShown(window).first, "PanelSaved");
    EXPECT_TRUE(end.starts_with("Last configuration saved at ")) << end;
    EXPECT_EQ(end, "Last configuration saved at " + QLocale::system().toString(
                                                         QDate::currentDate(), QLocale::ShortFormat).toStdString() +
                       end.substr(end.rfind(' ')));
}

// A restart that fails shows the failure panel: a service that never stops
// after its 30 ticks, or a manager that refuses the stop (as for the user
// velto), at once with the refusal shown.
TEST_F(MainForm, AFailedRestartShowsTheFailure)
{
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused);
        FServices = std::make_shared<TFakeServiceControl>();
        FDialogs.Clear();
        TMainForm window(ServiceOptions());
        if (refused)
            FServices->RefuseChanges("Interactive authentication required.");
        else
            FServices->NeverStops("CvEmailDispatcher.service");
        window.ButtonSaveClick();
        for (int tick = 0; tick < 40 && ServicesPage(window).RestartStatus() != RS_FAIL; ++tick)
            Tick(window);
        window.TimerStatusTimer();
        EXPECT_EQ(StatusShown(window), std::make_pair(std::string("PanelFailed"),
                                                      std::string("Configuration saved, but restarting the services failed")));
        if (refused) {
            ASSERT_FALSE(FDialogs.Messages().empty());
            EXPECT_NE(FDialogs.Messages()[0].find("Interactive authentication required."), std::string::npos)
                << FDialogs.Messages()[0];
        }
    }
}

// A picture of the window in laptop mode after a save, to look at.
TEST_F(MainForm, Screenshot)
{
    TIniFile(FServerIni.string()).WriteString("SERVER", "LAPTOP_MODE", "true");
    TMainForm window(ServiceOptions());
    window.show();
    window.ButtonSaveClick();
    for (int tick = 0; tick < 10 && ServicesPage(window).RestartStatus() != RS_SUCCESS; ++tick)
        Tick(window);
    const char *screenshots = std::getenv("VELTO_SCREENSHOT_DIR");
    const fs::path picture = fs::path(screenshots ? screenshots : FTemp.Path().string()) / "AdminUtilityMainForm.png";
    EXPECT_TRUE(window.grab().save(QString::fromStdString(picture.string())));
}
