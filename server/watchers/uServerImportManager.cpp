/*
 * Keeps FImportJobs, a sorted copy of the stored import jobs, and tells the clients when it
 * changes. The timer looks at the clock and, once a period has passed, calls Refresh, which reads
 * the jobs, clears finished ones from the store and replaces the copy if it differs. SaveImportJob
 * updates store and copy under the same lock, so a refresh cannot fall between the two. The
 * constructor's silent refresh sets the state that later passes are compared with.
 */
#include "server/watchers/uServerImportManager.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroLog.h"
#include "model/jobs/uImportJob.h"
#include "model/sites/uCvR3300.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <filesystem>
#include <system_error>

namespace server {

namespace fs = std::filesystem;

namespace {

constexpr const char *ChangedMessage = "MLEVENT_IMPORT_JOBS_CHANGED";

void SortByKey(TImportJobs &jobs)
{
    jobs.SetSortFields("ImportJobID");
    jobs.Sort();
}

// Refresh deletes a job in one of these states, so a state that can still move on must not be
// listed here.
bool Finished(int state)
{
    return state == ijsFailed || state == ijsCancelled || state == ijsComplete || state == ijsCompleteWithNewSite;
}

// Both sorted by key.
bool Differ(const TImportJobs &a, const TImportJobs &b)
{
    // Equal counts are also what allows the loop to index both lists with one i.
    if (a.Count() != b.Count())
        return true;
    for (int i = 0; i < a.Count(); ++i) {
        const TImportJob &x = *a.GetItem(i);
        const TImportJob &y = *b.GetItem(i);
        // A change in any other field alone goes unnoticed, and the older copy stays in the cache.
        if (x.GetImportJobID() != y.GetImportJobID() || x.GetState() != y.GetState() ||
            x.GetProgressActualStep() != y.GetProgressActualStep())
            return true;
    }
    return false;
}

// The importer's folder when its Importer.ini names one; otherwise the
// server's, where the uploads for import go and where the importer looks by
// default.
std::string ImportFolderOf(const TServerImportManagerOptions &options)
{
    const fs::path ini = fs::path(options.ProgramFolder) / "Importer.ini";
    std::error_code error;
    // With the error argument a missing or unreadable file means the default folder instead of an
    // exception.
    if (!fs::is_regular_file(ini, error))
        return options.ServerImportFolder;
    const std::string named = TMemIniFile(ini.string()).ReadString("DIRECTORIES", "IMPORT", "");
    if (named.empty())
        return options.ServerImportFolder;
    // Joining lets an absolute name win: under "/opt/app", "in" gives "/opt/app/in" but "/data/in"
    // stays "/data/in".
    return (fs::path(options.ProgramFolder) / named).string();
}

} // namespace

TServerImportManagerOptions ServerImportManagerOptionsFromServerParameters(const TServerParameters &parameters)
{
    TServerImportManagerOptions options;
    options.ProgramFolder = parameters.ProgramFolder;
    options.ServerImportFolder = parameters.Directories.Import;
    return options;
}

// FImportPath is worked out from FOptions, so FOptions must stay declared before it.
TServerImportManager::TServerImportManager(const TServerServices &services, TServerImportManagerOptions options)
    : FServices(services), FOptions(std::move(options)), FImportPath(ImportFolderOf(FOptions)),
      FImportJobs(std::make_unique<TImportJobs>()), FEngine(services)
{
    FLastRefresh = KroClockNow();
    // Runs before the timer is enabled, so no timed pass can meet the first one.
    Refresh(false);
    FTimer.SetInterval(static_cast<int>(FOptions.PollInterval.count()));
    FTimer.SetTimerName("TServerImportManager");
    FTimer.SetOnTimer([this](TKrTimer &) { OnTimer(); });
    FTimer.SetEnabled(true);
}

TServerImportManager::~TServerImportManager()
{
    FTimer.SetEnabled(false);
}

void TServerImportManager::OnTimer()
{
    // A clock set back starts the period again.
    const auto now = KroClockNow();
    if (now >= FLastRefresh && now - FLastRefresh < FOptions.RefreshPeriod)
        return;
    // Set before the work, so a refresh that fails also waits a full period before the next try.
    FLastRefresh = now;
    Refresh(true);
}

void TServerImportManager::Refresh(bool tellClients)
{
    // Tested before the lock, so a caller does not queue behind a running pass. It also turns back
    // a nested call on the same thread, which the re-entrant lock would let in.
    if (FUpdating.load())
        return;
    TKrLockGuard guard(FCS, "89");
    FUpdating.store(true);
    try {
        auto jobs = std::make_unique<TImportJobs>();
        FEngine.Jobs().GetImportJobs(*jobs);
        // Deleted jobs stay in the list: their going is a change.
        for (int i = jobs->Count() - 1; i >= 0; --i) {
            const TImportJob &job = *jobs->GetItem(i);
            if (!Finished(job.GetState()))
                continue;
            // -1 stands for a job without a controller; it is deleted with no reload or
            // announcement.
            if (job.GetR3300ID() != -1) {
                // Both stores are reloaded before the announcement, so listeners that look the
                // controller up find its new data.
                FServices.Controllers().Load();
                FServices.DeviceInputs().Reload();
                AnnounceController(job.GetR3300ID());
            }
            // Deleted last: if the reload or the announcement throws, the job is still stored and
            // the next pass takes it up again.
            FEngine.Jobs().DeleteImportJob(job.GetImportJobID());
        }
        SortByKey(*jobs);
        // A job that finishes is reported twice: this pass sees its new state, and the next one
        // sees it missing. After an exception this point is not reached and the old cache stays.
        if (Differ(*jobs, *FImportJobs)) {
            FImportJobs = std::move(jobs);
            if (tellClients)
                TCVLocalMessage::SendMessage(ChangedMessage, "");
        }
    } catch (const std::exception &e) {
        KroLog("TServerImportManager exception: " + std::string(e.what()), kltError);
    }
    // Reached after a caught failure too; a flag left set would make every later Refresh return at
    // once. Failed passes are counted as well.
    FUpdating.store(false);
    ++FRefreshes;
}

void TServerImportManager::AnnounceController(int r3300Id)
{
    TCvR3300s list;
    // A controller that is gone keeps its key in the messages; only its
    // connection settings cannot be named.
    if (const TCvR3300 *r3300 = FEngine.Sites().GetR3300(r3300Id, list)) {
        const std::string connectionInfo = std::to_string(r3300->GetConnectionInfoID());
        TCVLocalMessage::SendMessage("IMLEVENT_CIUPDATED", connectionInfo);
        TCVLocalMessage::SendMessage("MLEVENT_CIUPDATED", connectionInfo);
    }
    const std::string key = std::to_string(r3300Id);
    TCVLocalMessage::SendMessage("IMLEVENT_R3300UPDATED", key);
    TCVLocalMessage::SendMessage("MLEVENT_R3300UPDATED", key);
    TCVLocalMessage::SendMessage("MLEVENT_USERUPDATE_ALL", "-2");
    TCVLocalMessage::SendMessage("MLEVENT_USERUPDATE_ALL", "-2");
}

void TServerImportManager::SaveImportJob(TImportJob &job)
{
    {
        TKrLockGuard guard(FCS, "90");
        // Stored first, so that the copy below carries the key, and a failure leaves the cache
        // untouched.
        FEngine.Jobs().SaveImportJob(job);
        TImportJob *copy = FImportJobs->Add();
        copy->Assign(job);
        copy->EndUpdate();
        SortByKey(*FImportJobs);
    }
    // Posted once the block above has released its lock, unlike the post in Refresh.
    TCVLocalMessage::SendMessage(ChangedMessage, "");
}

bool TServerImportManager::ImportFileExists(const std::string &fileName) const
{
    // Only the last part of the name counts: a client never looks outside
    // the import folder.
    const std::size_t cut = fileName.find_last_of("/\\:");
    const std::string name = cut == std::string::npos ? fileName : fileName.substr(cut + 1);
    if (name.empty() || name == "." || name == "..")
        return false;
    std::error_code error;
    return fs::is_regular_file(fs::path(FImportPath) / name, error);
}

std::vector<std::tuple<int, int, int>> TServerImportManager::CachedJobs()
{
    TKrLockGuard guard(FCS, "91");
    // Plain values are copied under the lock, so the result stays valid when a refresh replaces
    // the list.
    std::vector<std::tuple<int, int, int>> jobs;
    for (const TImportJob *job : FImportJobs->Records())
        jobs.emplace_back(job->GetImportJobID(), job->GetState(), job->GetProgressActualStep());
    return jobs;
}

} // namespace server
