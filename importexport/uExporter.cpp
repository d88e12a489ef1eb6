#include "importexport/uExporter.h"

#include "KroShare/uArchive.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKrLoggingThread.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroSystem.h"
#include "KroShare/uKroVersion.h"
#include "KroShare/uPublishedSecrets.h"
#include "KroShare/uVeltoSecurity.h"
#include "importexport/uDirectExporterWorkerThread.h"
#include "importexport/uExportFileTypes.h"
#include "importexport/uExportArchivePassword.h"
#include "importexport/uExportControl.h"
#include "importexport/uExportedFileInfo.h"
#include "importexport/uExporterSettings.h"
#include "model/inputs/uDeviceInput.h"
#include "model/exports/uItemXmlWriter.h"
#include "model/jobs/uExportJob.h"
#include "model/jobs/uExportRequest.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/sites/uCvR3300.h"
#include "model/uPersistedClasses.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "server/watchers/uSiteExportFolder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <set>

namespace importexport {

namespace fs = std::filesystem;

namespace {

constexpr const char *ApplicationName = "CvExporter";
constexpr const char *UnknownSiteFolder = "Unknown System";
constexpr int AutomaticRetainSeconds = 86400;
constexpr int ClientRetainSeconds = 31104000;
constexpr int CancelledRetainSeconds = 120;
constexpr int DeletedRetainSeconds = 5;

// Every double quote, asterisk, slash, colon, angle bracket, question mark,
// backslash and bar becomes "_"; trimmed of blanks and cut to 255 bytes.
std::string CleanFileName(std::string name)
{
    for (char &c : name)
        if (std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos)
            c = '_';
    const auto first = name.find_first_not_of(' ');
    const auto last = name.find_last_not_of(' ');
    name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    if (name.size() > 255)
        name.resize(255);
    return name;
}

// Moves the file; never replaces one at the target unless `replace`.
void MoveFile(const fs::path &from, const fs::path &to, bool replace)
{
    if (replace) {
        std::error_code error;
        fs::rename(from, to, error);
        if (!error)
            return;
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        fs::remove(from);
        return;
    }
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return;
    if (errno == EEXIST)
        throw Exception("Will not replace " + to.string());
    // Another file system: copy_file without options refuses an existing target.
    fs::copy_file(from, to);
    fs::remove(from);
}

std::vector<fs::path> FilesOf(const fs::path &folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::ranges::sort(files);
    return files;
}

// The detail files of a request, in their number order.
std::vector<fs::path> DetailFilesOf(const fs::path &requestsFolder)
{
    std::vector<fs::path> files;
    for (const fs::path &file : FilesOf(requestsFolder))
        if (file.extension() == ".ini")
            files.push_back(file);
    std::ranges::sort(files, {}, [](const fs::path &file) { return DetailFileNumber(file); });
    return files;
}

bool IsChargeMode(const std::string &mode) { return mode == "c" || mode == "C"; }

} // namespace

class TExporter::TImpl {
public:
    explicit TImpl(TExporterOptions options);
    ~TImpl();

    void Run();
    void Stop();
    void TimerCallback();
    void DumpSite(int site, TDateTime start, TDateTime end);
    void DumpAll();
    void CreateAutomaticExports(TDateTime t);

    bool FEnabled = false;
    TExporterSettings FSettings;

private:
    void Create();
    void Release() noexcept;
    void StartLogWriter();
    // The working folder's request folders, but those of requests still to
    // run; a request left processing by an earlier run has lost its worker.
    void CleanWorkingFolder();

    void CheckRequests();
    void CheckNewThreads(TExportRequests &requests);
    void CheckProgress(TExportRequests &requests);
    void CleanRequests();
    void CheckAutomaticExports();
    void CheckControl();
    void CheckDumpHistory();

    void ControlRequest(const fs::path &controlFile, std::unique_ptr<TExportRequest> &saved);
    void ControlCancel(const fs::path &controlFile);
    void ControlDelete(const fs::path &controlFile);
    void FinishExport(TExportRequest &request);
    // The first archive of the base name free in both folders.
    fs::path NextArchive(const fs::path &requestFolder, const std::string &baseName) const;
    void TakeWorkerFailures();

