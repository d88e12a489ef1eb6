#include "importexport/uImporterWorkerThread.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uNamedLog.h"
#include "importexport/uCSVFileImporter.h"
#include "importexport/uImportFileName.h"
#include "importexport/uImportXmlCipher.h"
#include "importexport/uSiteConfigurationDetails.h"
#include "importexport/uSiteConfigurationFromJSON.h"
#include "importexport/uSiteLimitsFromJSON.h"
#include "importexport/uXMLFileImporter.h"
#include "server/engine/uVeltoServerEngine.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>

namespace importexport {

namespace fs = std::filesystem;

namespace {

// Import logs keep every match and warning line of a real import.
constexpr std::uint64_t ImportLogLimit = 10000000;

std::string Lower(std::string text)
{
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

int WholeSeconds(TDateTime from, TDateTime to)
{
    return static_cast<int>(std::lround((to - from) * 86400.0));
}

} // namespace

TImporterWorkerThread::TImporterWorkerThread(const TServerServices &services, TImporterWorkerOptions options)
    : FServices(services), FOptions(std::move(options)),
      FThread("Importer " + FOptions.FileName.filename().string(), [this](TKroThread &thread) { Execute(thread); })
{
    FThread.Start();
}

TImporterWorkerThread::~TImporterWorkerThread()
{
    FThread.Stop();
}

std::string TImporterWorkerThread::Error() const
{
    const std::lock_guard guard(FLock);
    return FError;
}

TDateTime TImporterWorkerThread::StartTime() const
{
    const std::lock_guard guard(FLock);
    return FProcessStartTime;
}

TDateTime TImporterWorkerThread::EndTime() const
{
    const std::lock_guard guard(FLock);
    return FProcessEndTime;
}

fs::path TImporterWorkerThread::LogFile() const
{
    const std::lock_guard guard(FLock);
    return FLogFile;
}

void TImporterWorkerThread::Log(const std::string &line) const
{
    std::string name;
    {
        const std::lock_guard guard(FLock);
        name = FLogName;
    }
    WriteNamedLog(name, line);
}

void TImporterWorkerThread::Execute(TKroThread &thread)
{
    {
        const std::lock_guard guard(FLock);
        FProcessStartTime = Now();
    }
    TImporterWorkerThreadState outcome = IMPORTER_FAILED;
    try {
        TKroItemAccessLock access(true);
        outcome = Import(thread);
    } catch (const std::exception &e) {
        {
            const std::lock_guard guard(FLock);
            FError = e.what();
        }
        Log(std::string("Import failed:") + e.what());
    }
    TDateTime start;
    {
        const std::lock_guard guard(FLock);
        FProcessEndTime = Now();
        start = FProcessStartTime;
    }
    Log("Import Duration:" + std::to_string(WholeSeconds(start, EndTime())) + "s");
    std::string name;
    {
        const std::lock_guard guard(FLock);
        name = FLogName;
    }
    UnregisterNamedLog(name);
    // The owner reads the times once it sees the outcome, so the outcome comes last.
    FState.store(outcome);
}

TImporterWorkerThreadState TImporterWorkerThread::Import(TKroThread &thread)
{
    SetUpLog();
    const fs::path tempFolder = MakeTempFolder();
    try {
        return ImportFrom(thread, tempFolder);
    } catch (...) {
        // A failed unpacking or configuration leaves no temporary folder.
        CleanUp(tempFolder, {});
        throw;
    }
}

TImporterWorkerThreadState TImporterWorkerThread::ImportFrom(TKroThread &thread, const fs::path &tempFolder)
{
    const std::vector<fs::path> files = GatherFiles(tempFolder);

    TSiteConfigurationDetails details;
    bool found = false;
    const auto loadXml = [&](const fs::path &file) {
        ReadImportXml(FileHead(file.string()), FOptions.XmlCipher,
                      [&] { TSiteConfigurationFromXML(FOptions.XmlCipher).LoadConfiguration(file.string(), details); });
    };
    if (files.size() == 1) {
        loadXml(files.front());
        found = true;
    } else {
        for (const fs::path &file : files) {
            const std::string name = Lower(file.filename().string());
            if (name == "site structure.xml") {
                loadXml(file);
                found = true;
            } else if (name == "site structure.json" || name == "configuration.json") {
                TSiteConfigurationFromJSON().LoadConfigurationFromFile(file.string(), details);
                found = true;
            } else if (name == "limits.json") {
                TSiteLimitsFromJSON().LoadLimitsFromFile(file.string(), details);
            }
        }
    }
    if (!found)
        throw Exception("Configuration not found");
    FFileProgressWeight.store(files.empty() ? 0.0f : 1.0f / static_cast<float>(files.size()));

    TVeltoServerEngine engine(FServices);
    for (const fs::path &file : files) {
        // A stop ends the import between files, never inside one.
        if (thread.StopRequested()) {
            Log("Stop requested: the remaining files are not imported");
            break;
        }
        FLastFileImporterProgress = 0;
        try {
            ImportOneFile(engine, details, file);
            FFileCount.fetch_add(1);
        } catch (const Exception &e) {
            Log("Exception:" + std::string(e.ClassName()) + "-" + e.what() + " importing file:" + file.string());
        } catch (const std::exception &e) {
            Log("Exception:Exception-" + std::string(e.what()) + " importing file:" + file.string());
        }
    }
    CleanUp(tempFolder, files);
    if (thread.StopRequested()) {
        // The input stays in the import folder; its job fails at the next start.
        {
            const std::lock_guard guard(FLock);
            FError = "Import stopped";
        }
        return IMPORTER_FAILED;
    }
    MoveToComplete();
    return IMPORTER_SUCCESS;
}

void TImporterWorkerThread::SetUpLog()
{
    const std::string name = FOptions.FileName.stem().string();
    fs::create_directories(FOptions.LoggingFolder);
    fs::path file;
    for (int n = 1;; ++n) {
        file = FOptions.LoggingFolder / (name + "-" + std::to_string(n) + ".log");
        // Made here, so that a worker of a file of the same name, started
        // at the same time, takes the next number.
        const int handle = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (handle >= 0) {
            ::close(handle);
            break;
        }
        if (errno != EEXIST)
            throw Exception("Could not create log file:" + file.string());
    }
    // Under its file's path: two workers of one file name keep their own logs.
    RegisterNamedLog(file.string(), file.string(), ImportLogLimit);
    const std::lock_guard guard(FLock);
    FLogName = file.string();
    FLogFile = file;
}

fs::path TImporterWorkerThread::MakeTempFolder()
{
    fs::create_directories(FOptions.WorkingFolder);
    // Workers started within one millisecond (or under a clock that stands
    // still) must not wait for the time to move on: a number tells them apart.
    const std::string stamp = FormatDateTime("dd.mm.yyyy hh.nn.ss.zzz", Now());
    for (int n = 0;; ++n) {
        const fs::path folder = FOptions.WorkingFolder / (n == 0 ? stamp : stamp + "-" + std::to_string(n));
        // create_directory answers false when the folder already exists.
        if (fs::create_directory(folder)) {
            Log("Using temporary directory:" + folder.string() + "/");
            return folder;
        }
    }
}

std::vector<fs::path> TImporterWorkerThread::GatherFiles(const fs::path &tempFolder)
{
    const std::string extension = Lower(FOptions.FileName.extension().string());
    std::vector<fs::path> files;
    if (extension == ".zip" || extension == ".7z") {
        const bool zip = extension == ".zip";
        TArchiveReader reader(FOptions.FileName.string(), zip ? TArchiveFormat::Zip : TArchiveFormat::SevenZip,
                              zip ? FOptions.ZipPassword : std::string(), FOptions.ArchiveLimits);
        int index = 0;
        for (const TArchiveEntryInfo &entry : reader.Entries())
            Log("Archive file[" + std::to_string(index++) + "]=" + entry.Name);
        for (const std::string &path :
             reader.ExtractFlat(tempFolder.string(), [this](const std::string &note) { Log(note); }))
            files.emplace_back(path);
    } else {
        const fs::path copy = tempFolder / FOptions.FileName.filename();
        fs::copy_file(FOptions.FileName, copy, fs::copy_options::overwrite_existing);
        Log("Copied file from:" + FOptions.FileName.string() + " to:" + copy.string());
        files.push_back(copy);
    }
    FTotalFileCount.store(static_cast<int>(files.size()));
    return files;
}

void TImporterWorkerThread::ImportOneFile(TVeltoServerEngine &engine, TSiteConfigurationDetails &details,
                                          const fs::path &file)
{
    Log("Importing File:" + file.string());
    const TDateTime start = Now();
    const std::string extension = Lower(file.extension().string());
    const auto progress = [this](float x) { OnFileProgress(x); };
    std::string logName;
    {
        const std::lock_guard guard(FLock);
        logName = FLogName;
    }
    if (extension == ".xml") {
        TXMLFileImporter importer(engine, logName, FOptions.XmlCipher);
        importer.ImportFile(FOptions.SiteId, details.DeviceInputs(), FOptions.CheckDuplicates,
                            FOptions.OverwriteData, file.string(), details.SiteName(), progress);
    } else if (extension == ".csv") {
        TCSVFileImporter importer(engine, logName, FOptions.LogFolder.string());
        importer.ImportFile(FOptions.SiteId, details.DeviceInputs(), FOptions.OverwriteData, file.string(),
                            details.SiteName(), progress);
    }
    Log("Import File Duration:" + std::to_string(WholeSeconds(start, Now())) + "s");
}

void TImporterWorkerThread::OnFileProgress(float x)
{
    FProgress.store(FProgress.load() + (x - FLastFileImporterProgress) * FFileProgressWeight.load());
    FLastFileImporterProgress = x;
}

void TImporterWorkerThread::CleanUp(const fs::path &tempFolder, const std::vector<fs::path> &files)
{
    try {
        for (const fs::path &file : files) {
            fs::remove(tempFolder / file.filename());
            Log("Deleted temporary file:" + file.string());
        }
        fs::remove_all(tempFolder);
        Log("Removed temporary directory:" + tempFolder.string() + "/");
    } catch (const std::exception &e) {
        Log(std::string("Error cleaning up files:") + e.what());
    }
}

void TImporterWorkerThread::MoveToComplete()
{
    try {
        const std::string stem = FOptions.FileName.stem().string();
        const std::string extension = FOptions.FileName.extension().string();
        fs::path target = FOptions.CompleteFolder / (stem + extension);
        for (int n = 1; fs::exists(target); ++n)
            target = FOptions.CompleteFolder / (stem + std::to_string(n) + extension);
        fs::rename(FOptions.FileName, target);
        Log("Moved import file:" + FOptions.FileName.string() + " to " + target.string());
    } catch (const std::exception &e) {
        Log(std::string("Error moving import file:") + e.what());
    }
}

} // namespace importexport
