#include "importexport/uImporter.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKrLoggingThread.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroVersion.h"
#include "KroShare/uNamedLog.h"
#include "KroShare/uPublishedSecrets.h"
#include "KroShare/uVeltoSecurity.h"
#include "importexport/uExportArchivePassword.h"
#include "importexport/uImportFileName.h"
#include "importexport/uImportXmlCipher.h"
#include "importexport/uImporterSettings.h"
#include "importexport/uImporterSiteConfigurator.h"
#include "importexport/uImporterWorkerThread.h"
#include "model/jobs/uImportHistory.h"
#include "model/jobs/uImportJob.h"
#include "model/uPersistedClasses.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>

namespace importexport {

namespace fs = std::filesystem;

namespace {

constexpr const char *ApplicationName = "CvImporter";
constexpr const char *DebugLogName = "Log";
constexpr std::uint64_t DebugLogLimit = 10000000;

// The job's "OverwriteDuplicates" of [Import] (default off), read from its
// parameters through a request file in the working folder.
bool OverwriteDuplicates(const fs::path &workingFolder, int key, const std::string &parameters)
{
    const fs::path request = workingFolder / ("Request" + std::to_string(key) + ".ini");
    {
        std::ofstream out(request, std::ios::binary | std::ios::trunc);
        out << parameters;
        if (!out)
            throw Exception("Could not write request file:" + request.string());
    }
    const bool overwrite = TMemIniFile(request.string()).ReadBool("Import", "OverwriteDuplicates", false);
    std::error_code error;
    fs::remove(request, error);
    return overwrite;
}

} // namespace

class TImporter::TImpl {
public:
    explicit TImpl(TImporterOptions options);
    ~TImpl();

    void Run();
    void Stop();
    void TimerCallback();
    void ImportFile(const std::string &fileName);
    void ImportDirectory(const fs::path &folder);

    bool FEnabled = false;
    TImporterSettings FSettings;

private:
    void Create();
    // Gives back what Create made, in reverse order; the log writer last.
    void Release() noexcept;
    void StartLogWriter();
    void CheckNewImportJobs();
    void CheckRunningImportJobs();
    void CheckThreads();
    void RunImportJob(TImportJob &job);
    // Brings the job to its worker's state; answers the state when final.
    std::optional<TImporterWorkerThreadState> UpdateJob(TImportJob &job);
    void SaveHistory(const std::string &fileName, int filesCount, int totalFileSize, TDateTime requestTime,
                     TDateTime endTime, const std::string &reason, int state);

    // Constant after construction.
    const TImporterOptions FOptions;
    // The engines work with the server's built-in settings: the service
    // reads only its own keys of the server's file.
    const TServerParameters FServerSettings{};
    // Its stores are closed by the release, before the settings go.
    TServerServices FServices{FServerSettings};
    std::string FZipPassword;
    TSiteXmlFileCipher FXmlCipher;
    std::unique_ptr<TKrLoggingThread> FLogWriter;
    std::unique_ptr<TVeltoServerEngine> FEngine;
    bool FAccessHeld = false;
    bool FStoresMade = false;
    bool FDebugLog = false;

