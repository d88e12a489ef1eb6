#pragma once

#include "adminutility/uDatabaseBackupRestore.h"
#include "adminutility/ui/uBaseConfigurationForm.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace adminutility {

class TFormDatabaseBackup;

// The Backup page: backs the database up into the backup folder ([backup]
// "path" of the utility's settings), lists the folder's backups with the
// sites each holds, and restores the database from the chosen one. The
// engine's services run on the page's worker while a progress dialog
// follows the file being written; the outcome is shown when it closes.
// Window thread only.
class TBackupForm : public TBaseConfigurationForm {
public:
    explicit TBackupForm(TAdminEnvironment environment, QWidget *parent = nullptr);
    ~TBackupForm() override;

    // "INITIALIZE": reads the backup folder, lists its backups and starts
    // the scan timer.
    void Execute(const std::string &command) override;

    void SpeedButtonBackupClick();
    void ActionRestoreExecute();
    void ActionRestoreUpdate();
    // Lists the folder afresh when its backups changed.
    void TimerScanTimer();
    // Closes the progress dialog once the worker is done.
    void BackupTimerTimer();

    // The backup file of the selected row (a site row's parent's); empty
    // when nothing is selected.
    std::string GetSelectedFilename() const;
    // "<folder>/<database name>_<timestamp>.fbk", made unique; the folder is
    // created when missing.
    std::string MakeBackupFilename() const;
    // The database size a restore from `backupFile` is expected to reach:
    // the contents file's "fdb_size" (-1 when it lacks one), else twice the
    // backup's size.
    static std::int64_t ReadFilesize(const std::string &backupFile);

    QTreeWidget &List() const { return *FList; }
    // The backup rows of the list.
    int NodeCount() const { return FNodeCount; }
    TFormDatabaseBackup &ProgressDialog() const { return *FProgressDialog; }
    const TDatabaseBackupRestore &Worker() const { return FDatabaseBackupRestore; }

private:
    void ResyncTree();
    void SyncTree(const std::vector<std::string> &files);
    bool AddNode(const std::string &backupFile);
    std::vector<std::string> ScanBackups() const;
    std::string DatabaseFilename() const;
    // The files with the account of the credentials store; nothing, the
    // failure and the store's message shown, when it cannot be read.
    std::optional<TDatabaseBackupRestoreFiles> LoadDatabaseUsernameAndPassword(TDatabaseBackupRestoreFiles files,
                                                                           const std::string &failure) const;
    void StartAction(TDatabaseBackupRestoreAction action, TDatabaseBackupRestoreFiles files,
                     const std::string &watchedFile, std::int64_t expectedSize);
    void ShowMessage(const std::string &text) const;

    std::string FBackupDirectory;
    std::vector<std::string> FCurrentFileList;
    int FNodeCount = 0;
    // The action whose outcome is still to be shown.
    TDatabaseBackupRestoreAction FShownAction = ACTION_IDLE;

    QLabel *FNoFolder = nullptr;
    QTreeWidget *FList = nullptr;
    QPushButton *FButtonBackup = nullptr;
    QPushButton *FButtonRestore = nullptr;
    QTimer *FTimerScan = nullptr;
    QTimer *FBackupTimer = nullptr;
    TFormDatabaseBackup *FProgressDialog = nullptr;

    TDatabaseBackupRestore FDatabaseBackupRestore;  // last: joined before the page's widgets go
};

} // namespace adminutility