    fs::path RequestFolder(int key) const { return FSettings.WorkingFolder / std::to_string(key); }
    fs::path RequestsFolder(int key) const { return RequestFolder(key) / "Requests"; }
    std::unique_ptr<TExportRequest> NewRequest(int site, int method, TDateTime schedule, int retain,
                                               const std::string &formats, TDateTime start, TDateTime end);
    void WriteDetails(TExportRequest &request, const std::vector<TExportDetail> &details);
    bool BusyOn(int key) const;

    // Constant after construction.
    const TExporterOptions FOptions;
    // The engines work with the server's built-in settings: the service
    // reads only its own keys of the server's file.
    const TServerParameters FServerSettings{};
    // Its stores are closed by the release, before the settings go.
    TServerServices FServices{FServerSettings};
    std::string FArchivePassword;
    std::unique_ptr<TKrLoggingThread> FLogWriter;
    std::unique_ptr<TVeltoServerEngine> FEngine;
    bool FAccessHeld = false;
    bool FStoresMade = false;
    bool FClassesRegistered = false;
    std::vector<std::unique_ptr<TDirectExporterWorkerThread>> FWorkers;

    // The owner's thread only.
    TDateTime FLastAutomaticDay;
    // The failures of details by request key, until the request finishes.
    std::map<int, std::vector<std::string>> FFailures;
    bool FInPass = false;
};

TExporter::TImpl::TImpl(TExporterOptions options) : FOptions(std::move(options))
{
    try {
        Create();
    } catch (const std::exception &e) {
        KroLog(std::string("[TExporter.Create]") + e.what(), kltError);
        LogToOSLog(ApplicationName, "Exception creating exporter. Version:" + ProgramVersion() + " exception:" + e.what(),
                   true);
        Release();
        throw EExporter(e.what());
    }
    KroLog("Velto Export Service running", kltDebug);
}

void TExporter::TImpl::Create()
{
    FSettings.LogFolder = ReadExporterSettings(FOptions.BaseFolder).LogFolder;
    StartLogWriter();
    FSettings = ReadExporterSettings(FOptions.BaseFolder);

    // Opening a missing store would make one with built-in credentials.
    const fs::path credentialsFile = FOptions.BaseFolder / "security.dat";
    if (!fs::exists(credentialsFile))
        throw Exception("The credentials store " + credentialsFile.string() + " does not exist");
    std::string user, password;
    {
        const TVeltoSecurity store(credentialsFile.string());
        user = store.ReadData(VeltoSecuritySlot::DatabaseUser);
        password = store.ReadData(VeltoSecuritySlot::DatabasePassword);
    }
    FArchivePassword = ExportArchivePassword(credentialsFile.string());
    for (const std::string &warning : PublishedSecretWarnings(
             credentialsFile.string(), {{VeltoSecuritySlot::ExportArchivePassword, DefaultExportArchivePassword}}))
        KroLog(warning, kltError);

    // This thread and one access per worker; the monitoring server builds
    // the tables of a new database.
    InitializeDBAccess(FSettings.Database, user, password, 1, FSettings.MaxThreads + 1, PersistedClasses(),
                       TSchemaPolicy::Await(FSettings.SchemaWait));
    ItemAccessPool().Lock(true);
    FAccessHeld = true;
    FServices.Database().Init(FSettings.Database, user, password);
    FStoresMade = true;
    FEngine = std::make_unique<TVeltoServerEngine>(FServices);

    for (const fs::path &folder : {FSettings.WorkingFolder, FSettings.CompleteFolder, FSettings.DirectExportFolder})
        fs::create_directories(folder);
    CleanWorkingFolder();
    FLastAutomaticDay = StartOfTheDay(Now());
    // The workers keep the records of the files they write.
    RegisterExporterClasses();
    FClassesRegistered = true;
    for (int i = 0; i < FSettings.MaxThreads; ++i)
        FWorkers.push_back(std::make_unique<TDirectExporterWorkerThread>(
            FServices, TDirectExporterWorkerOptions{.Debug = FSettings.Debug,
                                         .LogFolder = FSettings.LogFolder,
                                         .ExportIDFilename = TItemXmlWriter::ExportIDFilename(
                                             GetFolder(TFolderType::ProgramFiles), FOptions.BaseFolder.string())}));
}

void TExporter::TImpl::CleanWorkingFolder()
{
    std::set<std::string> kept;
    for (const int state : {ersRequested, ersProcessing}) {
        TExportRequests requests;
        FEngine->Jobs().GetExportRequestsInState(requests, state, false);
        for (TExportRequest *request : requests.Records()) {
            const int key = request->GetExportRequestID();
            if (state == ersRequested) {
                kept.insert(std::to_string(key));
                continue;
            }
            KroLog("Export request " + std::to_string(key) + " was interrupted while processing; it failed",
                   kltError);
            request->SetExportState(ersFailed);
            request->SetExportDescription("Interrupted");
            request->SetProcessingComplete(Now());
            FEngine->Jobs().SaveExportRequest(*request);
        }
    }
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator(FSettings.WorkingFolder, error)) {
        if (kept.contains(entry.path().filename().string()))
            continue;
        std::error_code removeError;
        fs::remove_all(entry.path(), removeError);
        if (removeError)
            KroLog("Failed to clean working path:" + entry.path().string() + " error:" + removeError.message());
    }
}

