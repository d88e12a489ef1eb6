#pragma once

#include "importexport/uImportExportNamespace.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroThread.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace server {
class TServerServices;
class TVeltoServerEngine;
} // namespace server

namespace importexport {

class TExportedFileInfoes;

enum TDirectExporterWorkerThreadStatus : int {
    EXPORTER_THREAD_WAITING = 0,
    EXPORTER_THREAD_RUNNING = 1,
    EXPORTER_THREAD_SUCCESS = 2,
    EXPORTER_THREAD_FAILED = 3,
};

// "EXPORTER_THREAD_WAITING", … for log lines.
std::string DirectExporterWorkerThreadStatusName(TDirectExporterWorkerThreadStatus status);

struct TDirectExporterWorkerOptions {
    // Workers write their debug logs ("Debug" of Exporter.ini).
    bool Debug = false;
    // The service's log folder: the debug logs lie here.
    std::filesystem::path LogFolder;
    // Between two looks for a new job, on the injectable clock.
    std::chrono::milliseconds LookInterval{5000};
    // The item XML files' number file; empty: the program's.
    std::string ExportIDFilename;
};

// One detail of an export request, as the service hands it over.
struct TDirectExportJob {
    int RequestKey = -1;
    int DetailKey = -1;
    // Comma text of file types: "xml", "csv", "sim"; others are skipped.
    std::string FileTypes;
    TDateTime StartDate;
    // TExportMemoryType (importexport/uExportFileTypes.h).
    int MemoryType = 0;
    int StringNumber = 0;
    int MonitorId = -1;
    // The direct-export folder (logged only).
    std::filesystem::path ExportPath;
    // Where the job's files go.
    std::filesystem::path WorkingPath;
};

// A job that failed: the service logs it and ends the request in error.
struct TDirectExportFailure {
    int RequestKey = -1;
    std::string Message;
};

// Writes the files of one export detail at a time on a thread of its own,
// with its own engine and item access. It looks for a new job every
// LookInterval by the injectable clock.
//
// The service's thread creates (which starts it), hands jobs through
// ExportData (only while Status() is EXPORTER_THREAD_WAITING: the job lock
// is held by the worker for a whole job), and destroys it; any thread may
// read the status, the last request key and take the failures. The
// destructor joins the thread, so the process's database access and the
// services its engine is made over must outlive the worker.
class TDirectExporterWorkerThread {
public:
    TDirectExporterWorkerThread(const TServerServices &services, TDirectExporterWorkerOptions options);
    ~TDirectExporterWorkerThread();
    TDirectExporterWorkerThread(const TDirectExporterWorkerThread &) = delete;
    TDirectExporterWorkerThread &operator=(const TDirectExporterWorkerThread &) = delete;

    void ExportData(TDirectExportJob job);

    void RequestStop() { FThread.RequestStop(); }

    TDirectExporterWorkerThreadStatus Status() const { return FStatus.load(); }
    // The request key of the current or last job.
    int JobId() const { return FJobId.load(); }
    bool Finished() const { return FFinished.load(); }
    // The failed jobs since the last call, oldest first.
    std::vector<TDirectExportFailure> TakeFailures();
    // Copies the records of the files the last job wrote; waits while a job
    // runs.
    void GetFileList(TExportedFileInfoes &list) const;
    // The debug log's file, once set up (debug only).
    std::filesystem::path DebugFile() const;

private:
    class TJob;
    void Execute(TKroThread &thread);
    void SetUpDebugLog();
    void Log(const std::string &line) const;
    void RecordFailure(int requestKey, const std::string &message);

    // Constant after construction.
    const TServerServices &FServices;
    const TDirectExporterWorkerOptions FOptions;

    // Read by any thread.
    std::atomic<TDirectExporterWorkerThreadStatus> FStatus{EXPORTER_THREAD_WAITING};
    std::atomic<int> FJobId{0};
    std::atomic<bool> FNewJob{false};
    std::atomic<bool> FFinished{false};

    // Held by the worker for a whole job, by ExportData for the hand-over.
    mutable std::mutex FJobLock;
    // Guarded by FJobLock.
    TDirectExportJob FJob;
    std::unique_ptr<TExportedFileInfoes> FFileList;

    mutable std::mutex FFailureLock;
    // Guarded by FFailureLock.
    std::vector<TDirectExportFailure> FFailures;

    // Set once by the worker's thread before its first job.
    std::string FDebugId;
    std::filesystem::path FDebugFile;
    mutable std::mutex FDebugLock; // guards FDebugId and FDebugFile

    // Last, so that it is joined before the fields above go.
    TKroThread FThread;
};

} // namespace importexport
