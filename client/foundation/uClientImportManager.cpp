/*
 * Keeps a local copy of the server's import jobs and moves a new import through its upload.
 * GenerateImport saves the job, pushes an upload to the queue and reloads; the upload's callbacks
 * then find the cached job by key, change its state and save it through the queue's connection.
 * FCS is held across each such change and its save, so readers never copy a half-changed job. A
 * bus notice that jobs changed reloads the list first and then tells the views.
 */
#include "client/foundation/uClientImportManager.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uRaisedFlag.h"
#include "client/foundation/uClientMonitorQueue.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uUploadFileJob.h"
#include "protocol/uCvServerModule.h"

#include <cmath>
#include <memory>

using namespace kroshare;
using namespace protocol;

namespace {

std::unique_ptr<TClientImportManager> &Instance()
{
    static std::unique_ptr<TClientImportManager> instance;
    return instance;
}

constexpr const char *JobsChangedMessage = "MLEVENT_IMPORT_JOBS_CHANGED";
constexpr const char *UpdateMessage = "CLEVENT_IMPORTMGR_UPDATE";

} // namespace

TClientImportManager &TClientImportManager::Singleton()
{
    std::unique_ptr<TClientImportManager> &instance = Instance();
    if (!instance)
        instance.reset(new TClientImportManager);
    return *instance;
}

void TClientImportManager::CloseSingleton()
{
    Instance().reset();
}

TClientImportManager::TClientImportManager() : FQueue(std::make_unique<TClientMonitorQueue>())
{
    FImportJobs.SetKeepPrimaryIndex(true);
    FImportJobs.SetSortFields("RequestTime");
    FImportJobs.SetSortAscending(false);
    // The finished uploads come back here; their outcome is in the jobs.
    FQueue->RegisterClient(this, [](TJob &) {});
    FLocalMessage.SetOnMessage(
        [this](TCVLocalMessage &, const std::string &, const std::string &) { MessageReceived(); });
    FLocalMessage.Messages().Add(JobsChangedMessage);
}

// Defaulted here, where TClientMonitorQueue is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
TClientImportManager::~TClientImportManager() = default;

void TClientImportManager::SetUsername(std::string name)
{
    FUsername = std::move(name);
    UpdateImportJobs();
}

void TClientImportManager::UpdateImportJobs()
{
    const std::lock_guard guard(FCS);
    Reload();
}

void TClientImportManager::Reload()
{
    // FCS is re-entrant, so the same thread could get in again while the server call runs; the
    // flag makes such a nested reload do nothing.
    if (FUpdating)
        return;
    const TRaisedFlag updating(FUpdating);
    // Jobs are stored without a user name, so the empty name asks for all.
    TImportJobs loaded;
    // The answer goes to a local list first, so a call that raises leaves the cached jobs as they
    // were.
    ServerCalls().GetImportJobs("", loaded);
    FImportJobs.Assign(loaded);
    FImportJobs.Sort();
}

void TClientImportManager::MessageReceived()
{
    UpdateImportJobs();
    TCVLocalMessage::SendMessage(UpdateMessage, "");
}

void TClientImportManager::GetImportJobs(TImportJobs &list)
{
    const std::lock_guard guard(FCS);
    list.Assign(FImportJobs);
}

void TClientImportManager::GetImportJob(int key, TImportJob &job)
{
    const std::lock_guard guard(FCS);
    if (const TImportJob *cached = CachedJob(key))
        job.Assign(*cached);
}

bool TClientImportManager::IsSiteImporting(int monitorId)
{
    const std::lock_guard guard(FCS);
    for (const TImportJob *job : FImportJobs.Records())
        if (job->GetR3300ID() == monitorId)
            return true;
    return false;
}

TImportJob *TClientImportManager::CachedJob(int key)
{
    return static_cast<TImportJob *>(FImportJobs.GetItemByPrimaryKey(key));
}

void TClientImportManager::GenerateImport(TImportJob &job)
{
    // Held to the end: the upload's first callback must find the job cached.
    const std::lock_guard guard(FCS);
    job.SetRequiresUpdate(true);
    job.SetState(ijsRequested);
    job.SetUserName("");
    job.SetRequestTime(Now());
    // Saving comes before the upload is built because SetJobId below needs the key the server
    // gives the job.
    ServerCalls().SaveImportJob(job);
    auto upload = std::make_unique<TUploadFileJob>(this);
    upload->SetFileName(job.GetFileName());
    upload->SetJobId(job.GetImportJobID());
    upload->SetOnProgress([this](std::int32_t id, bool finished, float fraction) {
        OnUploadProgress(id, finished, fraction);
    });
    upload->SetOnComplete([this](std::int32_t id) { OnUploadComplete(id); });
    upload->SetOnFailed([this](std::int32_t id, const std::string &reason) { OnUploadFailed(id, reason); });
    // The unique_ptr keeps the job until Push has returned, so the job is freed if Push raises;
    // after that the queue owns it.
    FQueue->Push(upload.get());
    upload.release();
    // Brings the new job into the cache before the lock goes; a callback that found no job under
    // its key would drop its report.
    Reload();
}

void TClientImportManager::CanceImport(TImportJob &job, const std::string &userName)
{
    if (job.GetState() != ijsRequested && job.GetState() != ijsProcessing)
        throw Exception("Import has already been generated - cannot be cancelled");
    // Works on the caller's job, so no lock is taken; the cached job keeps its old state until the
    // next reload.
    job.SetState(ijsCancelled);
    job.SetReason("Cancelled by " + userName + " at " + FormatDateTime("dd/mm/yy hh:nn", Now()));
    ServerCalls().SaveImportJob(job);
}

void TClientImportManager::OnUploadProgress(std::int32_t jobId, bool, float fraction)
{
    const std::lock_guard guard(FCS);
    TImportJob *job = CachedJob(jobId);
    if (!job)
        return;
    job->SetState(ijsUploading);
    // The fraction becomes a step out of 100: 0.125 gives 12.5 and is stored as 12, while 0.375
    // gives 37.5 and is stored as 38.
    job->SetProgressTotalSteps(100);
    // The default rounding mode: halves go to the even step.
    job->SetProgressActualStep(static_cast<int>(std::nearbyint(fraction * 100.0F)));
    job->SetStartTime(Now());
    SaveFromWorker(*job);
}

void TClientImportManager::OnUploadComplete(std::int32_t jobId)
{
    const std::lock_guard guard(FCS);
    TImportJob *job = CachedJob(jobId);
    if (!job)
        return;
    job->SetState(ijsUploaded);
    job->SetEndTime(Now());
    SaveFromWorker(*job);
}

void TClientImportManager::OnUploadFailed(std::int32_t jobId, const std::string &reason)
{
    const std::lock_guard guard(FCS);
    TImportJob *job = CachedJob(jobId);
    if (!job)
        return;
    job->SetState(ijsFailed);
    job->SetReason(reason);
    SaveFromWorker(*job);
}

void TClientImportManager::SaveFromWorker(TImportJob &job)
{
    TCvServerModule::SaveImportJobJob(job, *FQueue->Connection());
}
