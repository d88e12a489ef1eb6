#include "qtplatform/tests/QtTestApplication.h"
#include "adminutility/ui/uAlarmsForm.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uVeltoSecurity.h"
#include "testing/uMaintenanceDatabase.h"
#include "adminutility/uAlarmEmailSites.h"
#include "adminutility/uIniFileCvEmailDispatcher.h"
#include "adminutility/uIniFileCvMonitorServer.h"
#include "adminutility/ui/uMainForm.h"
#include "server/state/uSiteEmails.h"
#include "testing/uFakeServiceControl.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace kroshare;
using namespace server;

using namespace adminutility;
using ::testing::ElementsAre;
namespace fs = std::filesystem;

namespace {

// What the server takes from the file for a site; none for no section.
std::optional<std::vector<std::string>> ServerReads(const fs::path &file, int site)
{
    const TSiteEmails emails(file.string());
    if (const std::vector<std::string> *addresses = emails.GetSiteEmails(site))
        return *addresses;
    return std::nullopt;
}

template <typename T> T &Child(QWidget &parent, const QString &name)
{
    T *child = parent.findChild<T *>(name);
    if (!child)
        throw std::runtime_error("no " + name.toStdString());
    return *child;
}

// The page over a server-kind scratch database, its base folder (with the
// credentials store, the settings files and SiteEmails.ini) in a temporary
// folder named by VELTO_HOME.
class AlarmsForm : public MaintenanceDatabase {
protected:
    AlarmsForm()
    {
        ::setenv("VELTO_HOME", FHome.Path().c_str(), 1);
        ::setenv("VELTO_MACHINE_KEY", FKeyFolder.File("machine.key").c_str(), 1);
        TVeltoSecurity store(FHome.File("security.dat"));
        store.WriteData(VeltoSecuritySlot::DatabaseUser, Params().User);
        store.WriteData(VeltoSecuritySlot::DatabasePassword, Params().Password);
        store.SaveToFile();
        WriteServerIni("[EMAIL]\r\nEMAIL_PER_SITE=true\r\n");
        WriteWholeFile(FDispatcherIni, "[Notifications]\r\nenabled=true\r\nlimit=10\r\n");
        WriteWholeFile(FLocalIni, "[Ini]\r\nCvMonitorServer=" + FServerIni.string() +
                                      "\r\nCvEmailDispatcher=" + FDispatcherIni.string() +
                                      "\r\nCvExporter=" + FHome.File("Exporter.ini") + "\r\n");
    }
    ~AlarmsForm() override
    {
        ::unsetenv("VELTO_HOME");
        ::unsetenv("VELTO_MACHINE_KEY");
    }

    // CvMonitorServer.ini on the scratch database with further sections.
    void WriteServerIni(const std::string &more, const std::string &database = "")
    {
        WriteWholeFile(FServerIni,
                       "[SERVER]\r\nDATABASE=" + (database.empty() ? Params().Database : database) + "\r\n" + more);
    }

    // The page, initialised over freshly read models.
    TAlarmsForm &Page()
    {
        FServer = std::make_unique<TIniFileCvMonitorServer>(FServerIni.string());
        FServer->Read();
        FDispatcher = std::make_unique<TIniFileCvEmailDispatcher>(FDispatcherIni.string());
        FDispatcher->Read();
        FLocal = std::make_unique<TMemIniFile>(FLocalIni.string());
        TAdminEnvironment environment;
        environment.Dialogs = &FDialogs;
        environment.RunTimers = false;
        FPage = std::make_unique<TAlarmsForm>(environment);
        FPage->SetLocalIniFile(FLocal.get(), FLocalIni.string());
        FPage->SetIniFileCvMonitorServer(FServer.get());
        FPage->SetIniFileCvEmailDispatcher(FDispatcher.get());
        FPage->Execute("INITIALIZE");
        return *FPage;
    }
    // The page's save, then the two files as the window writes them.
    void Save()
    {
        FPage->Execute("SAVE");
        FServer->Save();
        FDispatcher->Save();
    }

