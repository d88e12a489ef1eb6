/*
 * Fills the page's tree with the backups found in the configured folder and runs backups and
 * restores of the database through a worker. "INITIALIZE" must come first, because it reads the
 * folder that the scans and the Backup button depend on. Both buttons check their conditions, add
 * the account to the file pair and meet in StartAction, which starts the worker and notes the
 * action in FShownAction. BackupTimerTimer polls until the worker stops, then rebuilds the list,
 * clears FShownAction and reports a failure. With RunTimers off neither timer starts, and the tick
 * methods have to be called directly.
 */
#include "adminutility/ui/uBackupForm.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroDateTime.h"
#include "services/uBackupMetaData.h"
#include "services/uDatabaseCredentials.h"
#include "adminutility/uIniFileCvMonitorServer.h"
#include "adminutility/uVeltoAdminUtils.h"
#include "adminutility/ui/uDatabaseBackupForm.h"
#include "platform/uDialogs.h"
#include "qtplatform/uLocaleFormats.h"

#include <QDate>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTime>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <filesystem>

using namespace kroshare;

namespace adminutility {

namespace fs = std::filesystem;

namespace {

// The highest site number looked for, itself included: sections "site0" to "site1024".
constexpr int MaxSites = 1024;

// A day of the contents file as the list shows it: the machine's short date,
// with its long time unless midnight; "-" for no day.
QString DayText(double day)
{
    // ReadDay gives 0 for a missing or unreadable value, so those end up here as "-" too.
    if (day <= 0)
        return "-";
    const TDateTimeParts parts = DecodeDateTime(TDateTime(day));
    const QDate date(parts.Year, parts.Month, parts.Day);
    const QTime time(parts.Hour, parts.Minute, parts.Second);
    const QLocale locale = QLocale::system();
    QString text = locale.toString(date, locale.dateFormat(QLocale::ShortFormat));
    // The comparison goes down to seconds only, as the time was built without any smaller part.
    if (time != QTime(0, 0))
        text += ' ' + locale.toString(time, TimeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat)));
    return text;
}

// A missing key reads as "0". from_chars ignores the locale and stops at the first character that
// doesn't fit, so "45000.5x" gives 45000.5, while text with no leading number, or a number out of
// range, gives 0.
double ReadDay(const TIniFile &ini, const std::string &section, const char *key)
{
    const std::string text = ini.ReadString(section, key, "0");
    double day = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), day).ec != std::errc())
        return 0;
    return day;
}

} // namespace

TBackupForm::TBackupForm(TAdminEnvironment environment, QWidget *parent)
    : TBaseConfigurationForm(std::move(environment), parent)
{
    FNoFolder = new QLabel("No backup folder configured", this);
    FNoFolder->setObjectName("LabelNoFolder");
    FNoFolder->hide();

    FList = new QTreeWidget(this);
    FList->setObjectName("TreeBackups");
    FList->setColumnCount(7);
    FList->setHeaderLabels(
        {"Name", "Strings", "Monoblocks", "First Discharge", "Last Discharge", "First Memory", "Last Memory"});
    // At least as wide as its header needs at the font in use.
    const int widths[] = {180, 70, 70, 100, 100, 100, 100};
    // If the "Strings" header needs 85 pixels, its column gets 85 instead of 70; if it needs 50,
    // it keeps 70.
    for (int column = 0; column < 7; ++column)
        FList->setColumnWidth(column, std::max(widths[column], FList->header()->sectionSizeHint(column)));
    connect(FList, &QTreeWidget::itemSelectionChanged, this, [this] { ActionRestoreUpdate(); });

    FButtonBackup = new QPushButton("Backup", this);
    FButtonBackup->setObjectName("SpeedButtonBackup");
    connect(FButtonBackup, &QPushButton::clicked, this, [this] { SpeedButtonBackupClick(); });
    FButtonRestore = new QPushButton("Restore", this);
    FButtonRestore->setObjectName("ButtonRestore");
    connect(FButtonRestore, &QPushButton::clicked, this, [this] { ActionRestoreExecute(); });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(FButtonBackup);
    buttons->addWidget(FButtonRestore);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FNoFolder);
    layout->addWidget(FList);
    layout->addLayout(buttons);

    // Both timers are only set up here. Execute starts the scan and StartAction starts the polling
    // of the worker.
    FTimerScan = new QTimer(this);
    FTimerScan->setInterval(5000);
    connect(FTimerScan, &QTimer::timeout, this, [this] { TimerScanTimer(); });
    FBackupTimer = new QTimer(this);
    FBackupTimer->setInterval(1000);
    connect(FBackupTimer, &QTimer::timeout, this, [this] { BackupTimerTimer(); });

    FProgressDialog = new TFormDatabaseBackup(FEnvironment.RunTimers, this);
    ActionRestoreUpdate();
}

TBackupForm::~TBackupForm() = default;

