#pragma once

#include "KroShare/uKroThread.h"
#include "protocol/uAddSiteCodes.h"
#include "server/controllers/r3302/uR3302Connection.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace model {
class TConnectionInfo;
class TR3300AndConnection;
} // namespace model

namespace server {

class TServerServices;
class TVeltoServerEngine;

// "ADD_SITE_STATE_IDLE" ..., as log lines name the states.
std::string_view AddSiteStateName(TAddSiteState state);

// What an add-site worker takes from the server's settings, and its fixed
// pauses (real waits, which tests shorten).
struct TAddSiteWorkerOptions {
    // Between two looks for a new job while idle; a start wakes the worker
    // at once.
    std::chrono::milliseconds IdlePoll{2500};
    // After a failed or cancelled job's connection is switched off, before
    // its records go.
    std::chrono::milliseconds UndoPause{3000};
    // [SERVER] LAPTOP_MODE: only the limits are downloaded at first.
    bool LaptopMode = false;
    // [DOWNLOAD SCHEDULE] MEMORY_DOWNLOAD_SKIP_FIRST: an R3302 job asks for
    // no first downloads.
    bool MemoryDownloadSkipFirst = false;
    // The R3302 worker's own connection for the configuration: the
    // controllers' token and certificate rule.
    TR3302LinkSettings R3302Link;
    // Told of each state the worker is about to work on, on the worker's
    // thread, before the work: all a polling client could see. None: nobody.
    std::function<void(TAddSiteState)> OnState;
};

// The frame of the R3300 and R3302 add-site workers: one job at a time on a
// thread of its own, which saves a new controller stage by stage, undoes
// what it did when a stage fails or the job is cancelled, and publishes
// state, result, the new controller's key and the last error.
//
// Thread-safe: any thread may start, cancel and read a job; the stages, the
// undo and the engine belong to the worker's thread. A start tests and sets
// the idle state in one step under FLock, so of two callers at once only one
// is accepted; a cancel counts only while a job runs. The services the
// worker's engine is made with must outlive the worker.
class TCvAddSiteWorkerThread {
public:
    virtual ~TCvAddSiteWorkerThread();
    TCvAddSiteWorkerThread(const TCvAddSiteWorkerThread &) = delete;
    TCvAddSiteWorkerThread &operator=(const TCvAddSiteWorkerThread &) = delete;

    // False unless the worker is idle, and nothing changes. Otherwise the
    // worker takes a copy of the bundle (controller, connection and site
    // records), clears the last error and starts the job.
    bool AddSite(const TR3300AndConnection &bundle);
    // The running job is undone once its current stage has finished;
    // ignored while the worker is idle, so an ended job stays as it ended.
    void Cancel();

    TAddSiteState GetAddSiteState() const { return FState.load(); }
    TAddSiteResult GetAddSiteResult() const { return FResult.load(); }
    // The key of the controller the current or last job saved; -1 before
    // any and until a job's first stage has saved it.
    int GetR3300ID() const { return FR3300ID.load(); }
    std::string GetLastError() const;

protected:
    // `threadName` names the worker's thread in the log; with
    // `holdItemAccess` the thread keeps one item access for its whole life.
    TCvAddSiteWorkerThread(const TServerServices &services, std::string threadName, TAddSiteWorkerOptions options,
                           bool holdItemAccess);

    // The derived constructor starts the thread once it is complete, and
    // its destructor stops it before its own fields go.
    void StartThread() { FThread.Start(); }
    void StopThread();

    // Runs one stage (ADD_SITE_STATE_SAVE_NEW_R3300 to
    // ADD_SITE_STATE_CHECK_MEMORY) of the job and answers the next state.
    virtual TAddSiteState RunStage(TAddSiteState stage) = 0;
    // Saves the job's connection settings, just enabled, with clients told.
    virtual void SaveEnabledConnection(TConnectionInfo &connectionInfo) = 0;

    // For the stages, on the worker's thread.
    const TAddSiteWorkerOptions &Options() const { return FOptions; }
    TVeltoServerEngine &Engine() { return *FEngine; }
    TR3300AndConnection &Job() { return *FJob; }
    // EAssertionFailed when the bundle came without settings.
    TConnectionInfo &JobConnectionInfo();
    void SetR3300ID(int r3300Id) { FR3300ID.store(r3300Id); }

private:
    void Execute(TKroThread &thread);
    void Pass();
    // Switches the connection off, waits, deletes the new inputs and the
    // controller and, with `wipe`, removes the three records for good;
    // failures of each step are logged and passed over.
    void Undo(bool wipe);
    // Ends the job with the result; with a message, that is the last error.
    void EndJob(TAddSiteResult result, std::optional<std::string> lastError = {});
    // The idle look: waits up to IdlePoll for a start or a stop.
    void WaitForJob();

    // Constant after construction.
    const TServerServices &FServices;
    const TAddSiteWorkerOptions FOptions;
    const bool FHoldItemAccess;

    // Written by the worker's thread alone while it runs.
    std::unique_ptr<TVeltoServerEngine> FEngine;

    // Read without a lock; each is written whole. The worker's thread
    // writes them while a job runs; AddSite (from idle) and EndJob (to idle)
    // change the state, and Cancel and EndJob the cancel flag, only under
    // FLock.
    std::atomic<TAddSiteState> FState{ADD_SITE_STATE_IDLE};
    std::atomic<TAddSiteResult> FResult{ADD_SITE_RESULT_PROCESSING};
    std::atomic<int> FR3300ID{-1};
    std::atomic<bool> FCancelRequested{false};

    // Held by starts, cancels and the end of a job, over the test and set
    // of the idle state, and over each read or write of FLastError.
    mutable std::mutex FLock;
    // Signalled under FLock by a start and by a stop; the idle worker waits
    // on it.
    std::condition_variable FWake;
    // Guarded by FLock.
    std::string FLastError;
    bool FStopping = false;
    // The job's copy: written by AddSite under FLock while the worker is
    // idle, used by the worker's thread alone while it is not.
    std::unique_ptr<TR3300AndConnection> FJob;

    // Last: its thread uses everything above.
    TKroThread FThread;
};

} // namespace server
