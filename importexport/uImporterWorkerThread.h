#pragma once

#include "KroShare/uArchive.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroThread.h"
#include "importexport/uImportExportNamespace.h"
#include "importexport/uSiteConfigurationDetails.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace server {
class TServerServices;
class TVeltoServerEngine;
} // namespace server

namespace importexport {

enum TImporterWorkerThreadState : int {
    IMPORTER_RUNNING = 0,
    IMPORTER_FAILED = 1,
    IMPORTER_SUCCESS = 2,
};

struct TImporterWorkerOptions {
    // The controller record the data goes to.
    int SiteId = -1;
    bool OverwriteData = false;
    bool CheckDuplicates = true;
    std::filesystem::path CompleteFolder;
    std::filesystem::path LoggingFolder;
    std::filesystem::path WorkingFolder;
    // The service's log folder: the CSV importer's timing logs.
    std::filesystem::path LogFolder;
    // The input: a record XML file, a zip or a 7z archive.
    std::filesystem::path FileName;
    // Of zip inputs; never logged.
    std::string ZipPassword;
    TArchiveLimits ArchiveLimits;
    // Of encrypted record XML files; never logged.
    TSiteXmlFileCipher XmlCipher;
};

// Imports the file of one import job on a thread of its own, with its own
// engine and item access: unpacks or copies the input into a temporary
// folder of its own, reads the site configuration, imports each data file,
// cleans up and moves the input to the Complete folder. One log per import,
// "<name>-<n>.log" in the logging folder.
//
// The owner creates (which starts it), reads and destroys it; any thread
// may read the state, progress, counts, times and error while it runs.
// RequestStop and the destructor make it end after its current file; the
// destructor joins it, so the process's database access and the services
// its engine is made over must outlive it.
class TImporterWorkerThread {
public:
    TImporterWorkerThread(const TServerServices &services, TImporterWorkerOptions options);
    ~TImporterWorkerThread();
    TImporterWorkerThread(const TImporterWorkerThread &) = delete;
    TImporterWorkerThread &operator=(const TImporterWorkerThread &) = delete;

    void RequestStop() { FThread.RequestStop(); }

    TImporterWorkerThreadState State() const { return FState.load(); }
    // 0 at the start, 1 when every listed file was a data file and is done.
    float Progress() const { return FProgress.load(); }
    const std::filesystem::path &FileName() const { return FOptions.FileName; }
    // The files the input yields; those imported without error.
    int TotalFileCount() const { return FTotalFileCount.load(); }
    int FileCount() const { return FFileCount.load(); }
    std::string Error() const;
    TDateTime StartTime() const;
    TDateTime EndTime() const;
    // The share of progress one listed file adds (1 / listed files).
    float FileProgressWeight() const { return FFileProgressWeight.load(); }
    // The worker's own log file, once set up.
    std::filesystem::path LogFile() const;

private:
    void Execute(TKroThread &thread);
    TImporterWorkerThreadState Import(TKroThread &thread);
    TImporterWorkerThreadState ImportFrom(TKroThread &thread, const std::filesystem::path &tempFolder);
    void SetUpLog();
    std::filesystem::path MakeTempFolder();
    std::vector<std::filesystem::path> GatherFiles(const std::filesystem::path &tempFolder);
    void ImportOneFile(TVeltoServerEngine &engine, TSiteConfigurationDetails &details,
                       const std::filesystem::path &file);
    void CleanUp(const std::filesystem::path &tempFolder, const std::vector<std::filesystem::path> &files);
    void MoveToComplete();
    void OnFileProgress(float x);
    void Log(const std::string &line) const;

    // Constant after construction.
    const TServerServices &FServices;
    const TImporterWorkerOptions FOptions;

    // Written by the worker's thread, read by any.
    std::atomic<TImporterWorkerThreadState> FState{IMPORTER_RUNNING};
    std::atomic<float> FProgress{0};
    std::atomic<int> FTotalFileCount{0};
    std::atomic<int> FFileCount{0};
    std::atomic<float> FFileProgressWeight{0};
    mutable std::mutex FLock;
    // Guarded by FLock.
    std::string FError;
    TDateTime FProcessStartTime;
    TDateTime FProcessEndTime;
    std::string FLogName = "Log";
    std::filesystem::path FLogFile;

    // The worker's thread only.
    float FLastFileImporterProgress = 0;

    // Last, so that it is joined before the fields above go.
    TKroThread FThread;
};

} // namespace importexport
