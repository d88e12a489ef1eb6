#pragma once

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uItemClass.h"
#include "KroShare/uKroDateTime.h"
#include "server/jobs/uCvJobThread.h"
#include "server/jobs/uDownloadExportFiles.h"
#include "server/settings/uServerNamespace.h"
#include "server/settings/uServerParameters.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace model {
class TDeviceInputDataDetails;
class TDeviceInputDataHeaders;
class TDeviceInputSummarys;
class TDeviceInputs;
} // namespace model

namespace server {

class TVeltoServerEngine;

// What a memory-download worker takes from the server's settings, and its
// fixed pauses (real waits, which tests shorten).
struct TMemoryDownloadWorkerOptions {
    // [MONITOR] DELETE_MEMORIES: a job with the delete flag deletes the
    // memory on the controller after storing it.
    bool DeleteMemories = true;
    // [AUTO CLEAR] ENABLED: the mode of the "System Name Error" event.
    bool AutoClearEnabled = false;
    // [FILE EXPORT] ENABLED.
    bool FileExportEnabled = false;
    // What the export files and download logs take: [FILE EXPORT]
    // EXPORT_XML_DATA and EXPORT_CSV_DATA, the downloads-export root and
    // [DIRECTORIES] LOG (also the folder of the timing files).
    TDownloadExportOptions Exports;
    // [LOG] LogMemories and LogMapping, which clients switch while the server
    // runs: detail lines and the download timing file. Must outlive the
    // worker; none, no lines.
    const std::atomic<bool> *LogMemories = nullptr;
    const std::atomic<bool> *LogMapping = nullptr;
    // [DEBUGING] LIMITS_LOGGING.
    bool LimitsLogging = false;
    // [SERVICE DOWNLOADS]: the statistics a long-term download asks for.
    TServerParameters::TServiceDownloads Statistics;
    // [DOWNLOAD SCHEDULE] MEMORY_DOWNLOAD_PERSIST_ZIP, _PERSIST_CSV,
    // _SUM_BLOCK_VOLTAGE, _DISCHARGE_DURATION, _BASELINE.
    bool PersistZip = true;
    bool PersistCSV = false;
    bool SumBlockVoltage = true;
    bool DischargeDuration = true;
    bool Baseline = true;
    // Absolute folder: [DIRECTORIES] Downloads (raw R3302 files).
    std::string DownloadsFolder;
    // Before each retry of an input and after storing a download.
    std::chrono::milliseconds InputRetryPause{3000};
    std::chrono::milliseconds AfterStorePause{3000};
    // After each monoblock of a limits download: older and newer register set.
    std::chrono::milliseconds LegacyMonoblockPause{250};
    std::chrono::milliseconds MonoblockPause{2};
    // Told of every progress value the worker gives its job (the job's
    // number, the percent), on the worker's thread as it happens: all that
    // a view of the queue could see. None: nobody is told.
    std::function<void(int job, int percent)> OnProgress;
};

// The options of the running server. The two logging switches point into
// `parameters`, which must outlive every worker.
TMemoryDownloadWorkerOptions MemoryDownloadWorkerOptionsFromServerParameters(const TServerParameters &parameters);

// Makes the job manager start a TMemoryDownloadWorkerThread with these
// options and its services for each download job it activates.
void RegisterMemoryDownloadWorker(TMemoryDownloadWorkerOptions options);

// The memory-download worker: runs one job of the download queue on its own
// thread with its own item access and engine, chooses the download by the
// controller's model and the download type, and hands the outcome back to
// the job manager as a copy of the job record, once per run: once a check,
// a reader or the closing step has handed the job back, later hand-backs do
// nothing, and once the job is done, neither do its job log lines.
//
// Every operation below belongs to the worker's own thread; the downloads
// (TR3300MemoryDownload, TR3302MemoryDownload, TLimitsDownload) borrow the
// worker for the run and use it as their frame.
class TMemoryDownloadWorkerThread : public TCvMemoryDownloadJobThread {
public:
    TMemoryDownloadWorkerThread(const TServerServices &services, TMemoryDownloadWorkerOptions options);
    ~TMemoryDownloadWorkerThread() override;

    const TMemoryDownloadWorkerOptions &Options() const { return FOptions; }
    bool LogMemories() const;
    bool LogMapping() const;
    // The export files and logs of the worker's options, on its engine
    // (while the job runs).
    TDownloadExportFiles ExportFiles();

    // The worker's engine, valid while the job runs.
    TVeltoServerEngine &Engine() { return *FEngine; }

    // The job as the worker holds it; valid while ItemSet().
    using TCvMemoryDownloadJobThread::Item;
    // False once the job was handed back as done (or removed).
    bool ItemSet() const { return FItemSet; }
    // An outcome has been handed back in this run: later ones do nothing.
    bool OutcomeHandedBack() const { return FOutcomeHandedBack; }
    // The start time of the memory to fetch, carried by every later copy of
    // the job (its DownloadTimestamp).
    void SetDownloadTimestamp(TDateTime timestamp) { FDownloadTimestamp = timestamp; }