void TExporter::TImpl::StartLogWriter()
{
    std::error_code error;
    fs::create_directories(FSettings.LogFolder, error);
    if (!fs::is_directory(FSettings.LogFolder, error))
        LogToOSLog(ApplicationName, "Unable to create directory:" + FSettings.LogFolder.string(), true);
    FLogWriter = StartDailyLogWriter(FSettings.LogFolder.string(), ApplicationName);
}

TExporter::TImpl::~TImpl() { Release(); }

void TExporter::TImpl::Release() noexcept
{
    // Every worker is stopped and joined before the database access it uses goes.
    for (auto &worker : FWorkers)
        worker->RequestStop();
    FWorkers.clear();
    if (FClassesRegistered)
        UnRegisterExporterClasses();
    FClassesRegistered = false;
    FEngine.reset();
    try {
        if (FAccessHeld)
            ItemAccessPool().UnLock();
        FAccessHeld = false;
        if (FStoresMade) {
            if (DBAccessInitialized())
                FinalizeDBAccess();
            FServices.CloseDatabase();
        }
        FStoresMade = false;
    } catch (const std::exception &e) {
        KroLog(std::string("[TExporter.Destroy]Exception stopping exporter:") + e.what(), kltVerbose);
    }
    if (FLogWriter)
        KroLog("Velto Exporter Service finished", kltDebug);
    FLogWriter.reset();
}

void TExporter::TImpl::Run()
{
    LogToOSLog(ApplicationName, "Starting export service:" + ProgramVersion(), false);
    KroLog("Starting Export Service Version " + ProgramVersion(), kltVerbose);
    KroLog("[AutomaticExport]Working Path:" + FSettings.WorkingFolder.string());
    KroLog("[AutomaticExport]Export Path:" + FSettings.CompleteFolder.string());
    KroLog("[AutomaticExport]Direct Export File Path:" + FSettings.DirectExportFolder.string());
    if (FSettings.AutomaticEnabled) {
        KroLog("[AutomaticExport]Enabled");
        KroLog("[AutomaticExport]Trigger File:" + (FOptions.BaseFolder / "AutomaticExport.trigger").string());
        if (FSettings.AutomaticAlarms)
            KroLog("[AutomaticExport]Export alarms enabled");
        if (FSettings.AutomaticSiteLogs)
            KroLog("[AutomaticExport]Export site logs");
        if (FSettings.AutomaticCommStats)
            KroLog("[AutomaticExport]Export comm stats");
    }
    FEnabled = true;
}