    QPlainTextEdit &Memo(int site) { return Child<QPlainTextEdit>(*FPage, QStringLiteral("Memo%1").arg(site)); }
    // Types into the memo as a person does, key release included.
    void Type(int site, const QString &text)
    {
        QPlainTextEdit &memo = Memo(site);
        memo.setPlainText(text);
        QTest::keyRelease(&memo, Qt::Key_End);
    }
    // The banner's text while it shows, else nothing.
    std::optional<std::string> Banner()
    {
        const QLabel &banner = Child<QLabel>(*FPage, "PanelInvalidEmail");
        return banner.isHidden() ? std::nullopt : std::optional(banner.text().toStdString());
    }
    std::string ServerValue(const char *section, const char *key)
    {
        return TMemIniFile(FServerIni.string()).ReadString(section, key, "(none)");
    }
    std::string DispatcherValue(const char *key)
    {
        return TMemIniFile(FDispatcherIni.string()).ReadString("Notifications", key, "(none)");
    }

    TTempFolder FHome;
    TTempFolder FKeyFolder;
    const fs::path FServerIni = FHome / "CvMonitorServer.ini";
    const fs::path FDispatcherIni = FHome / "CvEmailDispatcher.ini";
    const fs::path FLocalIni = FHome / "VeltoAdminUtility.ini";
    const fs::path FSiteEmails = FHome / "SiteEmails.ini";
    TScriptedDialogs FDialogs;
    std::unique_ptr<TIniFileCvMonitorServer> FServer;
    std::unique_ptr<TIniFileCvEmailDispatcher> FDispatcher;
    std::unique_ptr<TMemIniFile> FLocal;
    std::unique_ptr<TAlarmsForm> FPage;
};

// A database the monitoring server has not yet made its tables in has no
// sites: the page opens empty without an error of its own.
TEST_F(AlarmsForm, ADatabaseWithoutTablesListsNoSites)
{
    const TScratchDatabase empty(TScratchDatabase::TKind::Server);
    WriteServerIni("", empty.Params().Database);
    EXPECT_NO_THROW(Page());
    EXPECT_EQ(FDialogs.Messages(), std::vector<std::string>{});
}

// Each site that is not deleted gets a memo holding the addresses the server
// reads for it; Save replaces each listed site's section with Email0, Email1,
// ... line by line (empty lines too), in the server's code page, and leaves
// the deleted site's section alone. The server reads back what was written.
TEST_F(AlarmsForm, OneMemoPerListedSiteAndSaveReplacesTheirSections)
{
    const int north = StoreMonitor("North Yard");
    const int deleted = StoreMonitor("Old Yard", true);
    const int south = StoreMonitor("South Yard");
    WriteWholeFile(FSiteEmails, "[Site" + std::to_string(north) + "]\r\nEmail0=ops@north.example\r\nEmail7=\r\n"
                                "Email3=night@north.example\r\n[Site" + std::to_string(deleted) +
                                "]\r\nEmail0=old@yard.example\r\n");
    TAlarmsForm &page = Page();

    QComboBox &systems = Child<QComboBox>(page, "ComboBoxSystem");
    ASSERT_EQ(systems.count(), 2);
    EXPECT_EQ(systems.itemText(0).toStdString(), "North Yard");
    EXPECT_EQ(systems.itemData(0).toInt(), north);
    EXPECT_EQ(systems.itemText(1).toStdString(), "South Yard");
    EXPECT_EQ(page.findChild<QPlainTextEdit *>(QStringLiteral("Memo%1").arg(deleted)), nullptr);
    EXPECT_EQ(Memo(north).toPlainText().toStdString(), "ops@north.example\nnight@north.example");
    EXPECT_EQ(Memo(south).toPlainText().toStdString(), "");
    EXPECT_EQ(Child<QTabWidget>(page, "PageControlSites").currentWidget()->objectName().toStdString(),
              "Site" + std::to_string(north));
    EXPECT_TRUE(Child<QCheckBox>(page, "CheckBoxEmailByMonitor").isEnabled());

    Type(south, QString::fromUtf8("zoë@south.example\n\nduty@south.example\n"));
    Save();

    const TMemIniFile written(FSiteEmails.string());
    const std::string southSection = "Site" + std::to_string(south);
    EXPECT_THAT(written.ReadSection(southSection), ElementsAre("Email0", "Email1", "Email2"));
    EXPECT_EQ(written.ReadString(southSection, "Email0", ""), "zo\xEB@south.example");
    EXPECT_EQ(written.ReadString(southSection, "Email1", "(none)"), "");
    EXPECT_THAT(written.ReadSection("Site" + std::to_string(north)), ElementsAre("Email0", "Email1"));
    EXPECT_THAT(*ServerReads(FSiteEmails, south), ElementsAre("zoë@south.example", "duty@south.example"));
    EXPECT_THAT(*ServerReads(FSiteEmails, north), ElementsAre("ops@north.example", "night@north.example"));
    EXPECT_THAT(*ServerReads(FSiteEmails, deleted), ElementsAre("old@yard.example"));
    EXPECT_EQ(ServerValue("EMAIL", "EMAIL_PER_SITE"), "true");
    EXPECT_TRUE(FDialogs.Messages().empty());
}

// The banner names the last non-empty line of the visible memo that is not
// one address, after each key release and each change of site; invalid
// lines are saved as typed.
TEST_F(AlarmsForm, TheBannerShowsTheLastInvalidLine)
{
    const int first = StoreMonitor("First");
    const int second = StoreMonitor("Second");
    TAlarmsForm &page = Page();
    const struct {
        const char *Typed;
        std::optional<std::string> Shown;
    } cases[] = {
        {"a@b,c@d", "Invalid Email Address:a@b,c@d"},
        {"a@b.example\n\nc@d.example", std::nullopt},
        {"a@b.example\nnobody.example", "Invalid Email Address:nobody.example"},
        {"first-bad\nok@x.example\nlast-bad\n\n", "Invalid Email Address:last-bad"},
        {"", std::nullopt},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Typed);
        Type(first, QString::fromUtf8(row.Typed));
        EXPECT_EQ(Banner(), row.Shown);
    }

