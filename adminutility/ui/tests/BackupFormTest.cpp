/*
 * Drives the Backup page through listing, backup and restore against a scratch database, with
 * message boxes and service control replaced by test doubles. Page() writes the settings, reads
 * them into models and initialises a page over them; the tests then call the page's click, action
 * and timer methods directly. A started backup or restore runs in the page's worker, and Finish()
 * waits for it and steps the timer that closes the progress dialog, so the outcome is checked only
 * after Finish(). The list, the recorded messages, the files in the backup folder and snapshots of
 * the database serve as evidence. The last test runs the progress dialog alone, without a
 * database.
 */
#include "qtplatform/tests/QtTestApplication.h"
#include "adminutility/ui/uBackupForm.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroDateTime.h"
#include "adminutility/tests/BackupDatabase.h"
#include "adminutility/uIniFileCvMonitorServer.h"
#include "adminutility/ui/uDatabaseBackupForm.h"
#include "qtplatform/uLocaleFormats.h"
#include "testing/uFakeServiceControl.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uTestSupport.h"

#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTime>
#include <QTreeWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

using namespace kroshare;

using namespace adminutility;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;
namespace fs = std::filesystem;

namespace {

// The rows of the list: a backup row's name, then its site rows' cells.
std::map<std::string, std::vector<std::vector<std::string>>> Rows(const QTreeWidget &list)
{
    std::map<std::string, std::vector<std::vector<std::string>>> rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        const QTreeWidgetItem &backup = *list.topLevelItem(i);
        // Indexing the map makes the entry even when the backup has no site rows, so a backup
        // without a description still appears, with an empty vector. The map is keyed by name and
        // drops the order of the list.
        auto &sites = rows[backup.text(0).toStdString()];
        for (int j = 0; j < backup.childCount(); ++j) {
            std::vector<std::string> cells;
            for (int column = 0; column < list.columnCount(); ++column)
                cells.push_back(backup.child(j)->text(column).toStdString());
            sites.push_back(cells);
        }
    }
    return rows;
}

// The machine's short date, with its long time unless midnight.
std::string LocalDayText(int year, int month, int day, int hour = 0, int minute = 0)
{
    // The expected text is built from the same system locale the page is expected to use, so the
    // tests hold on machines with different date formats. Hour and minute both 0 leave the time
    // off: 2024-01-01 gives the date alone, 18:00 on that day gives date, space and time.
    const QLocale locale = QLocale::system();
    QString text = locale.toString(QDate(year, month, day), locale.dateFormat(QLocale::ShortFormat));
    if (hour || minute)
        text += ' ' + locale.toString(QTime(hour, minute), TimeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat)));
    return text.toStdString();
}

// The Backup page over the live scratch database, with the server's
// settings naming it and one service, stopped, in the utility's settings.
class BackupForm : public BackupDatabase {
protected:
    BackupForm()
    {
        // The member initialisers below have already run here, so the service double and the
        // settings path are ready. The two sites are what a later backup must list. The service
        // starts out stopped because a running one makes the page refuse a restore.
        StoreMonitor("North Hall");
        StoreMonitor("South Yard");
        FServices->AddService("CvMonitorServer.service", false);
        WriteWholeFile(FServerIni, "[SERVER]\r\nDATABASE=" + LiveFile() + "\r\n");
    }

    // Builds the page over the settings as they stand on disk at the call, so a test that needs
    // another DATABASE value writes it first. An empty backupFolder stands for a utility with no
    // folder configured.
    TBackupForm &Page(const std::string &backupFolder)
    {
        WriteWholeFile(FLocalIniName, "[backup]\r\npath=" + backupFolder +
                                          "\r\n[Services]\r\nService0.Process=CvMonitorServer\r\n");
        FLocalIni = std::make_unique<TMemIniFile>(FLocalIniName);
        FServer = std::make_unique<TIniFileCvMonitorServer>(FServerIni);
        FServer->Read();
        // With RunTimers off no scan or backup step comes by itself; tests call TimerScanTimer()
        // and BackupTimerTimer() where they want one, which keeps the results independent of
        // timing.
        FPage = std::make_unique<TBackupForm>(
            TAdminEnvironment{.Dialogs = &FDialogs, .ServiceControl = FServices, .RunTimers = false});
        FPage->SetLocalIniFile(FLocalIni.get(), FLocalIniName);
        FPage->SetIniFileCvMonitorServer(FServer.get());
        // Comes after both setters, since the backup folder and the database name reach the page
        // through those two files. The tests read the list straight after this call.
        FPage->Execute("INITIALIZE");
        return *FPage;
    }

