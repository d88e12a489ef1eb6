#pragma once

#include "importexport/uImportExportNamespace.h"
#include "KroShare/uKroExceptions.h"
#include "platform/uProgramFolder.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace importexport {

// The importer could not be created; the message says why.
KRO_DECLARE_EXCEPTION(EImporter, Exception);

struct TImporterOptions {
    // Importer.ini, the credentials store and the Imports folders; the
    // server's CvMonitorServer.ini beside it gives the import folder, the log
    // folder and the database when Importer.ini leaves them unset.
    std::filesystem::path BaseFolder = platform::ProgramFolder();
};

// The import service: at each pass it prepares the uploaded import jobs
// (state 7), starts one worker thread per job, writes the jobs' state and
// progress from their workers and records an import history per finished job.
//
// One thread owns it: the thread that creates it (which takes that thread's
// item access) runs, stops, ticks and destroys it. The owner calls
// TimerCallback every TimerInterval while it is enabled, never two at once;
// a pass that is still running when another is asked for is skipped.
// ImportFile and ImportDirectory may be called from the owner's thread only.
// One importer at a time in the process: it sets up the process's database
// access, which ends with it, after every worker has been joined.
class TImporter {
public:
    static constexpr std::chrono::milliseconds TimerInterval{10000};

    // Reads the settings, starts the logs and the database access and loads
    // the device-input store; created disabled. A failure is logged and
    // raised as EImporter.
    explicit TImporter(TImporterOptions options);
    // Asks every worker to stop after its current file, joins them, then
    // ends the database access.
    ~TImporter();
    TImporter(const TImporter &) = delete;
    TImporter &operator=(const TImporter &) = delete;

    // Enables and disables the passes. Stop leaves running workers alone;
    // they are stopped and joined when the importer is destroyed.
    void Run();
    void Stop();
    bool Enabled() const;

    // One polling pass: new jobs, running jobs, finished workers; errors are
    // logged, never raised.
    void TimerCallback();

    // Queues the file as a new uploaded job that overwrites duplicates.
    void ImportFile(const std::string &fileName);
    // Queues every file (not folder) of the folder, in listing order.
    void ImportDirectory(const std::filesystem::path &folder);

    // Where the uploaded files lie.
    const std::filesystem::path &ImportFolder() const;

private:
    class TImpl;
    std::unique_ptr<TImpl> FImpl;
};

} // namespace importexport