    Type(first, "a@b,c@d");
    QComboBox &systems = Child<QComboBox>(page, "ComboBoxSystem");
    systems.setCurrentIndex(1);
    EXPECT_EQ(Child<QTabWidget>(page, "PageControlSites").currentWidget()->objectName().toStdString(),
              "Site" + std::to_string(second));
    EXPECT_EQ(Banner(), std::nullopt);
    systems.setCurrentIndex(0);
    EXPECT_EQ(Banner(), "Invalid Email Address:a@b,c@d");

    Save();
    EXPECT_THAT(*ServerReads(FSiteEmails, first), ElementsAre("a@b,c@d"));
}

// "Select All" and "Copy" take the visible memo's text to the clipboard;
// "Paste" puts it into the visible memo and validates it at once.
TEST_F(AlarmsForm, TheButtonsActOnTheVisibleMemo)
{
    const int first = StoreMonitor("First");
    const int second = StoreMonitor("Second");
    TAlarmsForm &page = Page();
    page.show();
    Type(first, "ops@first.example\nnobody");
    QApplication::clipboard()->clear();
    Child<QPushButton>(page, "ButtonSelectAll").click();
    Child<QPushButton>(page, "ButtonCopy").click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "ops@first.example\nnobody");

    Child<QComboBox>(page, "ComboBoxSystem").setCurrentIndex(1);
    EXPECT_EQ(Banner(), std::nullopt);
    Child<QPushButton>(page, "ButtonPaste").click();
    EXPECT_EQ(Memo(second).toPlainText().toStdString(), "ops@first.example\nnobody");
    EXPECT_EQ(Banner(), "Invalid Email Address:nobody");
}

// The "Emailing by System" tab shows exactly while the by-monitor box is
// ticked, and Save writes the box as it stands.
TEST_F(AlarmsForm, TheByMonitorBoxShowsTheSystemTab)
{
    StoreMonitor("Only");
    TAlarmsForm &page = Page();
    page.show();
    const QTabWidget &tabs = Child<QTabWidget>(page, "PageControl");
    const int systemTab = tabs.indexOf(&Child<QWidget>(page, "TabSheetEmailingBySystem"));
    QCheckBox &byMonitor = Child<QCheckBox>(page, "CheckBoxEmailByMonitor");
    EXPECT_TRUE(byMonitor.isChecked());
    EXPECT_TRUE(tabs.isTabVisible(systemTab));
    byMonitor.click();
    EXPECT_FALSE(tabs.isTabVisible(systemTab));
    Save();
    EXPECT_EQ(ServerValue("EMAIL", "EMAIL_PER_SITE"), "false");
    byMonitor.click();
    EXPECT_TRUE(tabs.isTabVisible(systemTab));
}