void TExporter::TImpl::Stop()
{
    FEnabled = false;
    KroLog("Stopped Export Service", kltVerbose);
    LogToOSLog(ApplicationName, "Stopping export service:" + ProgramVersion(), false);
}

void TExporter::TImpl::TimerCallback()
{
    if (FInPass)
        return;
    FInPass = true;
    const bool wasEnabled = FEnabled;
    FEnabled = false;
    const auto guarded = [](const char *label, auto work) {
        try {
            work();
        } catch (const std::exception &e) {
            KroLog(std::string(label) + e.what(), kltError);
        }
    };
    TExportRequests processing;
    guarded("CheckRequests error:",
            [&] { FEngine->Jobs().GetExportRequestsInState(processing, ersProcessing, false); });
    guarded("CheckRequests error:", [this] { CheckRequests(); });
    guarded("CheckNewThreads error:", [&] { CheckNewThreads(processing); });
    guarded("UpdateStatus error:", [&] { CheckProgress(processing); });
    guarded("CleanRequests error:", [this] { CleanRequests(); });
    if (FSettings.AutomaticEnabled)
        guarded("CheckAutomaticExports error:", [this] { CheckAutomaticExports(); });
    guarded("CheckControl error:", [this] { CheckControl(); });
    guarded("CheckDumpHistory error:", [this] { CheckDumpHistory(); });
    FEnabled = wasEnabled;
    FInPass = false;
}

void TExporter::TImpl::CheckRequests()
{
    TExportRequests requests;
    FEngine->Jobs().GetExportRequestsInState(requests, ersRequested, false);
    const TDateTime now = Now();
    for (TExportRequest *request : requests.Records()) {
        if (!(request->GetSchedule() < now))
            continue;
        request->SetProcessingStarted(now);
        request->SetExportState(ersProcessing);
        FEngine->Jobs().SaveExportRequest(*request);
        return;
    }
}

void TExporter::TImpl::CheckNewThreads(TExportRequests &requests)
{
    // A worker handed a job this pass may not show it yet.
    std::set<TDirectExporterWorkerThread *> handed;
    for (TExportRequest *request : requests.Records()) {
        const int key = request->GetExportRequestID();
        for (const fs::path &file : DetailFilesOf(RequestsFolder(key))) {
            const auto idle = std::ranges::find_if(FWorkers, [&](const auto &worker) {
                return worker->Status() == EXPORTER_THREAD_WAITING && !handed.contains(worker.get());
            });
            if (idle == FWorkers.end())
                return;
            try {
                const TExportDetail detail = ReadDetailFile(file);
                const fs::path output = RequestFolder(key) / "Exports";
                fs::create_directories(output);
                (*idle)->ExportData(TDirectExportJob{.RequestKey = key,
                                                     .DetailKey = -1,
                                                     .FileTypes = detail.FileFormats,
                                                     .StartDate = detail.Timestamp,
                                                     .MemoryType = detail.MemoryType,
                                                     .StringNumber = detail.StringNumber,
                                                     .MonitorId = detail.MonitorId,
                                                     .ExportPath = FSettings.DirectExportFolder,
                                                     .WorkingPath = output});
                handed.insert(idle->get());
            } catch (const std::exception &e) {
                FFailures[key].push_back("Could not hand over " + file.filename().string() + ": " + e.what());
            }
            std::error_code error;
            fs::remove(file, error);
        }
    }
}

bool TExporter::TImpl::BusyOn(int key) const
{
    return std::ranges::any_of(FWorkers, [key](const auto &worker) {
        return worker->JobId() == key && worker->Status() == EXPORTER_THREAD_RUNNING;
    });
}

void TExporter::TImpl::TakeWorkerFailures()
{
    for (const auto &worker : FWorkers)
        for (TDirectExportFailure &failure : worker->TakeFailures())
            FFailures[failure.RequestKey].push_back(std::move(failure.Message));
}

