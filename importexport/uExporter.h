#pragma once

#include "importexport/uImportExportNamespace.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroDateTime.h"
#include "platform/uProgramFolder.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace importexport {

// The exporter could not be created; the message says why.
KRO_DECLARE_EXCEPTION(EExporter, Exception);

struct TExporterOptions {
    // Exporter.ini, the credentials store, the trigger files and the Exports
    // folders lie here; the server's CvMonitorServer.ini beside it gives the
    // log folder and the database when Exporter.ini leaves them unset.
    std::filesystem::path BaseFolder = platform::ProgramFolder();
};

// The export service: at each pass it starts the due export request, hands
// the detail files of the running requests to its workers one per idle
// worker, finishes the requests whose files are all written (a client's into
// an archive in the complete folder, an automatic export's into a per-site
// folder), removes old requests, creates the automatic exports, takes one
// control job and answers the dump trigger.
//
// One thread owns it: the thread that creates it (which takes that thread's
// item access) runs, stops, ticks and destroys it. The owner calls
// TimerCallback every TimerInterval while it is enabled, never two at once.
// DumpSite, DumpAll and AddTestExportJob may be called from the owner's
// thread only. One exporter at a time in the process: it sets up the
// process's database access, which ends with it, after every worker has been
// joined.
class TExporter {
public:
    static constexpr std::chrono::milliseconds TimerInterval{2500};

    // Reads the settings, starts the log and the database access, prepares
    // the folders and creates the workers; created disabled. A failure is
    // logged and raised as EExporter.
    explicit TExporter(TExporterOptions options);
    // Terminates and joins every worker, then ends the database access.
    ~TExporter();
    TExporter(const TExporter &) = delete;
    TExporter &operator=(const TExporter &) = delete;

    // Enables and disables the passes.
    void Run();
    void Stop();
    bool Enabled() const;

    // One polling pass of seven guarded steps; errors are logged, never
    // raised.
    void TimerCallback();

    // A dump request of the site's data between start and end.
    void DumpSite(int site, TDateTime start, TDateTime end);
    // A dump request for every site with stored data.
    void DumpAll();
    // The automatic exports of now.
    void AddTestExportJob();

    const std::filesystem::path &WorkingFolder() const;
    const std::filesystem::path &CompleteFolder() const;
    const std::filesystem::path &DirectExportFolder() const;

private:
    class TImpl;
    std::unique_ptr<TImpl> FImpl;
};

} // namespace importexport
