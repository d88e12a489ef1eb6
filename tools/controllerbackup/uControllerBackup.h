#pragma once

#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroThread.h"
#include "tools/controllerbackup/uControllerAPI.h"
#include "tools/controllerbackup/uControllerBackupSettings.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace kroshare {
class TKrLoggingThread;
} // namespace kroshare

using namespace kroshare;

// A site could not be backed up (firmware, file name).
KRO_DECLARE_EXCEPTION(EControllerBackup, Exception);

struct TControllerBackupOptions {
    // The program's folder: settings, extra controller list, credentials
    // store, and the base of relative folders.
    std::filesystem::path BaseFolder;
    // The wall clock of the schedule, the day and the months; none: the
    // process's clock.
    const IKroClock *Clock = nullptr;
    // The time between two looks at the schedule.
    std::chrono::milliseconds LoopInterval{1000};
    // Trusted certificates when validation is on; empty: the system's store.
    std::string CaFile;
    // Each request step's time limit.
    std::chrono::milliseconds RequestTimeout{30000};
    // Where the database list's failure is shown to the operator (the
    // window); called on the worker thread, so it posts to its own.
    std::function<void(const std::string &message)> ShowError;
};

// The daily backup of the R3302 controllers: a worker thread that, once a
// day after the scheduled time, downloads every controller's backup into
// the backup folder (an initial one per site, kept for ever, and one per
// calendar month, the current and the previous kept). The controllers come
// from BackupControllers.txt beside the program and from the database.
// Made, paused, resumed and freed by one owning thread; the worker does
// the rest.
class TControllerBackup {
public:
    // Starts the log writer, reads the settings (raising
    // EControllerBackupSettings without the settings file or the backup
    // folder) and starts the worker.
    explicit TControllerBackup(TControllerBackupOptions options);
    // The worker finishes its current site first.
    ~TControllerBackup();
    TControllerBackup(const TControllerBackup &) = delete;
    TControllerBackup &operator=(const TControllerBackup &) = delete;

    // A run in progress goes on; no run starts while paused.
    void Pause() { FPaused = true; }
    void Resume() { FPaused = false; }
    bool Paused() const { return FPaused; }

    const TControllerBackupSettings &Settings() const { return FSettings; }
    // Daily runs ended since the start, for the owner to wait on.
    int Runs() const { return FRuns; }

    // One pass over every controller into the folder.
    void CheckSites(const std::filesystem::path &folder);
    // Downloads the controller's backup into the file; raises for firmware 2.8.x.
    void BackupSite(const std::string &name, const std::string &host, const std::filesystem::path &file,
                    const std::string &softwareVersion, int port);
    // Whether the file is a zip archive whose first entry reads; logs why not.
    bool ValidateBackup(const std::filesystem::path &file);
    // Deletes the site's monthly files of the 24 months before the reference month.
    void CleanMonthlyBackups(const std::filesystem::path &folder, const std::string &name, TDateTime reference);

private:
    TDateTime Current() const;
    void Execute(TKroThread &thread);
    // The extra list's lines, then the database's.
    std::vector<std::string> ControllerLines();
    void BackupLine(const std::string &line, const std::filesystem::path &folder);

    // Constant after construction.
    const TControllerBackupOptions FOptions;
    std::unique_ptr<TKrLoggingThread> FLogWriter;
    TControllerBackupSettings FSettings;
    std::string FDatabaseUsername;
    std::string FDatabasePassword;

    std::atomic<bool> FPaused{false};
    std::atomic<int> FRuns{0};
    // The worker's: the day of the last run, at first the moment of creation.
    TDateTime FLastExecute;

    // Last: joined before the fields it uses go.
    TKroThread FThread;
};

// The name as a file-name part: each of tab, line feed, carriage return,
// blank, '"', '*', '/', ':', '<', '>', '?', '\' and '|' is a blank, a run
// of them one blank, and blanks at either end go. Raises
// EControllerBackupSettings when nothing is left.
std::string CleanFileName(std::string_view name);

// "<site> initial.bak" and "<site> <month>-<year>.bak" (month without a
// leading zero).
std::string InitialBackupName(const std::string &site);
std::string MonthlyBackupName(const std::string &site, TDateTime month);