void TExporter::TImpl::CheckProgress(TExportRequests &requests)
{
    TakeWorkerFailures();
    for (TExportRequest *request : requests.Records()) {
        const int key = request->GetExportRequestID();
        bool save = false;
        const int left = static_cast<int>(DetailFilesOf(RequestsFolder(key)).size());
        const int current = request->GetProgressTotalSteps() - left;
        if (current != request->GetProgressCurrentSteps()) {
            request->SetProgressCurrentSteps(current);
            save = true;
        }
        if (left == 0 && !BusyOn(key)) {
            // A job that ended between the look above and now reports here.
            TakeWorkerFailures();
            const TDateTime now = Now();
            request->SetProgressCurrentSteps(request->GetProgressTotalSteps());
            request->SetProcessingComplete(now);
            request->SetProcessingDuration(static_cast<int>((now - request->GetProcessingStarted()) * 86400));
            try {
                FinishExport(*request);
                request->SetExportState(ersComplete);
            } catch (const std::exception &e) {
                request->SetExportState(ersFailed);
                KroLog(std::string("Export Failed:") + e.what());
            }
            // What was written is still packed or moved; a detail that
            // failed makes the whole request fail.
            if (const auto failed = FFailures.find(key); failed != FFailures.end()) {
                for (const std::string &message : failed->second)
                    KroLog("Export request " + std::to_string(key) + " detail failed: " + message, kltError);
                request->SetExportState(ersFailed);
                FFailures.erase(failed);
            }
            save = true;
        }
        if (save)
            FEngine->Jobs().SaveExportRequest(*request);
    }
}

fs::path TExporter::TImpl::NextArchive(const fs::path &requestFolder, const std::string &baseName) const
{
    for (int n = 1;; ++n) {
        const std::string name = baseName + " - " + std::to_string(n) + ".7z";
        if (!fs::exists(requestFolder / name) && !fs::exists(FSettings.CompleteFolder / name))
            return requestFolder / name;
    }
}

void TExporter::TImpl::FinishExport(TExportRequest &request)
{
    const int key = request.GetExportRequestID();
    const fs::path exports = RequestFolder(key) / "Exports";
    if (request.GetExportMethod() == emUser) {
        const std::string site = ExportFileSiteName(FEngine->Sites().GetSitename(request.GetR3300ID()));
        const TDateTime startDay = StartOfTheDay(request.GetArchiveStart());
        const TDateTime endDay = StartOfTheDay(request.GetArchiveEnd());
        std::string baseName = site + " - " + FormatDateTime("dd-mmm-yy", startDay);
        if (startDay != endDay)
            baseName += " To " + FormatDateTime("dd-mmm-yy", endDay);
        const fs::path archive = NextArchive(RequestFolder(key), baseName);
        std::vector<std::string> files;
        for (const fs::path &file : FilesOf(exports))
            files.push_back(file.string());
        CompressTo7zSBB(files, archive.string(), FArchivePassword);
        request.SetArchiveName(archive.filename().string());
        request.SetArchiveSize(static_cast<int>(fs::file_size(archive)));
        for (const fs::path &file : FilesOf(RequestFolder(key)))
            if (file.extension() == ".zip" || file.extension() == ".7z")
                MoveFile(file, FSettings.CompleteFolder / file.filename(), false);
    } else if (request.GetExportMethod() == emSystem) {
        const bool known = FEngine->Sites().GetR3300(request.GetR3300ID()) != nullptr;
        std::string folderName =
            known ? CleanFileName(FEngine->Sites().GetSitename(request.GetR3300ID())) : UnknownSiteFolder;
        // Below the downloads folder whatever the name holds.
        const fs::path siteFolder = GetSiteExportDirectory(FSettings.DirectExportFolder, folderName);
        // A later export of the same day's data replaces the earlier files.
        for (const fs::path &file : FilesOf(exports))
            MoveFile(file, siteFolder / file.filename(), true);
    }
}

