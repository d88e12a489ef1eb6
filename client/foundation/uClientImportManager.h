#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "model/jobs/uImportJob.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

using namespace kroshare;
using namespace model;

class TClientMonitorQueue;

// The process's import jobs as the server holds them, newest request first;
// it submits a new import, uploads its file through a queue of its own and
// writes the upload's progress back into the job, and it cancels jobs.
//
// Made, reloaded and freed on the window thread. The upload callbacks run on
// the queue's worker thread and save on the queue's connection; FCS guards
// the cached jobs for both threads, so any thread may use the accessors.
class TClientImportManager {
public:
    // Made on first use, at login; the reference is valid until
    // CloseSingleton, at log-out.
    static TClientImportManager &Singleton();
    // Stops the uploads first: a block being sent ends with the connection.
    static void CloseSingleton();

    ~TClientImportManager();
    TClientImportManager(const TClientImportManager &) = delete;
    TClientImportManager &operator=(const TClientImportManager &) = delete;

    // Stores the logged-in user's name (it filters nothing) and reloads.
    void SetUsername(std::string name);
    const std::string &Username() const { return FUsername; }

    // Reads every import job from the server; skipped while a reload runs.
    void UpdateImportJobs();
    // Copies under the lock: the list becomes a copy of the cached jobs;
    // the job becomes a copy of the cached one of that key, and is left as
    // it is when none has it.
    void GetImportJobs(TImportJobs &list);
    void GetImportJob(int key, TImportJob &job);
    // Whether any cached job, whatever its state, targets the system.
    bool IsSiteImporting(int monitorId);

    // Stores the job as requested (the server's key becomes its key) and
    // queues the upload of its FileName, a local path; what the server
    // raises (a refused right) stops it before anything is uploaded.
    void GenerateImport(TImportJob &job);
    // A job no longer requested or processing raises "Import has already
    // been generated - cannot be cancelled"; else it is stored cancelled,
    // with the user and the time in its reason.
    void CanceImport(TImportJob &job, const std::string &userName);

    // The upload's callbacks (worker thread). Each changes the cached job of
    // that key and stores it; a key not cached is ignored.
    void OnUploadProgress(std::int32_t jobId, bool finished, float fraction);
    void OnUploadComplete(std::int32_t jobId);
    // The server refused a block: the job fails with the server's text.
    void OnUploadFailed(std::int32_t jobId, const std::string &reason);

private:
    TClientImportManager();

    // Callers hold FCS.
    void Reload();
    TImportJob *CachedJob(int key);
    // On the queue's connection, for the worker thread.
    void SaveFromWorker(TImportJob &job);
    void MessageReceived();

    // Window thread only.
    std::string FUsername;
    bool FUpdating = false;
    TCVLocalMessage FLocalMessage{"TClientImportManager"};

    // FCS guards FImportJobs; re-entrant, for a submit reloads under it.
    std::recursive_mutex FCS;
    TImportJobs FImportJobs;

    // Declared last: destroyed first, so the worker has stopped before what
    // its callbacks use goes.
    std::unique_ptr<TClientMonitorQueue> FQueue;
};