    // Steps the page's backup timer until the action is over and the
    // dialog closed.
    void Finish(TBackupForm &page)
    {
        EXPECT_TRUE(WaitFor([&] { return !page.Worker().IsRunning(); }, std::chrono::seconds(120)));
        // The worker's end does not reach the dialog by itself while timers are off. This one
        // step, taken after the worker has stopped, closes the dialog and brings up the failure
        // message if there is one.
        page.BackupTimerTimer();
        EXPECT_FALSE(page.ProgressDialog().isVisible());
    }

    // The one backup the page lists.
    QTreeWidgetItem &OnlyBackup(TBackupForm &page)
    {
        EXPECT_EQ(page.List().topLevelItemCount(), 1);
        return *page.List().topLevelItem(0);
    }

    std::string FServerIni = FHome.File("CvMonitorServer.ini");
    std::string FLocalIniName = FHome.File("VeltoAdminUtility.ini");
    std::shared_ptr<TFakeServiceControl> FServices = std::make_shared<TFakeServiceControl>();
    TScriptedDialogs FDialogs;
    std::unique_ptr<TMemIniFile> FLocalIni;
    std::unique_ptr<TIniFileCvMonitorServer> FServer;
    // Declared last and so destroyed first: the page holds plain pointers to the dialogs double
    // and to both settings objects, which must outlive it.
    std::unique_ptr<TBackupForm> FPage;
};

TEST_F(BackupForm, ListsCompleteAndUndescribedBackupsAndFollowsTheFolder)
{
    TTempFolder folder;
    WriteWholeFile(folder / "complete.fbk", "x");
    // The day numbers count from 1899-12-30: 45292 is 2024-01-01 and 45292.75 is 18:00 on that
    // day, while 0 and -3 must show as "-". The sections jump from site0 to site2, so a gap in the
    // numbering must not end the list. South Yard leaves out its counts and dates, which must show
    // as "0" and "-".
    WriteWholeFile(folder / "complete.txt",
                   "[info]\r\nstate=complete\r\nfdb_size=100\r\n"
                   "[site0]\r\nsitename=North Hall\r\nsiteid=7\r\nstrings=2\r\nmonoblocks=24\r\n"
                   "first_discharge=45292\r\nlast_discharge=45292.75\r\nfirst_long_term=0\r\nlast_long_term=-3\r\n"
                   "[site2]\r\nsitename=South Yard\r\nsiteid=9\r\n");
    WriteWholeFile(folder / "plain.fbk", "x");
    // A description whose state is not complete keeps its backup out of the list, although the
    // .fbk file is there. Having no description at all, as plain.fbk above, does not.
    for (const char *state : {"running", "failed"}) {
        WriteWholeFile(folder / (std::string(state) + ".fbk"), "x");
        WriteWholeFile(folder / (std::string(state) + ".txt"), std::string("[info]\r\nstate=") + state + "\r\n");
    }
    WriteWholeFile(folder / "notes.txt", "not a backup");

    TBackupForm &page = Page(folder.Path().string());
    EXPECT_THAT(Rows(page.List()),
                UnorderedElementsAre(
                    std::pair{std::string("complete.fbk"),
                              std::vector<std::vector<std::string>>{
                                      {"North Hall", "2", "24", LocalDayText(2024, 1, 1),
                                       LocalDayText(2024, 1, 1, 18), "-", "-"},
                                      {"South Yard", "0", "0", "-", "-", "-", "-"}}},
                    std::pair{std::string("plain.fbk"), std::vector<std::vector<std::string>>{}}));
    // Counts the backups only; the two site rows under complete.fbk are not included.
    EXPECT_EQ(page.NodeCount(), 2);
    // Site rows grey, backup rows black.
    const QTreeWidgetItem &complete = *page.List().findItems("complete.fbk", Qt::MatchExactly).front();
    EXPECT_EQ(complete.child(0)->foreground(3).color(), QColor(0x80, 0x80, 0x80));
    EXPECT_NE(complete.foreground(0).color(), QColor(0x80, 0x80, 0x80));
    // The page is never shown in this test, so isVisible() would be false whatever the label's
    // state. isVisibleTo() tells whether the label would show together with the page.
    EXPECT_FALSE(page.findChild<QLabel *>("LabelNoFolder")->isVisibleTo(&page));

    // A site row stands for its backup; "Restore" needs a row.
    const QPushButton &restore = *page.findChild<QPushButton *>("ButtonRestore");
    EXPECT_EQ(page.GetSelectedFilename(), "");
    EXPECT_FALSE(restore.isEnabled());
    page.List().setCurrentItem(complete.child(1));
    EXPECT_EQ(page.GetSelectedFilename(), (folder / "complete.fbk").string());
    EXPECT_TRUE(restore.isEnabled());

    fs::remove(folder / "plain.fbk");
    // Stands in for the periodic scan: the row of the deleted file must go without the page being
    // initialised again.
    page.TimerScanTimer();
    EXPECT_THAT(Rows(page.List()), ElementsAre(::testing::Key("complete.fbk")));
}