void TExporter::TImpl::CleanRequests()
{
    TExportRequests requests;
    for (const int state : {ersComplete, ersFailed, ersCancelled, ersDeleted})
        FEngine->Jobs().GetExportRequestsInState(requests, state, false);
    const TDateTime now = Now();
    for (int i = requests.Count() - 1; i >= 0; --i) {
        TExportRequest &request = *static_cast<TExportRequest *>(requests[i]);
        const int key = request.GetExportRequestID();
        // A worker still writing for a cancelled request keeps its folder
        // until a later pass.
        if (!BusyOn(key)) {
            std::error_code error;
            fs::remove_all(RequestFolder(key), error);
        }
        if (std::floor((now - request.GetProcessingComplete()) * 86400) > request.GetExportRetainDuration())
            FEngine->Jobs().DeleteExportRequest(request);
    }
}

void TExporter::TImpl::CheckAutomaticExports()
{
    const TDateTime today = StartOfTheDay(Now());
    if (today != FLastAutomaticDay) {
        FLastAutomaticDay = today;
        CreateAutomaticExports(Now() - 1);
    }
    const fs::path trigger = FOptions.BaseFolder / "AutomaticExport.trigger";
    if (fs::exists(trigger)) {
        fs::remove(trigger);
        CreateAutomaticExports(Now() - 1);
    }
}

std::unique_ptr<TExportRequest> TExporter::TImpl::NewRequest(int site, int method, TDateTime schedule, int retain,
                                                             const std::string &formats, TDateTime start,
                                                             TDateTime end)
{
    std::unique_ptr<TExportRequest> request = TExportRequest::Create();
    request->SetR3300ID(site);
    request->SetExportMethod(method);
    request->SetExportState(ersRequested);
    request->SetFileFormats(formats);
    request->SetSchedule(schedule);
    request->SetExportRetainDuration(retain);
    request->SetDetailsStart(start);
    request->SetArchiveStart(start);
    request->SetDetailsEnd(end);
    request->SetArchiveEnd(end);
    request->EndUpdate();
    FEngine->Jobs().SaveExportRequest(*request);
    fs::create_directories(RequestsFolder(request->GetExportRequestID()));
    return request;
}

void TExporter::TImpl::WriteDetails(TExportRequest &request, const std::vector<TExportDetail> &details)
{
    const fs::path folder = RequestsFolder(request.GetExportRequestID());
    long next = 1;
    for (const TExportDetail &detail : details)
        next = DetailFileNumber(WriteDetailFile(folder, detail, next)) + 1;
    request.SetProgressTotalSteps(static_cast<int>(details.size()));
    request.SetProgressCurrentSteps(0);
    FEngine->Jobs().SaveExportRequest(request);
}

void TExporter::TImpl::CreateAutomaticExports(TDateTime t)
{
    TCvR3300s sites;
    FEngine->Sites().GetR3300sFromDB(sites, false);
    const TDateTime now = Now();
    for (int i = 0; i < sites.Count(); ++i) {
        const TCvR3300 &site = *static_cast<TCvR3300 *>(sites[i]);
        if (site.GetMonitorType() == 1)
            continue;
        const int key = site.GetR3300ID();
        std::unique_ptr<TExportRequest> request =
            NewRequest(key, emSystem, now + i / 1440.0, AutomaticRetainSeconds, "xml", t, t);
        std::vector<TExportDetail> details;
        if (FSettings.AutomaticAlarms)
            details.push_back({t, key, AllStrings, TExportMemoryType::Alarm, "xml"});
        if (FSettings.AutomaticSiteLogs)
            details.push_back({t, key, AllStrings, TExportMemoryType::SiteLog, "xml"});
        if (FSettings.AutomaticCommStats)
            details.push_back({t, key, 4, TExportMemoryType::CommStats, "xml"});
        WriteDetails(*request, details);
    }
}

