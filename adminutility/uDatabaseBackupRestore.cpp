#include "adminutility/uDatabaseBackupRestore.h"

#include "KroShare/uFbServices.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"
#include "services/uBackupMetaData.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace kroshare;

namespace adminutility {

namespace fs = std::filesystem;

namespace {

// The path without its extension.
std::string Stem(const std::string &path)
{
    return fs::path(path).replace_extension().string();
}

// Renames, answering the system's text for a refusal (empty on success).
std::string RenameFile(const std::string &from, const std::string &to)
{
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return {};
    return std::strerror(errno);
}

} // namespace

std::string GetFilenameTimestamp()
{
    return FormatDateTime("dd-mm-yy hh_nn_ss", LocalDateTimeFromSystem(std::chrono::system_clock::now()));
}

std::string MakeTimestampedFilename(const std::string &stem, const std::string &extension)
{
    std::string name = stem + "_" + GetFilenameTimestamp() + extension;
    for (int n = 0; fs::exists(name); ++n)
        name = stem + "_" + GetFilenameTimestamp() + "_" + std::to_string(n) + extension;
    return name;
}

TDatabaseBackupRestore::TDatabaseBackupRestore()
    : FThread("DatabaseBackupRestore", [this](TKroThread &thread) { Execute(thread); })
{
}

TDatabaseBackupRestore::~TDatabaseBackupRestore() = default;

bool TDatabaseBackupRestore::Run(TDatabaseBackupRestoreAction action, TDatabaseBackupRestoreFiles files)
{
    if (IsRunning() || action == ACTION_IDLE)
        return false;
    FFiles = std::move(files);
    if (action == ACTION_RESTORE)
        FRestoringFilename = MakeTimestampedFilename(Stem(FFiles.DatabaseFilename) + "_restoring", ".fdb");
    FIsRunning.store(true, std::memory_order_relaxed);
    FAction.store(action, std::memory_order_release);
    if (!FThread.Started())
        FThread.Start();
    return true;
}

void TDatabaseBackupRestore::Execute(TKroThread &thread)
{
    while (!thread.StopRequested()) {
        const int action = FAction.load(std::memory_order_acquire);
        if (action == ACTION_IDLE) {
            thread.Sleep(std::chrono::milliseconds(1000));
            continue;
        }
        FPassed = false;
        FErrorText.clear();
        FVerbose.clear();
        if (action == ACTION_RESTORE)
            Restore();
        else
            Backup();
        FAction.store(ACTION_IDLE, std::memory_order_relaxed);
        FIsRunning.store(false, std::memory_order_release);
    }
}

void TDatabaseBackupRestore::Fail(const std::string &errorText, const std::string &logLine)
{
    FPassed = false;
    FErrorText = errorText;
    FVerbose.push_back(logLine);
}

void TDatabaseBackupRestore::SaveLog(const std::string &suffix) const
{
    // A log that cannot be written must not turn the action's outcome.
    std::ofstream log(Stem(FFiles.DatabaseBackup) + suffix);
    for (const std::string &line : FVerbose)
        log << line << '\n';
}

void TDatabaseBackupRestore::Backup()
{
    const TFbServiceParams params{.User = FFiles.DatabaseUsername, .Password = FFiles.DatabasePassword};
    try {
        services::WriteMetaDataFile(FFiles.DatabaseBackup, FFiles.DatabaseFilename, FFiles.DatabaseUsername,
                          FFiles.DatabasePassword);
    } catch (const std::exception &e) {
        FVerbose.push_back("Exception:" + ExceptionClassName(e) + ":" + e.what());
    }
    try {
        FbBackupDatabase(params, FFiles.DatabaseFilename, FFiles.DatabaseBackup,
                         [this](const std::string &line) { UIBBackupVerbose(line); });
        FPassed = true;
    } catch (const std::exception &e) {
        Fail(e.what(), "Exception:" + ExceptionClassName(e) + ":" + e.what());
    }
    try {
        services::FinishMetaDataFile(FFiles.DatabaseBackup, FPassed);
    } catch (const std::exception &e) {
        FVerbose.push_back("Exception:" + ExceptionClassName(e) + ":" + e.what());
    }
    SaveLog("_backup.log");
}

void TDatabaseBackupRestore::Restore()
{
    if (!fs::exists(FFiles.DatabaseBackup)) {
        Fail("The Backup file does not exist", "Exception:The Backup file does not exist");
        return;
    }
    try {
        FbRestoreDatabase({.User = FFiles.DatabaseUsername, .Password = FFiles.DatabasePassword},
                          FFiles.DatabaseBackup, FRestoringFilename, {.Create = true, .Replace = false},
                          [this](const std::string &line) { UIBBackupVerbose(line); });
        SwapInRestoredFile();
    } catch (const std::exception &e) {
        Fail(e.what(), std::string("Exception:") + e.what());
    }
    // A failed restore has dropped what it made; a failed swap leaves a
    // whole database under the new name, which goes the same way.
    if (!FPassed && fs::exists(FRestoringFilename))
        FbDropDatabase({.User = FFiles.DatabaseUsername, .Password = FFiles.DatabasePassword}, FRestoringFilename);
    SaveLog("_restore.log");
}

void TDatabaseBackupRestore::SwapInRestoredFile()
{
    const std::string &restored = FRestoringFilename;
    const std::string &live = FFiles.DatabaseFilename;
    std::string kept;
    if (fs::exists(live)) {
        kept = MakeTimestampedFilename(Stem(live), ".fdb");
        if (const std::string refusal = RenameFile(live, kept); !refusal.empty()) {
            Fail("Failed to rename database - " + refusal, "Exception:Failed to rename database - " + refusal);
            return;
        }
    }
    if (const std::string refusal = RenameFile(restored, live); !refusal.empty()) {
        // The live file goes back under its name, so the database stays as it was.
        if (!kept.empty())
            RenameFile(kept, live);
        Fail("Failed to rename the restored database - " + refusal,
             "Exception:Failed to rename the restored database - " + refusal);
        return;
    }
    FPassed = true;
}

} // namespace adminutility
