/*
 * Runs add-site jobs one at a time as a state machine on the worker's own thread. AddSite stores a
 * copy of the bundle and leaves the idle state; Execute then calls Pass over and over, and each
 * call handles one state. Derived classes supply the stages, while completing, failing and
 * cancelling are handled here and end in EndJob, which returns to idle. Clients poll the atomics
 * without a lock, so the order in which they are written matters.
 */
#include "server/engine/uCvAddSiteWorkerThread.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroItemAccessPool.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uR3300AndConnection.h"
#include "server/engine/uVeltoServerEngine.h"

#include <exception>

namespace server {

namespace {

// Runs one step of an undo; its failure must not keep the next steps from
// running.
template <typename TStep>
void UndoStep(const char *step, TStep run)
{
    try {
        run();
    } catch (const std::exception &e) {
        // Only logged: FLastError keeps the error that made the job fail, which is what the client
        // needs to read.
        Log(std::string("[AddSite]Undo ") + step + ":" + e.what(), ltDebug);
    }
}

} // namespace

std::string_view AddSiteStateName(TAddSiteState state)
{
    switch (state) {
    case ADD_SITE_STATE_IDLE:
        return "ADD_SITE_STATE_IDLE";
    case ADD_SITE_STATE_SAVE_NEW_R3300:
        return "ADD_SITE_STATE_SAVE_NEW_R3300";
    case ADD_SITE_STATE_PRE_STAGE:
        return "ADD_SITE_STATE_PRE_STAGE";
    case ADD_SITE_STATE_CREATE_DEVICE_INPUTS:
        return "ADD_SITE_STATE_CREATE_DEVICE_INPUTS";
    case ADD_SITE_STATE_UPDATE_VERSION_INFO:
        return "ADD_SITE_STATE_UPDATE_VERSION_INFO";
    case ADD_SITE_STATE_POST_STAGE:
        return "ADD_SITE_STATE_POST_STAGE";
    case ADD_SITE_STATE_CHECK_MEMORY:
        return "ADD_SITE_STATE_CHECK_MEMORY";
    case ADD_SITE_STATE_COMPLETE:
        return "ADD_SITE_STATE_COMPLETE";
    case ADD_SITE_STATE_FAIL:
        return "ADD_SITE_STATE_FAIL";
    case ADD_SITE_STATE_CANCEL:
        return "ADD_SITE_STATE_CANCEL";
    }
    // Reached only for a value that is none of the enumerators.
    return "";
}

TCvAddSiteWorkerThread::TCvAddSiteWorkerThread(const TServerServices &services, std::string threadName,
                                               TAddSiteWorkerOptions options, bool holdItemAccess)
    : FServices(services), FOptions(std::move(options)), FHoldItemAccess(holdItemAccess),
      FThread(std::move(threadName), [this](TKroThread &thread) { Execute(thread); })
{
}

TCvAddSiteWorkerThread::~TCvAddSiteWorkerThread()
{
    StopThread();
}

void TCvAddSiteWorkerThread::StopThread()
{
    {
        const std::lock_guard guard(FLock);
        // Set under the lock so that the idle worker cannot test its condition, miss the change
        // and then sleep through the notification.
        FStopping = true;
    }
    FWake.notify_all();
    FThread.Stop();
}

bool TCvAddSiteWorkerThread::AddSite(const TR3300AndConnection &bundle)
{
    // Copied before the lock is taken, so a slow copy holds up neither the worker nor other
    // callers; a refused start simply drops it.
    auto copy = TR3300AndConnection::Create();
    copy->Assign(bundle);
    copy->EndUpdate();
    const std::lock_guard guard(FLock);
    // A refused start leaves the running job's error for its client.
    if (FState.load() != ADD_SITE_STATE_IDLE)
        return false;
    FLastError.clear();
    FJob = std::move(copy);
    FCancelRequested.store(false);
    FR3300ID.store(-1);
    FResult.store(ADD_SITE_RESULT_PROCESSING);
    // Must be the last store: Pass reads the state without the lock, and once it is not idle the
    // worker uses FJob and the other fields.
    FState.store(ADD_SITE_STATE_SAVE_NEW_R3300);
    FWake.notify_all();
    return true;
}

void TCvAddSiteWorkerThread::Cancel()
{
    const std::lock_guard guard(FLock);
    // An ended job is not undone again.
    if (FState.load() != ADD_SITE_STATE_IDLE)
        FCancelRequested.store(true);
}

std::string TCvAddSiteWorkerThread::GetLastError() const
{
    const std::lock_guard guard(FLock);
    return FLastError;
}

TConnectionInfo &TCvAddSiteWorkerThread::JobConnectionInfo()
{
    if (!FJob->GetConnectionInfo())
        throw EAssertionFailed("ConnectionInfo not assigned");
    return *FJob->GetConnectionInfo();
}

void TCvAddSiteWorkerThread::Execute(TKroThread &thread)
{
    // Declared outside the loop to span all jobs. The engine is created after it and reset before
    // it goes, so a held item access covers the engine's whole life.
    std::optional<TKroItemAccessLock> access;
    if (FHoldItemAccess)
        access.emplace(true);
    FEngine = std::make_unique<TVeltoServerEngine>(FServices);
    while (!thread.StopRequested()) {
        try {
            Pass();
        } catch (const std::exception &e) {
            Log(std::string("[AddSite]Add Site exception:") + e.what(), ltNormal);
            // Catches what Pass lets through, such as a failed save in COMPLETE. Without the
            // return to idle the same state would be tried again on every pass. Undo does not run
            // on this path.
            EndJob(ADD_SITE_RESULT_FAIL, e.what());
        }
    }
    FEngine.reset();
}

void TCvAddSiteWorkerThread::Pass()
{
    TAddSiteState state = FState.load();
    if (state == ADD_SITE_STATE_IDLE) {
        WaitForJob();
        return;
    }
    // Checked between stages, and for COMPLETE and FAIL too: a cancel that arrives before the
    // final save still undoes the job, and one that arrives before a failed job's undo adds the
    // wipe.
    if (state != ADD_SITE_STATE_CANCEL && FCancelRequested.load()) {
        state = ADD_SITE_STATE_CANCEL;
        FState.store(state);
    }
    if (FOptions.OnState)
        FOptions.OnState(state);
    switch (state) {
    // A failed save fails the job (through the guard of Execute): the
    // operator must not read that the site was added while it is not saved
    // with its connection on.
    case ADD_SITE_STATE_COMPLETE: {
        TConnectionInfo &connectionInfo = JobConnectionInfo();
        {
            // The inner scope closes the update bracket before the settings are saved.
            TItemUpdate bracket(connectionInfo);
            connectionInfo.SetEnabled(true);
        }
        SaveEnabledConnection(connectionInfo);
        EndJob(ADD_SITE_RESULT_COMPLETE);
        return;
    }
    case ADD_SITE_STATE_CANCEL:
        Undo(true);
        EndJob(ADD_SITE_RESULT_CANCEL);
        return;
    case ADD_SITE_STATE_FAIL:
        Undo(false);
        EndJob(ADD_SITE_RESULT_FAIL);
        return;
    default:
        break;
    }
    FResult.store(ADD_SITE_RESULT_PROCESSING);
    try {
        FState.store(RunStage(state));
    } catch (const std::exception &e) {
        Log("[AddSite]" + std::string(AddSiteStateName(state)) + " exception:" + e.what(), ltNormal);
        {
            // The message is stored before the state becomes FAIL, so a client that sees FAIL can
            // already read it. The undo follows in the next pass, and the result stays PROCESSING
            // until that has ended.
            const std::lock_guard guard(FLock);
            FLastError = e.what();
        }
        FState.store(ADD_SITE_STATE_FAIL);
    }
}

void TCvAddSiteWorkerThread::WaitForJob()
{
    std::unique_lock lock(FLock);
    // Returns on a start, a stop or the timeout without telling which; Execute and the next Pass
    // look at the state again.
    FWake.wait_for(lock, FOptions.IdlePoll,
                   [this] { return FStopping || FState.load() != ADD_SITE_STATE_IDLE; });
}

void TCvAddSiteWorkerThread::Undo(bool wipe)
{
    UndoStep("disable connection", [&] {
        TConnectionInfo *connectionInfo = FJob->GetConnectionInfo();
        if (connectionInfo) {
            TItemUpdate bracket(*connectionInfo);
            connectionInfo->SetEnabled(false);
        }
        FEngine->Connections().SaveConnectionInfo(connectionInfo, true);
    });
    FThread.Sleep(FOptions.UndoPause);
    // Still -1 when the job ended before its first stage had stored a key.
    const int r3300Id = FR3300ID.load();
    UndoStep("delete", [&] {
        // Both deletions share one step, inputs first: if deleting them throws, the controller is
        // not deleted, but a requested wipe still runs.
        FEngine->DeviceInputs().DeleteDeviceInputsForSite(r3300Id);
        FEngine->Sites().DeleteR3300(r3300Id);
    });
    if (wipe)
        UndoStep("wipe", [&] { FEngine->Sites().WipeR3300(FJob.get()); });
}

void TCvAddSiteWorkerThread::EndJob(TAddSiteResult result, std::optional<std::string> lastError)
{
    const std::lock_guard guard(FLock);
    if (lastError)
        FLastError = std::move(*lastError);
    // Cleared in the same locked section that ends the job, so a late cancel cannot carry over to
    // the next one.
    FCancelRequested.store(false);
    FResult.store(result);
    // Stored after the result, so a client that sees idle reads the final result. From here on a
    // new start may replace FJob.
    FState.store(ADD_SITE_STATE_IDLE);
}

} // namespace server