void TExporter::TImpl::CheckControl()
{
    std::unique_ptr<TExportJob> job = TExportJob::Create();
    job->EndUpdate();
    if (!FEngine->Jobs().PopExportControl(*job))
        return;
    const fs::path controlFile = FirstFreeIniFile(FSettings.WorkingFolder, "ExportRequest");
    std::unique_ptr<TExportRequest> saved;
    try {
        {
            std::ofstream out(controlFile, std::ios::binary | std::ios::trunc);
            out << job->GetParameters();
            if (!out)
                throw Exception("Could not write control file:" + controlFile.string());
        }
        switch (job->GetState()) {
        case eckStart:
            ControlRequest(controlFile, saved);
            break;
        case eckCancel:
            ControlCancel(controlFile);
            break;
        case eckDelete:
            ControlDelete(controlFile);
            break;
        default:
            break;
        }
    } catch (const std::exception &e) {
        // The job is gone from the queue: the log keeps what it asked for.
        std::string parameters = job->GetParameters();
        std::ranges::replace(parameters, '\r', ' ');
        std::ranges::replace(parameters, '\n', ' ');
        KroLog("CheckControl error:" + std::string(e.what()) + " control job " + std::to_string(job->GetState()) +
                   " parameters:" + parameters,
               kltError);
        if (saved) {
            saved->SetExportState(ersFailed);
            saved->SetExportDescription("Failed");
            saved->SetProcessingComplete(Now());
            FEngine->Jobs().SaveExportRequest(*saved);
        }
    }
    std::error_code error;
    fs::remove(controlFile, error);
}

void TExporter::TImpl::ControlRequest(const fs::path &controlFile, std::unique_ptr<TExportRequest> &saved)
{
    const TMemIniFile file(controlFile.string());
    const int site = file.ReadInteger("ExportRequest", "MonitorId", -1);
    const std::string formats = WriteCommaText(ReadCommaText(file.ReadString("ExportRequest", "Formats", "")));
    saved = NewRequest(site, emUser, Now(), ClientRetainSeconds, formats, TDateTime(), TDateTime());
    const TExportControlRequest control = ReadExportControlRequest(controlFile, FSettings.MaxExportDays);
    saved->SetDetailsStart(control.Start);
    saved->SetArchiveStart(control.Start);
    saved->SetDetailsEnd(control.End);
    saved->SetArchiveEnd(control.End);
    const std::vector<TExportDetail> details =
        PlanControlRequestDetails(control, [&](int stringNumber, TDateTime from, TDateTime to) {
            TDeviceInputDataHeaders headers;
            FEngine->Jobs().GetDeviceInputDataHeaders(site, stringNumber, from, to, headers);
            THeaderStartTimes starts;
            for (const TDeviceInputDataHeader *header : headers.Records())
                (IsChargeMode(header->GetMode()) ? starts.Charges : starts.Others).push_back(header->GetStartDate());
            return starts;
        });
    WriteDetails(*saved, details);
}

void TExporter::TImpl::ControlCancel(const fs::path &controlFile)
{
    TIntegerList keys;
    keys.Add(ReadExportControlRequestId(controlFile));
    TExportRequests requests;
    FEngine->Jobs().GetExportRequestsById(keys, requests, false);
    if (requests.Count() != 1)
        return;
    TExportRequest &request = *static_cast<TExportRequest *>(requests[0]);
    request.SetExportState(ersCancelled);
    request.SetExportDescription("Cancelled");
    request.SetExportRetainDuration(CancelledRetainSeconds);
    request.SetProcessingComplete(Now());
    FEngine->Jobs().SaveExportRequest(request);
}

void TExporter::TImpl::ControlDelete(const fs::path &controlFile)
{
    TIntegerList keys;
    keys.Add(ReadExportControlRequestId(controlFile));
    TExportRequests requests;
    FEngine->Jobs().GetExportRequestsById(keys, requests, false);
    if (requests.Count() != 1)
        return;
    TExportRequest &request = *static_cast<TExportRequest *>(requests[0]);
    const int state = request.GetExportState();
    if (state != ersComplete && state != ersFailed && state != ersCancelled)
        return;
    request.SetExportState(ersDeleted);
    request.SetExportDescription("Deleted");
    request.SetExportRetainDuration(DeletedRetainSeconds);
    request.SetProcessingComplete(Now());
    FEngine->Jobs().SaveExportRequest(request);
    if (request.GetExportMethod() == emUser && !request.GetArchiveName().empty()) {
        // The name is one this service wrote, but stays a plain name below the folder.
        const fs::path archive = FSettings.CompleteFolder / fs::path(request.GetArchiveName()).filename();
        std::error_code error;
        fs::remove(archive, error);
    }
}