TEST_F(BackupForm, WithoutABackupFolderNothingIsListedOrBackedUp)
{
    TBackupForm &page = Page("");
    EXPECT_TRUE(page.findChild<QLabel *>("LabelNoFolder")->isVisibleTo(&page));
    EXPECT_EQ(page.List().topLevelItemCount(), 0);
    page.SpeedButtonBackupClick();
    EXPECT_THAT(FDialogs.Messages(), ElementsAre("No backup folder configured"));
    EXPECT_FALSE(page.Worker().IsRunning());
}

TEST_F(BackupForm, BackupOfAMissingDatabaseIsRefused)
{
    // Replaces the settings the constructor wrote, and does so before Page() reads them. The
    // refusal must come before the worker starts, so the backup folder stays empty.
    WriteWholeFile(FServerIni, "[SERVER]\r\nDATABASE=localhost:" + LiveFile() + ".gone\r\n");
    TBackupForm &page = Page(FBackups.Path().string());
    page.SpeedButtonBackupClick();
    EXPECT_THAT(FDialogs.Messages(), ElementsAre("Database does not exist"));
    EXPECT_FALSE(page.Worker().IsRunning());
    EXPECT_TRUE(fs::is_empty(FBackups.Path()));
}

TEST_F(BackupForm, BackupIsListedWithItsSitesAndTheNextNameGetsASuffix)
{
    TBackupForm &page = Page(FBackups.Path().string());
    page.SpeedButtonBackupClick();
    TFormDatabaseBackup &dialog = page.ProgressDialog();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.windowTitle(), "Backup");
    // The size of the backup is not known beforehand, so the bar runs towards half the size of the
    // database file.
    EXPECT_EQ(dialog.TargetFileSize(), static_cast<std::int64_t>(fs::file_size(LiveFile()) / 2));
    Finish(page);
    EXPECT_EQ(dialog.Position(), 100);
    EXPECT_THAT(FDialogs.Messages(), ElementsAre());

    const std::string stem = fs::path(LiveFile()).stem().string();
    QTreeWidgetItem &backup = OnlyBackup(page);
    const std::string name = backup.text(0).toStdString();
    // The time is written with underscores, as in "_05-03-24 14_07_09.fbk".
    EXPECT_TRUE(std::regex_match(name, std::regex(stem + R"(_\d\d-\d\d-\d\d \d\d_\d\d_\d\d\.fbk)"))) << name;
    ASSERT_EQ(backup.childCount(), 2);
    // The order of the site rows is left open.
    EXPECT_THAT((std::vector{backup.child(0)->text(0), backup.child(1)->text(0)}),
                UnorderedElementsAre("North Hall", "South Yard"));
    EXPECT_TRUE(fs::exists(FBackups / (fs::path(name).stem().string() + "_backup.log")));

    // Another backup within the same second: its plain name is taken.
    const auto now = std::chrono::system_clock::now();
    // The clock may move on before the page picks its name, so the names of ten seconds from now
    // on are taken. Started at 14:07:09, the loop occupies 14_07_09 to 14_07_18; a name picked at
    // 14:07:10 is then taken and must end in "14_07_10_0.fbk". In the format "nn" is minutes, as
    // "mm" is the month.
    for (int second = 0; second < 10; ++second)
        WriteWholeFile(FBackups / (stem + "_" +
                                   FormatDateTime("dd-mm-yy hh_nn_ss",
                                                  LocalDateTimeFromSystem(now + std::chrono::seconds(second))) +
                                   ".fbk"),
                       "");
    EXPECT_THAT(page.MakeBackupFilename(), ::testing::EndsWith("_0.fbk"));
}

