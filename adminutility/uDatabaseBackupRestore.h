#pragma once

#include "KroShare/uKroThread.h"

#include <atomic>
#include <string>
#include <vector>

using namespace kroshare;

namespace adminutility {

enum TDatabaseBackupRestoreAction : int { ACTION_IDLE = 0, ACTION_RESTORE = 1, ACTION_BACKUP = 2 };

// What one action works on: the database file, the backup file and the
// database account the engine's services are called with.
struct TDatabaseBackupRestoreFiles {
    std::string DatabaseFilename;
    std::string DatabaseBackup;
    std::string DatabaseUsername;
    std::string DatabasePassword;
};

// The current local time as backup and kept database names carry it:
// "dd-mm-yy hh_nn_ss".
std::string GetFilenameTimestamp();

// "<stem>_<timestamp><extension>", or while that exists
// "<stem>_<timestamp>_<n><extension>" for n = 0, 1, ... (the time taken
// afresh for each try).
std::string MakeTimestampedFilename(const std::string &stem, const std::string &extension);

// The worker that runs the engine's backup and restore services for the
// Backup page, one action at a time, on a thread of its own that first runs
// at the first Run and is joined when the object goes.
//
// The page calls Run and reads the outcome from the window thread; the
// worker hands the outcome over by clearing the running flag last, so
// Passed and ErrorText are the last action's once IsRunning is false.
class TDatabaseBackupRestore {
public:
    TDatabaseBackupRestore();
    ~TDatabaseBackupRestore();

    // Takes the action; the running flag is set before it returns, so a
    // caller that looks at once sees the action under way. Refused (false)
    // while an action runs.
    bool Run(TDatabaseBackupRestoreAction action, TDatabaseBackupRestoreFiles files);

    bool IsRunning() const { return FIsRunning.load(std::memory_order_acquire); }
    // The outcome of the last action, and why it failed.
    bool Passed() const { return FPassed; }
    const std::string &ErrorText() const { return FErrorText; }
    // The new file a restore writes beside the database, chosen by Run.
    const std::string &RestoringFilename() const { return FRestoringFilename; }

private:
    void Execute(TKroThread &thread);
    // The backup into FDatabaseBackup, with its contents file and
    // "<name>_backup.log".
    void Backup();
    // The database from FDatabaseBackup. The engine restores into a new file
    // beside the database; only once that succeeded is the live file kept
    // as "<db>_<timestamp>.fdb" and the new one put in its place, so a
    // failure leaves the live database as it was. "<name>_restore.log".
    void Restore();
    void UIBBackupVerbose(const std::string &line) { FVerbose.push_back(line); }
    void Fail(const std::string &errorText, const std::string &logLine);
    void SaveLog(const std::string &suffix) const;
    void SwapInRestoredFile();

    // Written by Run while the worker is idle, read by the worker.
    TDatabaseBackupRestoreFiles FFiles;
    std::string FRestoringFilename;
    std::atomic<int> FAction = ACTION_IDLE;
    std::atomic<bool> FIsRunning = false;
    // The worker's own while an action runs; the page's once it ended.
    bool FPassed = false;
    std::string FErrorText;
    std::vector<std::string> FVerbose;

    TKroThread FThread;  // last, so it is joined before the fields go
};

} // namespace adminutility