// Without sites the by-monitor box is unticked and disabled; Save then
// writes EMAIL_PER_SITE false and leaves SiteEmails.ini as it was.
TEST_F(AlarmsForm, WithoutSitesTheByMonitorBoxIsOffAndSiteEmailsIniUntouched)
{
    const std::string before = "; kept\r\n[Site4]\r\nEmail0=kept@site.example\r\n";
    WriteWholeFile(FSiteEmails, before);
    TAlarmsForm &page = Page();
    const QCheckBox &byMonitor = Child<QCheckBox>(page, "CheckBoxEmailByMonitor");
    EXPECT_FALSE(byMonitor.isChecked());
    EXPECT_FALSE(byMonitor.isEnabled());
    const QTabWidget &tabs = Child<QTabWidget>(page, "PageControl");
    EXPECT_FALSE(tabs.isTabVisible(tabs.indexOf(&Child<QWidget>(page, "TabSheetEmailingBySystem"))));
    Save();
    EXPECT_EQ(ServerValue("EMAIL", "EMAIL_PER_SITE"), "false");
    EXPECT_EQ(ReadWholeFile(FSiteEmails), before);
}

// The auto-clearing tab is never shown, yet its values pass through every
// save: the schedule in the list's letter case ("monthly", which the list
// lacks, as "Hourly", which keeps the stored time and day), whole hours of
// the reactivation windows.
TEST_F(AlarmsForm, TheHiddenAutoClearingValuesPassThroughASave)
{
    StoreMonitor("Only");
    const struct {
        const char *Stored;
        const char *Shown;
        int Day;
        const char *WrittenTime;
        const char *WrittenDay;
    } cases[] = {
        {"daily", "Daily", 3, "04:30:00", "3"},
        {"monthly", "Hourly", 3, "04:30:00", "3"},
        {"WEEKLY", "Weekly", 9, "04:30:00", "0"},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Stored);
        WriteServerIni(std::string("[AUTO CLEAR]\r\nAUTO_CLEAR_MONITOR_SCHEDULE=") + row.Stored +
                       "\r\nAUTO_CLEAR_MONITOR_SCHEDULE_TIME_OF_DAY=04:30:00\r\n"
                       "AUTO_CLEAR_MONITOR_SCHEDULE_DAY_OF_WEEK=" + std::to_string(row.Day) +
                       "\r\nAUTO_CLEAR_REACTIVATE_GAP=90\r\nAUTO_CLEAR_REACTIVATE_IMPEDANCE_GAP=179\r\n");
        TAlarmsForm &page = Page();
        const QTabWidget &tabs = Child<QTabWidget>(page, "PageControl");
        EXPECT_FALSE(tabs.isTabVisible(tabs.indexOf(&Child<QWidget>(page, "TabSheetAutoClear"))));
        EXPECT_EQ(Child<QComboBox>(page, "ComboBoxSchedule").currentText().toStdString(), row.Shown);
        EXPECT_EQ(Child<QSpinBox>(page, "SpinEditReactivateGap").value(), 1);
        EXPECT_EQ(Child<QSpinBox>(page, "SpinEditImpedanceGap").value(), 2);
        Save();
        EXPECT_EQ(ServerValue("AUTO CLEAR", "AUTO_CLEAR_MONITOR_SCHEDULE"), row.Shown);
        EXPECT_EQ(ServerValue("AUTO CLEAR", "AUTO_CLEAR_MONITOR_SCHEDULE_TIME_OF_DAY"), row.WrittenTime);
        EXPECT_EQ(ServerValue("AUTO CLEAR", "AUTO_CLEAR_MONITOR_SCHEDULE_DAY_OF_WEEK"), row.WrittenDay);
        EXPECT_EQ(ServerValue("AUTO CLEAR", "AUTO_CLEAR_REACTIVATE_GAP"), "60");
        EXPECT_EQ(ServerValue("AUTO CLEAR", "AUTO_CLEAR_REACTIVATE_IMPEDANCE_GAP"), "120");
    }
}