void TExporter::TImpl::CheckDumpHistory()
{
    std::error_code error;
    if (fs::remove(FOptions.BaseFolder / "export_all.trigger", error))
        DumpAll();
}

void TExporter::TImpl::DumpAll()
{
    TCvR3300s sites;
    FEngine->Sites().GetR3300sFromDB(sites, false);
    for (int i = 0; i < sites.Count(); ++i) {
        const int key = static_cast<TCvR3300 *>(sites[i])->GetR3300ID();
        TDateTime first, last;
        FEngine->Events().GetDatabaseEntryDateRange(key, first, last);
        if (!(last < first))
            DumpSite(key, first, last);
    }
}

void TExporter::TImpl::DumpSite(int site, TDateTime start, TDateTime end)
{
    std::unique_ptr<TExportRequest> request =
        NewRequest(site, emSystem, Now() + 10 * OneSecond, AutomaticRetainSeconds, "xml", start, end);
    std::vector<TExportDetail> details{{start, site, AllStrings, TExportMemoryType::DeviceInputs, "xml"},
                                       {start, site, AllStrings, TExportMemoryType::Alarms, "xml"}};
    TIntegerList strings, blocks;
    FEngine->DeviceInputs().GetStringsAndMonoblockForSite(site, strings, blocks);
    for (int i = 0; i < strings.Count(); ++i)
        details.push_back({start, site, strings.Get(i), TExportMemoryType::Summaries, "csv"});
    TDeviceInputs inputs;
    FEngine->DeviceInputs().GetDeviceInputsForR3300ByType(site, 3, inputs);
    for (const TDeviceInput *input : inputs.Records()) {
        TIntegerList keys;
        FEngine->Measurements().GetDeviceInputHeaderIDsByDateRange(input->GetDeviceInputID(), keys, start, end);
        TDeviceInputDataHeaders headers;
        FEngine->Measurements().GetDeviceInputHeadersByID(keys, headers);
        for (const TDeviceInputDataHeader *header : headers.Records()) {
            const std::string &mode = header->GetMode();
            if (IsChargeMode(mode))
                details.push_back({header->GetStartDate(), site, input->GetMBStringNum(), TExportMemoryType::Charges, "csv"});
            else if (mode == "d" || mode == "D")
                details.push_back(
                    {header->GetStartDate(), site, input->GetMBStringNum(), TExportMemoryType::Discharges, "csv"});
        }
    }
    WriteDetails(*request, details);
}

TExporter::TExporter(TExporterOptions options) : FImpl(std::make_unique<TImpl>(std::move(options))) {}
TExporter::~TExporter() = default;
void TExporter::Run() { FImpl->Run(); }
void TExporter::Stop() { FImpl->Stop(); }
bool TExporter::Enabled() const { return FImpl->FEnabled; }
void TExporter::TimerCallback() { FImpl->TimerCallback(); }
void TExporter::DumpSite(int site, TDateTime start, TDateTime end) { FImpl->DumpSite(site, start, end); }
void TExporter::DumpAll() { FImpl->DumpAll(); }
void TExporter::AddTestExportJob() { FImpl->CreateAutomaticExports(Now()); }
const fs::path &TExporter::WorkingFolder() const { return FImpl->FSettings.WorkingFolder; }
const fs::path &TExporter::CompleteFolder() const { return FImpl->FSettings.CompleteFolder; }
const fs::path &TExporter::DirectExportFolder() const { return FImpl->FSettings.DirectExportFolder; }

} // namespace importexport