TEST_F(BackupForm, BackupTheEngineCannotWriteIsReportedWithItsMessage)
{
    // Only root may write there; the engine writes as the server's user.
    TTempFolder closed;
    // Leaves access to the folder's owner alone. The page itself finds nothing to refuse, so the
    // failure arises in the worker and is reported after Finish().
    fs::permissions(closed.Path(), fs::perms::owner_all);
    TBackupForm &page = Page(closed.Path().string());
    page.SpeedButtonBackupClick();
    Finish(page);
    ASSERT_EQ(FDialogs.Messages().size(), 1U);
    EXPECT_THAT(FDialogs.Messages()[0], HasSubstr("Backup failed - "));
    EXPECT_THAT(FDialogs.Messages()[0], HasSubstr(page.Worker().ErrorText()));
    EXPECT_THAT(FDialogs.Messages()[0], HasSubstr(closed.Path().string()));
    EXPECT_EQ(page.List().topLevelItemCount(), 0);
}

TEST_F(BackupForm, RestoreFromASiteRowBringsBackItsBackup)
{
    TBackupForm &page = Page(FBackups.Path().string());
    // Taken before the backup, while "Added Later" is stored after it. Equality at the end
    // therefore shows both that the old contents are back and that the later site is gone.
    const TSnapshot original = Snapshot();
    page.SpeedButtonBackupClick();
    Finish(page);
    StoreMonitor("Added Later");

    QTreeWidgetItem &backup = OnlyBackup(page);
    page.List().setCurrentItem(backup.child(1));
    page.ActionRestoreExecute();
    EXPECT_TRUE(page.ProgressDialog().isVisible());
    EXPECT_EQ(page.ProgressDialog().windowTitle(), "Restore");
    Finish(page);
    EXPECT_THAT(FDialogs.Messages(), ElementsAre());
    EXPECT_EQ(Snapshot(), original);
    // A restore that succeeds leaves one entry here; the refused and failed ones in the next test
    // leave none.
    EXPECT_EQ(DatabaseCopies().size(), 1U);
}

TEST_F(BackupForm, RefusedAndFailedRestoresLeaveTheDatabase)
{
    TTempFolder folder;
    WriteWholeFile(folder / "vanished.fbk", "x");
    // Not a backup the engine can read, described without a database size.
    WriteWholeFile(folder / "damaged.fbk", std::string(4096, 'g'));
    WriteWholeFile(folder / "damaged.txt", "[info]\r\nstate=complete\r\n");
    TBackupForm &page = Page(folder.Path().string());
    const TSnapshot live = Snapshot();
    const auto select = [&](const char *name) {
        page.List().setCurrentItem(page.List().findItems(name, Qt::MatchExactly).front());
    };

    // Adding the same service name again changes its state, here to running and below back to
    // stopped, so that the later cases get past this check.
    FServices->AddService("CvMonitorServer.service", true);
    select("damaged.fbk");
    page.ActionRestoreExecute();
    EXPECT_THAT(FDialogs.Messages(), ElementsAre("Please stop all services first"));
    EXPECT_FALSE(page.Worker().IsRunning());
    FServices->AddService("CvMonitorServer.service", false);

    FDialogs.Clear();
    // The row has to be selected before its file goes. No scan runs in between, so the row is
    // still there and the restore itself must notice the missing file.
    select("vanished.fbk");
    fs::remove(folder / "vanished.fbk");
    page.ActionRestoreExecute();
    EXPECT_THAT(FDialogs.Messages(), ElementsAre("The Backup file does not exist"));
    EXPECT_FALSE(page.Worker().IsRunning());

    FDialogs.Clear();
    select("damaged.fbk");
    // The file exists and the services are stopped, so this restore does start, and it is the
    // engine that rejects the contents. The same error text must reach both the message and the
    // log beside the backup.
    page.ActionRestoreExecute();
    // Without an expected size there is no progress to show, but the
    // outcome still is.
    EXPECT_FALSE(page.ProgressDialog().isVisible());
    Finish(page);
    ASSERT_EQ(FDialogs.Messages().size(), 1U);
    const std::string refusal = page.Worker().ErrorText();
    EXPECT_FALSE(refusal.empty());
    EXPECT_EQ(FDialogs.Messages()[0], "Restore failed - " + refusal);
    EXPECT_THAT(ReadWholeFile(folder / "damaged_restore.log"), HasSubstr("Exception:" + refusal));

    // Compared once for the three attempts together: none of them may have changed the database.
    EXPECT_EQ(Snapshot(), live);
    EXPECT_TRUE(DatabaseCopies().empty());
}