// A dispatcher file without a window reads as the whole day and shows
// "24 Hours"; one with a window shows "Specified hours" and its times.
// "24 Hours" saved writes the dispatcher's whole day, to its last
// millisecond.
TEST_F(AlarmsForm, TheTimeWindowChoiceFollowsTheStoredWindow)
{
    StoreMonitor("Only");
    TAlarmsForm &page = Page();
    EXPECT_TRUE(Child<QRadioButton>(page, "RadioButton24Hours").isChecked());

    WriteWholeFile(FDispatcherIni, "[Notifications]\r\ntime_window_start=09:00:00\r\ntime_window_stop=17:00:00\r\n");
    Page();
    EXPECT_TRUE(Child<QRadioButton>(*FPage, "RadioButtonSpecifiedHours").isChecked());
    EXPECT_EQ(Child<QTimeEdit>(*FPage, "TimePickerStart").time(), QTime(9, 0));
    EXPECT_EQ(Child<QTimeEdit>(*FPage, "TimePickerEnd").time(), QTime(17, 0));
    Child<QRadioButton>(*FPage, "RadioButton24Hours").setChecked(true);
    Save();
    EXPECT_EQ(DispatcherValue("time_window_start"), "00:00:00");
    EXPECT_EQ(DispatcherValue("time_window_stop"), "23:59:59.999");
}

// The window's "Save" through the program's own Alarms page: the window
// becomes 08:00 to 18:00 and the limit 5, and CvEmailDispatcher.ini holds them.
TEST_F(AlarmsForm, SaveThroughTheWindowWritesTheWindowAndTheLimit)
{
    StoreMonitor("Only");
    auto services = std::make_shared<TFakeServiceControl>();
    TMainFormOptions options;
    options.IniFileName = FLocalIni.string();
    options.Environment.Dialogs = &FDialogs;
    options.Environment.ServiceControl = services;
    options.Environment.UnitFolder = FHome.File("units");
    options.Environment.RunTimers = false;
    TMainForm window(std::move(options));
    QWidget &page = *window.Page(FPAGE_ALARMS);
    ASSERT_NE(dynamic_cast<TAlarmsForm *>(&page), nullptr);
    EXPECT_EQ(window.CurrentPage(), FPAGE_ALARMS);
    Child<QRadioButton>(page, "RadioButtonSpecifiedHours").setChecked(true);
    Child<QTimeEdit>(page, "TimePickerStart").setTime(QTime(8, 0));
    Child<QTimeEdit>(page, "TimePickerEnd").setTime(QTime(18, 0));
    Child<QSpinBox>(page, "SpinEditLimit").setValue(5);
    window.ButtonSaveClick();
    EXPECT_TRUE(FDialogs.Messages().empty()) << FDialogs.Messages().front();
    EXPECT_EQ(DispatcherValue("time_window_start"), "08:00:00");
    EXPECT_EQ(DispatcherValue("time_window_stop"), "18:00:00");
    EXPECT_EQ(DispatcherValue("limit"), "5");
    EXPECT_EQ(DispatcherValue("enabled"), "true");
}