    // ---- outcomes ----
    // Logs the completion line and hands the job back as done.
    void SetItemStateToComplete();
    // Hands the job back for a retry, or as done ("Memory download item
    // removed") at its third run.
    void SetItemStateToRetry(const std::string &reason);
    // Hands back a done copy without the completion line.
    void CompleteItem();
    // done / total * 100, halves up; nothing when total is 0.
    void SetItemProgressState(int done, int total);
    // The live progress in percent (also -1); nothing once the job is done.
    void SetProgress(int percent);

    // ---- logs and events ----
    // "[Memory]<type> memory. String <n>. <text>" for the job's controller;
    // nothing once the job is gone.
    void LogMemoryDownloadEvent(const std::string &text, TLogMsgType type);
    // One "Download Error" event (1008) from the error list, handed to the
    // alarm manager in mode "L  "; empties the list.
    void RaiseDownloadErrorEvent();
    std::vector<std::string> &DownloadErrorList() { return FDownloadErrorList; }

    // A new primary key for a record of the class, for the memory readers.
    int OnGetKeyEvent(TItemClass itemClass);

    // ---- shared checks ----
    // The configuration and connection checks and the controller's identity
    // (the stored site name must be the registry's for this controller);
    // false after the check handed the job back. Sets SiteName().
    bool CheckSiteComms();
    const std::string &SiteName() const { return FSiteName; }
    // Fills the discharge summary header among the headers from the
    // string's discharge data.
    void CalculateFalwickData(TDeviceInputDataHeaders &headers, TDeviceInputDataDetails &details,
                              TDeviceInputs &inputs);

    // ---- storing and taking back what the job stored ----
    // Every sample through the engine's bulk path in one call; raises,
    // storing nothing, when that path is not ready: samples saved one by one
    // would lose their 64-bit keys.
    void SaveSamples(TDeviceInputDataDetails &samples);
    // Gives every header of the list without a key one of its class's
    // generator, for the samples to point at before it is stored.
    void AssignHeaderKeys(TDeviceInputDataHeaders &headers);
    // Stores a download's samples, then its headers in one transaction: a
    // stored header is what makes a memory count as downloaded (for the
    // retry, the duplicate checks and every reader), so none is stored
    // without its samples. When the headers fail, the samples are taken
    // back (a failure to do so is logged: samples under keys no header has
    // are read by nobody) and the failure passes to the caller. Every
    // header must carry its key.
    void SaveRecordings(TDeviceInputDataHeaders &headers, TDeviceInputDataDetails &samples);
    // Deletes the stored headers of the list and every stored sample of
    // theirs (by its whole 64-bit key), whatever keys the list's samples
    // carry; headers of the list that were never stored must not be in it.
    void DeleteStoredRecordings(TDeviceInputDataHeaders &storedHeaders);
    // Deletes every stored sample under the keys of the list's headers,
    // stored or not.
    void DeleteStoredSamples(const TDeviceInputDataHeaders &headers);
    // Deletes the stored summaries that have the input and time of one of
    // the list's.
    void DeleteStoredSummaries(const TDeviceInputSummarys &summaries);

    // ---- what the job downloaded (owned) ----
    TDeviceInputDataHeaders &TotalHeaders() { return *FTotalHeaders; }
    TDeviceInputDataDetails &TotalDetails() { return *FTotalDetails; }
    TDeviceInputSummarys &TotalSummaries() { return *FTotalSummaries; }

    TDateTime ProcessStart() const { return FProcessStart; }
    void SetProcessStart(TDateTime start) { FProcessStart = start; }

    using TCvJobThread::Sleep;
    using TCvJobThread::Terminated;

protected:
    void Execute() override;

private:
    void ProcessR3300Item();
    void ProcessR3302Item();
    // A type the model has no download for: done, with a line.
    void CompleteUnsupportedType();
    void LogDuration(const char *name, std::chrono::steady_clock::time_point start) const;
    // A copy of the job for an outcome, with the download timestamp applied.
    std::unique_ptr<TCvMemoryDownloadQueueItem> Outcome() const;
    void SaveDownloadItem(TCvMemoryDownloadQueueItem &record);
    // Saves the outcome and hands it back, the latter also when the save
    // raised.
    void HandBackOutcome(std::unique_ptr<TCvMemoryDownloadQueueItem> outcome, bool done);
    // After a failure that left the job set: waiting again, retry clock now.
    void ResetJobToWaiting();

    // Constant after construction.
    const TMemoryDownloadWorkerOptions FOptions;

    // The worker thread's own.
    std::unique_ptr<TVeltoServerEngine> FEngine;
    std::unique_ptr<TDeviceInputDataHeaders> FTotalHeaders;
    std::unique_ptr<TDeviceInputDataDetails> FTotalDetails;
    std::unique_ptr<TDeviceInputSummarys> FTotalSummaries;
    std::vector<std::string> FDownloadErrorList;
    TDateTime FProcessStart;
    std::optional<TDateTime> FDownloadTimestamp;
    std::string FSiteName;
    bool FItemSet = true;
    bool FOutcomeHandedBack = false;
    // The attempt count of the retry handed back in this run, if one was.
    std::optional<int> FRetryAttempt;
};

} // namespace server