TEST_F(BackupForm, RestoreEstimateComesFromTheContentsFile)
{
    TTempFolder folder;
    WriteWholeFile(folder / "sized.fbk", "x");
    WriteWholeFile(folder / "sized.txt", "[info]\r\nstate=complete\r\nfdb_size=5000000000\r\n");
    WriteWholeFile(folder / "unsized.fbk", "x");
    WriteWholeFile(folder / "unsized.txt", "[info]\r\nstate=complete\r\n");
    WriteWholeFile(folder / "plain.fbk", std::string(300, 'x'));
    // 5000000000 is beyond the 4294967295 a 32-bit number can hold, so the size must stay 64 bits
    // wide all the way. A description without a size gives -1, which keeps the progress dialog
    // closed. Without a description the estimate is twice the backup file, 2 * 300 = 600, the
    // reverse of the half used for a backup.
    EXPECT_EQ(TBackupForm::ReadFilesize((folder / "sized.fbk").string()), 5000000000LL);
    EXPECT_EQ(TBackupForm::ReadFilesize((folder / "unsized.fbk").string()), -1);
    EXPECT_EQ(TBackupForm::ReadFilesize((folder / "plain.fbk").string()), 600);
}

TEST_F(BackupForm, Screenshot)
{
    TBackupForm &page = Page(FBackups.Path().string());
    page.SpeedButtonBackupClick();
    Finish(page);
    page.resize(760, 420);
    page.show();
    page.List().setCurrentItem(OnlyBackup(page).child(0));
    // The picture goes to VELTO_SCREENSHOT_DIR when that is set, else to the test's own home
    // folder. It is not compared with anything; the test only needs it to be saved.
    const char *screenshots = std::getenv("VELTO_SCREENSHOT_DIR");
    const fs::path picture = fs::path(screenshots ? screenshots : FHome.Path().string()) / "AdminUtilityBackupForm.png";
    EXPECT_TRUE(page.grab().save(QString::fromStdString(picture.string())));
}

// The bar follows the watched file towards its expected size, capped at
// the top: a 10 MB database is backed up into about 5 MB.
TEST(FormDatabaseBackup, BarFollowsTheFileUpToItsMaximum)
{
    TTempFolder folder;
    const fs::path file = folder / "db.fbk";
    TFormDatabaseBackup dialog(false);
    EXPECT_EQ(dialog.windowTitle(), "Database Backup");
    const std::int64_t database = 10 * 1024 * 1024;
    dialog.Start(file.string(), "Backup", database / 2);
    EXPECT_EQ(dialog.windowTitle(), "Backup");
    // The target is 5 MB, half of 10 MB. An eighth of the database is 1.25 MB, so 1.25 / 5 gives
    // 25; the full 10 MB would give 200 and is capped at 100; 5 MB gives exactly 100. The step
    // without a file must come first, as the loop never deletes the file again.
    const struct {
        std::int64_t Size;  // -1: no file
        int Position;
    } steps[] = {{-1, 0}, {0, 0}, {database / 8, 25}, {database, 100}, {database / 2, 100}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.Size);
        if (step.Size >= 0) {
            // Creates the file when it is missing, because resize_file() fails on a path that does
            // not exist. Append mode leaves an existing file's contents alone.
            std::ofstream{file, std::ios::app};
            fs::resize_file(file, step.Size);
        }
        dialog.TimerTimer();
        EXPECT_EQ(dialog.Position(), step.Position);
    }
    // Starting again must put the bar back to 0, even though the dialog last stood at 100 and the
    // watched file still holds 5 MB.
    dialog.Start(file.string(), "Restore", database);
    EXPECT_EQ(dialog.Position(), 0);
}

} // namespace