// A database that cannot be reached, or no credentials to reach it with:
// the error shows once, the Alarms entry stays disabled and the window opens
// on the next page; Save skips the page and the others go on.
TEST_F(AlarmsForm, AnUnreachableDatabaseLeavesThePageDisabled)
{
    for (const bool missingStore : {false, true}) {
        SCOPED_TRACE(missingStore);
        FDialogs.Clear();
        if (missingStore)
            fs::remove(FHome / "security.dat");
        else
            WriteServerIni("[EMAIL]\r\nEMAIL_PER_SITE=true\r\n", "localhost:/var/lib/velto/tests/no-such-database.fdb");
        TMainFormOptions options;
        options.IniFileName = FLocalIni.string();
        options.Environment.Dialogs = &FDialogs;
        options.Environment.ServiceControl = std::make_shared<TFakeServiceControl>();
        options.Environment.UnitFolder = FHome.File("units");
        options.Environment.RunTimers = false;
        // The Configuration page, which reports the database on its own, is
        // tested on its own.
        options.PageFactory = [](int page, const TAdminEnvironment &environment) {
            return page == FPAGE_MAINTENANCE ? std::make_unique<TBaseConfigurationForm>(environment)
                                             : MakeAdminPage(page, environment);
        };
        TMainForm window(std::move(options));
        ASSERT_EQ(FDialogs.Messages().size(), 1U);
        EXPECT_FALSE(FDialogs.Messages()[0].empty());
        EXPECT_EQ(FDialogs.Shown()[0].Type, platform::TMsgDlgType::Error);
        EXPECT_FALSE(window.GetNodeByIndex(FPAGE_ALARMS).Enabled);
        EXPECT_EQ(window.CurrentPage(), FPAGE_EMAIL);
        window.IniFileCvEmailDispatcher().Settings().Notifications_Limit = 7;
        window.ButtonSaveClick();
        EXPECT_EQ(FDialogs.Messages().size(), 1U);
        EXPECT_EQ(window.CurrentPage(), FPAGE_SERVICES);
        EXPECT_EQ(DispatcherValue("limit"), "7");
        EXPECT_EQ(ServerValue("EMAIL", "EMAIL_PER_SITE"), "true");
        EXPECT_FALSE(fs::exists(FSiteEmails));
    }
}

// A site's section is replaced whole, also when the file repeats its
// header; a line that the file cannot hold is refused before anything goes.
TEST_F(AlarmsForm, SetEmailListReplacesTheWholeSection)
{
    WriteWholeFile(FSiteEmails, "[Site5]\r\nEmail0=one@old.example\r\n[Other]\r\nx=1\r\n"
                                "[site5]\r\nEmail0=two@old.example\r\nEmail1=three@old.example\r\n");
    TAlarmEmailSites sites;
    EXPECT_EQ(sites.FileName(), FSiteEmails.string());
    EXPECT_THROW(sites.SetEmailList(5, {"new@site.example", "a\nb"}), EIniFileValueError);
    EXPECT_THAT(*ServerReads(FSiteEmails, 5), ElementsAre("one@old.example"));
    sites.SetEmailList(5, {"new@site.example"});
    EXPECT_THAT(*ServerReads(FSiteEmails, 5), ElementsAre("new@site.example"));
    EXPECT_EQ(ReadWholeFile(FSiteEmails).find("old.example"), std::string::npos);
    EXPECT_EQ(TMemIniFile(FSiteEmails.string()).ReadString("Other", "x", ""), "1");
    std::vector<std::string> list{"stale"};
    sites.GetEmailList(6, list);
    EXPECT_TRUE(list.empty());
}

// SiteEmails.ini made by the utility belongs to the base folder's owner, the
// services' user, so the server reads it and a later save replaces it.
TEST_F(AlarmsForm, ACreatedSiteEmailsIniBelongsToTheBaseFolderOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving files away needs root";
    constexpr uid_t OtherUser = 65534;
    constexpr gid_t OtherGroup = 65534;
    ASSERT_EQ(::chown(FHome.Path().c_str(), OtherUser, OtherGroup), 0);
    TAlarmEmailSites().SetEmailList(3, {"ops@site.example"});
    struct stat file {};
    ASSERT_EQ(::stat(FSiteEmails.c_str(), &file), 0);
    EXPECT_EQ(file.st_uid, OtherUser);
    EXPECT_EQ(file.st_gid, OtherGroup);
}

// A picture of the page with two sites, the per-site tab in front and an
// invalid line, to look at.
TEST_F(AlarmsForm, Screenshot)
{
    const int north = StoreMonitor("North Yard");
    StoreMonitor("South Yard");
    TAlarmsForm &page = Page();
    page.resize(870, 600);
    page.show();
    Type(north, "ops@north.example\nnight-shift north.example");
    Child<QTabWidget>(page, "PageControl").setCurrentIndex(1);
    const char *screenshots = std::getenv("VELTO_SCREENSHOT_DIR");
    const fs::path picture = fs::path(screenshots ? screenshots : FHome.Path().string()) / "AdminUtilityAlarmsForm.png";
    EXPECT_TRUE(page.grab().save(QString::fromStdString(picture.string())));
}

} // namespace
