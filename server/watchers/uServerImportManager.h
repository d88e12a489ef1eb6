#pragma once

#include "KroShare/uKrCriticalSection.h"
#include "KroShare/uKrTimer.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace model {
class TImportJob;
class TImportJobs;
} // namespace model

namespace server {

struct TServerParameters;
class TServerServices;

struct TServerImportManagerOptions {
    // Holds Importer.ini, whose IMPORT of [DIRECTORIES] names the import
    // folder (relative to this folder when not absolute).
    std::string ProgramFolder;
    // The server's import folder, where uploads for import go: the import
    // folder when Importer.ini names none.
    std::string ServerImportFolder;
    // Read on the process clock, so tests move it on.
    std::chrono::milliseconds RefreshPeriod{10000};
    // How often the timer thread looks at the clock.
    std::chrono::milliseconds PollInterval{100};
};

TServerImportManagerOptions ServerImportManagerOptionsFromServerParameters(const TServerParameters &parameters);

// The import watcher: a copy of every import job, looked at every refresh
// period. Finished jobs (failed, cancelled, complete) are deleted, and when
// one concerned a controller the controller registry and the device-input
// store are reloaded and the controller announced first;
// "MLEVENT_IMPORT_JOBS_CHANGED" is posted when the jobs changed (key, state
// or progress step). It also stores import jobs for the call handler and
// answers whether an import file is present.
//
// Thread-safe: refreshes run on the timer's thread, the other operations on
// any thread; the lock "serverimportmanager" (re-entrant) serialises them
// and the engine is used only under it. A refresh that meets a running one
// returns at once. The refresh posts while it holds the lock, so a listener
// must not call back into the watcher.
class TServerImportManager {
public:
    // Reads the import folder, runs one refresh without posting, then
    // starts the timer. The services (the database access, the controller
    // registry and the device-input store among them) must outlive the
    // watcher.
    TServerImportManager(const TServerServices &services, TServerImportManagerOptions options);
    ~TServerImportManager();
    TServerImportManager(const TServerImportManager &) = delete;
    TServerImportManager &operator=(const TServerImportManager &) = delete;

    // One pass over the stored jobs (see above); posts the change when
    // `tellClients` is set. A failure is logged; the jobs after the failing
    // one wait for the next pass.
    void Refresh(bool tellClients);

    // Stores the job (it carries its key afterwards), adds a copy to the
    // cache and posts the change. A failure reaches the caller, and nothing
    // is posted.
    void SaveImportJob(TImportJob &job);
    // Whether a regular file of the name's last part (after "\", "/" or
    // ":") lies in the import folder.
    bool ImportFileExists(const std::string &fileName) const;

    const std::string &ImportPath() const { return FImportPath; }
    // The cache as key, state and progress step, in key order.
    std::vector<std::tuple<int, int, int>> CachedJobs();
    // Refreshes run since creation, the first included.
    int Refreshes() const { return FRefreshes.load(); }

private:
    void OnTimer();
    // Under FCS.
    void AnnounceController(int r3300Id);

    // Constant after construction.
    const TServerServices &FServices;
    const TServerImportManagerOptions FOptions;
    const std::string FImportPath;

    std::atomic<bool> FUpdating{false};
    std::atomic<int> FRefreshes{0};

    TKrCriticalSection FCS{"serverimportmanager", true};
    // Guarded by FCS.
    std::unique_ptr<TImportJobs> FImportJobs;
    TVeltoServerEngine FEngine;

    // The clock time of the last timed refresh; the timer thread's alone
    // once it runs.
    std::chrono::system_clock::time_point FLastRefresh;
    // Last: stopped before the fields above go.
    TKrTimer FTimer;
};

} // namespace server