// Commands other than "INITIALIZE" are ignored, so this page writes nothing on a save.
void TBackupForm::Execute(const std::string &command)
{
    if (command != "INITIALIZE")
        return;
    // Without a settings file the folder is empty, just as when the key is missing: the label
    // shows, scans find nothing and a backup is refused.
    FBackupDirectory = FLocalIniFile ? FLocalIniFile->ReadString("backup", "path", "") : std::string();
    FNoFolder->setVisible(FBackupDirectory.empty());
    if (FEnvironment.RunTimers)
        FTimerScan->start();
    // Fills the list at once; the first tick of the scan timer is five seconds away.
    ResyncTree();
}

std::vector<std::string> TBackupForm::ScanBackups() const
{
    std::vector<std::string> files;
    // Appending an empty path adds the trailing separator, so "/backups" is passed on as
    // "/backups/".
    if (!FBackupDirectory.empty())
        ListFiles((fs::path(FBackupDirectory) / "").string(), "*.fbk", false, files);
    return files;
}

// Only the paths are compared. Leaving an unchanged list alone keeps the user's selection and
// expanded rows, which a rebuild would lose. A contents file that changes beside the same backups
// is not noticed here; ResyncTree rebuilds regardless.
void TBackupForm::TimerScanTimer()
{
    std::vector<std::string> files = ScanBackups();
    if (files == FCurrentFileList)
        return;
    FCurrentFileList = std::move(files);
    SyncTree(FCurrentFileList);
}

void TBackupForm::ResyncTree()
{
    FCurrentFileList = ScanBackups();
    SyncTree(FCurrentFileList);
}

void TBackupForm::SyncTree(const std::vector<std::string> &files)
{
    FList->clear();
    FNodeCount = 0;
    // AddNode returns false for a backup it leaves out, so FNodeCount can be smaller than the
    // number of files.
    for (const std::string &file : files)
        if (AddNode(file))
            ++FNodeCount;
    ActionRestoreUpdate();
}

// Adds one top-level row with a child row for each site. A backup without a contents file is still
// listed, but has no children.
bool TBackupForm::AddNode(const std::string &backupFile)
{
    const std::string metaDataFile = services::BackupMetaDataFile(backupFile);
    const bool hasMetaData = fs::exists(metaDataFile);
    TMemIniFile metaData(metaDataFile);
    // Running and failed backups are not listed.
    if (hasMetaData && metaData.ReadString("info", "state", "") != "complete")
        return false;

    // Giving the list as parent inserts the row at once, so this has to follow the state check
    // above.
    auto *backup = new QTreeWidgetItem(FList);
    backup->setText(0, QString::fromStdString(fs::path(backupFile).filename().string()));
    // The row shows the bare file name; the full path is kept here for GetSelectedFilename.
    backup->setData(0, Qt::UserRole, QString::fromStdString(backupFile));
    if (!hasMetaData)
        return true;

    const QBrush grey(QColor(0x80, 0x80, 0x80));
    // Site numbers may have gaps, so a missing section is skipped and doesn't end the search:
    // "site0" and "site2" give two rows.
    for (int n = 0; n <= MaxSites; ++n) {
        const std::string section = "site" + std::to_string(n);
        if (!metaData.SectionExists(section))
            continue;
        auto *site = new QTreeWidgetItem(backup);
        site->setText(0, QString::fromStdString(metaData.ReadString(section, "sitename", "")));
        site->setText(1, QString::number(metaData.ReadInteger(section, "strings", 0)));
        site->setText(2, QString::number(metaData.ReadInteger(section, "monoblocks", 0)));
        site->setText(3, DayText(ReadDay(metaData, section, "first_discharge")));
        site->setText(4, DayText(ReadDay(metaData, section, "last_discharge")));
        site->setText(5, DayText(ReadDay(metaData, section, "first_long_term")));
        site->setText(6, DayText(ReadDay(metaData, section, "last_long_term")));
        for (int column = 0; column < 7; ++column)
            site->setForeground(column, grey);
    }
    backup->setExpanded(true);
    return true;
}

std::string TBackupForm::GetSelectedFilename() const
{
    const QList<QTreeWidgetItem *> selected = FList->selectedItems();
    if (selected.isEmpty())
        return {};
    const QTreeWidgetItem *backup = selected.front()->parent() ? selected.front()->parent() : selected.front();
    return backup->data(0, Qt::UserRole).toString().toStdString();
}

void TBackupForm::ActionRestoreUpdate()
{
    FButtonRestore->setEnabled(!FList->selectedItems().isEmpty());
}

std::string TBackupForm::DatabaseFilename() const
{
    return FMonitorSettings ? services::DatabaseFilePath(FMonitorSettings->Settings().DATABASE) : std::string();
}

// Creating the folder throws filesystem_error when it fails, which the Backup button catches and
// shows. The database "/data/plant.fdb" gives names that begin with "plant".
std::string TBackupForm::MakeBackupFilename() const
{
    fs::create_directories(FBackupDirectory);
    const std::string database = fs::path(DatabaseFilename()).stem().string();
    return MakeTimestampedFilename((fs::path(FBackupDirectory) / database).string(), ".fbk");
}