    // A live worker and the final state its job was last saved with, if any.
    struct TWorkerEntry {
        std::unique_ptr<TImporterWorkerThread> Worker;
        std::optional<TImporterWorkerThreadState> SavedFinalState;
    };
    // The owner's thread only: the live workers by job key.
    std::map<int, TWorkerEntry> FImporterThreads;
    bool FInPass = false;
};

TImporter::TImpl::TImpl(TImporterOptions options) : FOptions(std::move(options))
{
    try {
        Create();
    } catch (const std::exception &e) {
        KroLog(std::string("[TImporter.Create]") + e.what(), kltError);
        LogToOSLog(ApplicationName, std::string("Unable to create the import service: ") + e.what(), true);
        Release();
        throw EImporter(e.what());
    }
    KroLog("Velto Import Service running", kltDebug);
}

void TImporter::TImpl::Create()
{
    {
        // The log folder first, so that what follows reaches the log.
        FSettings.LogFolder = ReadImporterSettings(FOptions.BaseFolder).LogFolder;
        StartLogWriter();
    }
    FSettings = ReadImporterSettings(FOptions.BaseFolder);
    for (const fs::path &folder : {FSettings.WorkingFolder, FSettings.LoggingFolder, FSettings.CompleteFolder})
        fs::create_directories(folder);

    if (FSettings.Debug) {
        const std::string name = "Log_" + FormatDateTime("ddd.mmm.yyyy hh.nn.ss", Now()) + ".txt";
        RegisterNamedLog(DebugLogName, (FSettings.LogFolder / name).string(), DebugLogLimit);
        FDebugLog = true;
    }

    // Opening a missing store would make one with built-in credentials.
    const fs::path credentialsFile = FOptions.BaseFolder / "security.dat";
    if (!fs::exists(credentialsFile))
        throw Exception("The credentials store " + credentialsFile.string() + " does not exist");
    std::string user, password;
    {
        const TVeltoSecurity store(credentialsFile.string());
        user = store.ReadData(VeltoSecuritySlot::DatabaseUser);
        password = store.ReadData(VeltoSecuritySlot::DatabasePassword);
        FZipPassword = store.ReadData(VeltoSecuritySlot::ImportArchivePassword);
        FXmlCipher = ImportXmlCipher(store);
    }
    if (FZipPassword.empty())
        FZipPassword = DefaultImportZipPassword;
    for (const std::string &warning : PublishedSecretWarnings(
             credentialsFile.string(), {{VeltoSecuritySlot::ImportArchivePassword, DefaultImportZipPassword}}))
        KroLog(warning, kltError);

    // This thread and one access per worker; the monitoring server builds
    // the tables of a new database.
    InitializeDBAccess(FSettings.Database, user, password, 1, FSettings.Threads + 1, PersistedClasses(),
                       TSchemaPolicy::Await(FSettings.SchemaWait));
    ItemAccessPool().Lock(true);
    FAccessHeld = true;
    FServices.Database().Init(FSettings.Database, user, password);
    FStoresMade = true;
    // The device inputs that imported data is matched against and saved through.
    FServices.DeviceInputs();
    FEngine = std::make_unique<TVeltoServerEngine>(FServices);
}

void TImporter::TImpl::StartLogWriter()
{
    std::error_code error;
    fs::create_directories(FSettings.LogFolder, error);
    if (!fs::is_directory(FSettings.LogFolder, error))
        KroLog("Failed to create path:" + FSettings.LogFolder.string(), kltError);
    FLogWriter = StartDailyLogWriter(FSettings.LogFolder.string(), ApplicationName);
}

TImporter::TImpl::~TImpl()
{
    Release();
}

void TImporter::TImpl::Release() noexcept
{
    // Every worker ends after its current file; all are joined before the
    // database access they use goes. Their jobs stay in processing and fail
    // at the next start.
    for (auto &[key, entry] : FImporterThreads)
        entry.Worker->RequestStop();
    FImporterThreads.clear();
    FEngine.reset();
    try {
        if (FAccessHeld)
            ItemAccessPool().UnLock();
        FAccessHeld = false;
        if (FStoresMade) {
            FServices.CloseDeviceInputs();
            if (DBAccessInitialized())
                FinalizeDBAccess();
            FServices.CloseDatabase();
        }
        FStoresMade = false;
    } catch (const std::exception &e) {
        KroLog(std::string("[TImporter.Destroy]") + e.what(), kltError);
    }
    if (FDebugLog)
        UnregisterNamedLog(DebugLogName);
    FDebugLog = false;
    if (FLogWriter)
        KroLog("Velto Importer Service finished", kltDebug);
    FLogWriter.reset();
}

void TImporter::TImpl::Run()
{
    KroLog("Starting Import Service Version " + ProgramVersion(), kltVerbose);
    FEnabled = true;
}

void TImporter::TImpl::Stop()
{
    FEnabled = false;
    KroLog("Stopped Import Service", kltVerbose);
}

void TImporter::TImpl::TimerCallback()
{
    if (FInPass)
        return;
    FInPass = true;
    const bool wasEnabled = FEnabled;
    FEnabled = false;
    const auto guarded = [](const char *step, auto work) {
        try {
            work();
        } catch (const std::exception &e) {
            KroLog(std::string("[TImporter.") + step + "]" + e.what(), kltError);
        }
    };
    guarded("CheckNewImportJobs", [this] { CheckNewImportJobs(); });
    guarded("CheckRunningImportJobs", [this] { CheckRunningImportJobs(); });
    guarded("CheckThreads", [this] { CheckThreads(); });
    FEnabled = wasEnabled;
    FInPass = false;
}

void TImporter::TImpl::CheckNewImportJobs()
{
    if (static_cast<int>(FImporterThreads.size()) >= FSettings.Threads)
        return;
    TImportJobs jobs;
    FEngine->Jobs().GetImportJobsInStates(&jobs, {ijsUploaded});
    for (TImportJob *job : jobs.Records()) {
        if (static_cast<int>(FImporterThreads.size()) >= FSettings.Threads)
            break;
        try {
            RunImportJob(*job);
        } catch (const std::exception &e) {
            job->SetState(ijsFailed);
            job->SetReason(e.what());
            SaveHistory(job->GetFileName(), -1, -1, Now(), Now(), e.what(), ijsFailed);
        }
        FEngine->Jobs().SaveImportJob(*job);
    }
}

void TImporter::TImpl::RunImportJob(TImportJob &job)
{
    const int key = job.GetImportJobID();
    if (FImporterThreads.contains(key) || job.GetState() != ijsUploaded)
        return;
    // The row is a client's: only a plain name of a file in the import folder.
    const fs::path file = ResolveImportFile(job.GetFileName(), FSettings.ImportFolder);
    job.SetFileName(file.string());

    TImporterSiteConfigurator configurator(*FEngine, FSettings.WorkingFolder.string(), FZipPassword,
                                           FSettings.ArchiveLimits, FXmlCipher);
    if (job.GetR3300ID() == -1)
        job.SetR3300ID(configurator.GetImportSiteId(file.string()));

    const bool overwrite = OverwriteDuplicates(FSettings.WorkingFolder, key, job.GetParameters());
    configurator.UpdateSiteConfiguration(file.string(), job.GetR3300ID());

    FImporterThreads[key].Worker = std::make_unique<TImporterWorkerThread>(FServices, TImporterWorkerOptions{
        .SiteId = job.GetR3300ID(),
        .OverwriteData = overwrite,
        .CheckDuplicates = FSettings.CheckDuplicates,
        .CompleteFolder = FSettings.CompleteFolder,
        .LoggingFolder = FSettings.LoggingFolder,
        .WorkingFolder = FSettings.WorkingFolder,
        .LogFolder = FSettings.LogFolder,
        .FileName = file,
        .ZipPassword = FZipPassword,
        .ArchiveLimits = FSettings.ArchiveLimits,
        .XmlCipher = FXmlCipher,
    });
    job.SetState(ijsProcessing);
}

void TImporter::TImpl::CheckRunningImportJobs()
{
    TImportJobs jobs;
    FEngine->Jobs().GetImportJobsInStates(&jobs, {ijsProcessing});
    for (TImportJob *job : jobs.Records()) {
        const std::optional<TImporterWorkerThreadState> final = UpdateJob(*job);
        FEngine->Jobs().SaveImportJob(*job);
        // Only a final state saved with its job lets the worker go.
        if (final)
            FImporterThreads.at(job->GetImportJobID()).SavedFinalState = final;
    }
}

std::optional<TImporterWorkerThreadState> TImporter::TImpl::UpdateJob(TImportJob &job)
{
    const auto found = FImporterThreads.find(job.GetImportJobID());
    if (found == FImporterThreads.end()) {
        // Left in processing by an earlier run of the service.
        job.SetState(ijsFailed);
        SaveHistory(job.GetFileName(), -1, -1, Now(), Now(), job.GetReason(), ijsFailed);
        return std::nullopt;
    }
    const TImporterWorkerThread &worker = *found->second.Worker;
    // Read once: the job is saved with the state read here.
    const TImporterWorkerThreadState state = worker.State();
    switch (state) {
    case IMPORTER_RUNNING:
        job.SetState(ijsProcessing);
        job.SetProgressTotalSteps(100);
        job.SetProgressActualStep(static_cast<int>(std::lround(worker.Progress() * 100)));
        break;
    case IMPORTER_SUCCESS:
        job.SetState(ijsComplete);
        job.SetProgressTotalSteps(100);
        job.SetProgressActualStep(100);
        break;
    case IMPORTER_FAILED:
        job.SetState(ijsFailed);
        job.SetProgressTotalSteps(0);
        job.SetProgressActualStep(100);
        break;
    }
    if (state == IMPORTER_RUNNING)
        return std::nullopt;
    return state;
}

void TImporter::TImpl::CheckThreads()
{
    for (auto it = FImporterThreads.end(); it != FImporterThreads.begin();) {
        --it;
        const TImporterWorkerThread &worker = *it->second.Worker;
        // A worker that finished after its job was saved this pass stays
        // until a pass has saved its final state: released now, its job
        // would be left in processing without a worker and fail.
        if (!it->second.SavedFinalState)
            continue;
        const TImporterWorkerThreadState state = *it->second.SavedFinalState;
        const int index = static_cast<int>(std::distance(FImporterThreads.begin(), it));
        const bool done = state == IMPORTER_SUCCESS;
        KroLog((done ? "Release thread:" : "Release failed thread:") + std::to_string(index), kltVerbose);
        SaveHistory(worker.FileName().string(), worker.TotalFileCount(), worker.FileCount(), worker.StartTime(),
                    worker.EndTime(), done ? std::string() : worker.Error(), done ? ijsComplete : ijsFailed);
        it = FImporterThreads.erase(it);
    }
}

void TImporter::TImpl::SaveHistory(const std::string &fileName, int filesCount, int totalFileSize,
                                   TDateTime requestTime, TDateTime endTime, const std::string &reason, int state)
{
    std::unique_ptr<TImportHistory> history = TImportHistory::Create();
    history->SetBaseFileName(ImportBaseName(fileName));
    history->SetFilesCount(filesCount);
    history->SetTotalFileSize(totalFileSize);
    history->SetRequestTime(requestTime);
    history->SetEndTime(endTime);
    history->SetReason(reason);
    history->SetState(state);
    FEngine->Jobs().SaveImportHistory(history.get());
}

void TImporter::TImpl::ImportFile(const std::string &fileName)
{
    std::unique_ptr<TImportJob> job = TImportJob::Create();
    job->SetFileName(fileName);
    job->SetState(ijsUploaded);
    job->SetR3300ID(-1);
    job->SetParameters("[Import]\r\nOverwriteDuplicates=1\r\n");
    FEngine->Jobs().SaveImportJob(*job);
}

void TImporter::TImpl::ImportDirectory(const fs::path &folder)
{
    std::vector<fs::path> files;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder))
        if (!entry.is_directory())
            files.push_back(entry.path());
    std::ranges::sort(files);
    for (const fs::path &file : files)
        ImportFile(file.string());
}

TImporter::TImporter(TImporterOptions options) : FImpl(std::make_unique<TImpl>(std::move(options))) {}
TImporter::~TImporter() = default;
void TImporter::Run() { FImpl->Run(); }
void TImporter::Stop() { FImpl->Stop(); }
bool TImporter::Enabled() const { return FImpl->FEnabled; }
void TImporter::TimerCallback() { FImpl->TimerCallback(); }
void TImporter::ImportFile(const std::string &fileName) { FImpl->ImportFile(fileName); }
void TImporter::ImportDirectory(const fs::path &folder) { FImpl->ImportDirectory(folder); }
const fs::path &TImporter::ImportFolder() const { return FImpl->FSettings.ImportFolder; }

} // namespace importexport
