#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "client/foundation/uClientMonitorQueue.h"
#include "client/foundation/uVeltoClientTimer.h"
#include "model/jobs/uExportJob.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

class TDownloadExportFileJob;

// The bus messages of the export manager. The count of generated exports
// has a name of its own: the exports view reads "MLEVENT_EXPORT_AVAILABLE"
// as the server's key list of export requests.
inline constexpr const char *ExportJobsChangedMessage = "MLEVENT_EXPORT_JOBS_CHANGED";
inline constexpr const char *ExportManagerUpdateMessage = "CLEVENT_EXPORTMGR_UPDATE";
inline constexpr const char *ExportManagerCountMessage = "CLEVENT_EXPORTMGR_COUNT";
inline constexpr const char *NoExportAvailableMessage = "MLEVENT_NO_EXPORT_AVAILABLE";
inline constexpr const char *ExportDownloadProgressMessage = "MLEVENT_EXPORT_DOWNLOAD_PROGRESS";

// The logged-in user's export jobs, and the automatic download of every
// generated one into "Corvane/Exports" under the user's documents folder:
// one job at a time, file by file, piece by piece through a job queue of its
// own. Each file's pieces go to "<name>.part" as they arrive, which replaces
// the file of the name once complete.
//
// Window thread only: the timer, the bus message and the delivered pieces
// all arrive there; only the queue's worker runs the piece jobs, which use
// nothing of the manager.
class TClientExportManager {
public:
    static constexpr std::uint32_t TimerInterval = 5000;

    // Created on first use, with a queue logged in on a connection of its
    // own (raises what that login raises); freed by CloseSingleton.
    static TClientExportManager &Singleton();
    static void CloseSingleton();

    TClientExportManager(const TClientExportManager &) = delete;
    TClientExportManager &operator=(const TClientExportManager &) = delete;

    const std::string &Username() const { return FUsername; }
    // Stores the name and reloads.
    void SetUsername(const std::string &name);

    // Loads the user's jobs again (nothing while a reload runs), newest
    // first, and announces the count of generated ones. Jobs that failed to
    // start for their own reason may start again.
    void UpdateExportJobs();
    // Jobs in the state ejsGenerated.
    int UnDownloadedExports() const;

    // Starts the download of the job; a negative key opens the exports
    // folder with the desktop instead and answers false. While a download
    // runs it tells the operator to wait. A job that cannot be downloaded
    // (not generated, its file list not matching its file count or holding
    // a name that is not a plain file name) raises its message, as does a
    // failed call; nothing of that job is written then.
    bool DownloadExportFile(int jobId);
    // Every TimerInterval: starts the first job in list order that is
    // waiting while no download runs. A failed start is logged.
    void TimerCallback();
    // Queues the request for the next piece of the current file.
    void PutJobsOnQueue();
    // A delivered piece, on the window thread.
    void OnData(TDownloadExportFileJob &job);

    const TExportJobs &ExportJobs() const { return FExportJobs; }
    // The exports folder.
    const std::string &Directory() const { return FExportFilesDirectory; }
    int DownloadExportJobID() const { return FDownloadExportJobID; }
    int DownloadFileCount() const { return FDownloadFileCount; }
    int DownloadFileIndex() const { return FDownloadFileIndex; }
    const std::string &DownloadFileName() const { return FDownloadFileName; }
    std::int32_t DownloadFileSize() const { return FDownloadFileSize; }
    std::int32_t DownloadFileProgress() const { return FDownloadFileProgress; }
    std::int32_t TotalDownloadProgress() const { return FTotalDownloadProgress; }
    bool DownloadFileFinished() const { return FDownloadFileFinished; }
    bool TotalDownloadFinished() const { return FTotalDownloadFinished; }
    bool ProcessingDownload() const { return FProcessingDownload; }

private:
    TClientExportManager();
    ~TClientExportManager();

    // Steps of a download.
    void StartDownload(int jobId);
    void StartFile();
    void FileComplete();
    // Ends a failed download: the partial file goes, the timer runs again,
    // and the job waits for the next tick (retry) or the next reload (its
    // own fault).
    void DownloadFailed(const std::string &message, bool retry);
    // Saves the state on the server and in the cached list.
    void SaveJobState(TExportJob &job, int state);
    std::filesystem::path LocalFile(bool part) const;
    bool Waiting(const TExportJob &job) const;

    bool FUpdating = false;
    TExportJobs FExportJobs;
    std::string FUsername;
    TCVLocalMessage FLocalMessage{"TClientExportManager"};
    std::string FExportFilesDirectory;
    // Jobs whose start failed for their own reason, until the next reload.
    std::set<int> FSkippedJobs;
    // Jobs whose transfer this manager began and lost: the server keeps
    // them ejsDownloading, and they are fetched again.
    std::set<int> FInterruptedJobs;

    // The download in progress.
    int FDownloadExportJobID = 0;
    bool FProcessingDownload = false;
    std::int32_t FDownloadFileProgress = 0;
    std::int32_t FDownloadFileSize = 0;
    std::string FDownloadFileName;
    std::int32_t FTotalDownloadProgress = 0;
    std::int32_t FTotalDownloadProgressTemp = 0;
    int FDownloadFileIndex = 0;
    // Plain local names, checked at the start.
    std::vector<std::string> FDownloadFileList;
    bool FTotalDownloadFinished = false;
    bool FDownloadFileFinished = false;
    std::string FDownloadServerDirectory;
    int FDownloadFileCount = 0;
    // The current file's ".part", open while it is fetched.
    std::ofstream FPartFile;

    TVCTimer FTimer;
    // Declared last: its worker and deliveries end before the rest goes.
    TClientMonitorQueue FQueue;

    static inline std::unique_ptr<TClientExportManager> FSingleton;
    friend struct std::default_delete<TClientExportManager>;
};