// A 300 MB backup without a recorded size counts as a 600 MB database. A result of -1 makes
// StartAction run the restore without a progress dialog.
std::int64_t TBackupForm::ReadFilesize(const std::string &backupFile)
{
    if (const std::optional<std::int64_t> size = services::ReadMetaDataDatabaseSize(backupFile))
        return *size;
    return 2 * GetFileSize(backupFile);
}

// Takes the pair of files with the account fields blank and returns it completed. On failure the
// user has already been told, so callers just stop.
std::optional<TDatabaseBackupRestoreFiles>
TBackupForm::LoadDatabaseUsernameAndPassword(TDatabaseBackupRestoreFiles files, const std::string &failure) const
{
    // As the server, never on the engine's built-in account.
    try {
        const services::TDatabaseCredentials credentials = services::LoadDatabaseCredentials();
        files.DatabaseUsername = credentials.User;
        files.DatabasePassword = credentials.Password;
    } catch (const std::exception &e) {
        ShowMessage(failure + e.what());
        return std::nullopt;
    }
    return files;
}

void TBackupForm::ShowMessage(const std::string &text) const
{
    if (FEnvironment.Dialogs)
        FEnvironment.Dialogs->ShowMessage(text);
}

void TBackupForm::SpeedButtonBackupClick()
{
    if (FBackupDirectory.empty()) {
        ShowMessage("No backup folder configured");
        return;
    }
    const std::string database = DatabaseFilename();
    if (database.empty() || !fs::exists(database)) {
        ShowMessage("Database does not exist");
        return;
    }
    std::string backupFile;
    try {
        backupFile = MakeBackupFilename();
    } catch (const fs::filesystem_error &e) {
        ShowMessage(std::string("Backup failed - ") + e.what());
        return;
    }
    // The backup is expected to reach half the database's size, the reverse of the doubling in
    // ReadFilesize: 800 MB gives 400 MB.
    const std::int64_t expectedSize = static_cast<std::int64_t>(fs::file_size(database) / 2);
    if (auto files = LoadDatabaseUsernameAndPassword({database, backupFile, {}, {}}, "Backup failed - "))
        StartAction(ACTION_BACKUP, std::move(*files), backupFile, expectedSize);
}

void TBackupForm::ActionRestoreExecute()
{
    if (!ServicesStopped()) {
        ShowMessage("Please stop all services first");
        return;
    }
    // A click while the worker is busy is dropped without a message.
    if (FDatabaseBackupRestore.IsRunning())
        return;
    const std::string backupFile = GetSelectedFilename();
    if (backupFile.empty() || !fs::exists(backupFile)) {
        ShowMessage("The Backup file does not exist");
        return;
    }
    // No file to watch is passed, because StartAction asks the worker for the one being restored.
    if (auto files = LoadDatabaseUsernameAndPassword({DatabaseFilename(), backupFile, {}, {}}, "Restore failed - "))
        StartAction(ACTION_RESTORE, std::move(*files), {}, ReadFilesize(backupFile));
}

void TBackupForm::StartAction(TDatabaseBackupRestoreAction action, TDatabaseBackupRestoreFiles files,
                              const std::string &watchedFile, std::int64_t expectedSize)
{
    // When Run returns false, FShownAction, the timer and the dialog stay as they were.
    if (!FDatabaseBackupRestore.Run(action, std::move(files)))
        return;
    // Remembers that an outcome is due after the worker has stopped; BackupTimerTimer does nothing
    // while this is ACTION_IDLE.
    FShownAction = action;
    if (FEnvironment.RunTimers)
        FBackupTimer->start();
    // Without an expected size there is nothing to show progress against.
    if (expectedSize == -1)
        return;
    const bool restore = action == ACTION_RESTORE;
    // The worker is asked for the restore's file name only now, after Run has accepted the action.
    FProgressDialog->Start(restore ? FDatabaseBackupRestore.RestoringFilename() : watchedFile,
                           restore ? "Restore" : "Backup", expectedSize);
    // Qt applies a change of modality only when a window is next shown, so this precedes show().
    FProgressDialog->setWindowModality(Qt::ApplicationModal);
    FProgressDialog->show();
}

void TBackupForm::BackupTimerTimer()
{
    if (FShownAction == ACTION_IDLE || FDatabaseBackupRestore.IsRunning())
        return;
    // The dialog may never have opened, as when the expected size was -1.
    if (FProgressDialog->isVisible())
        FProgressDialog->Stop();
    FBackupTimer->stop();
    // The action is copied before the reset because the failure text below depends on it. Stopping
    // the timer and resetting first also means that a tick arriving while the message is open
    // can't report the outcome twice.
    const TDatabaseBackupRestoreAction action = FShownAction;
    FShownAction = ACTION_IDLE;
    ResyncTree();
    // A success gives no message; the rebuilt list is the only sign of it.
    if (!FDatabaseBackupRestore.Passed())
        ShowMessage(std::string(action == ACTION_RESTORE ? "Restore failed - " : "Backup failed - ") +
                    FDatabaseBackupRestore.ErrorText());
}

} // namespace adminutility
