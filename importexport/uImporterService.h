#pragma once

#include "importexport/uImporter.h"

#include <chrono>
#include <memory>
#include <string>

// The program CvImporter: a foreground daemon by default (a systemd unit
// runs it; SIGTERM or SIGINT stops it, SIGUSR1 pauses and SIGUSR2 continues
// it), or the small window with "-app". Both drive one TImporter through
// TCvImporter.

// The program's switches, each found among the arguments in any letter case.
struct TImporterCommandLine {
    bool WindowMode = false;  // "-app": the window instead of the daemon
    // "-passinterval=<milliseconds>" (1 to 600000): the daemon's time between
    // the end of one polling pass and the start of the next, so that tests
    // of the whole program need not wait the service's ten seconds; any
    // other value keeps the default.
    std::chrono::milliseconds PassInterval = TImporter::TimerInterval;
};

// The switches of the running program.
TImporterCommandLine ImporterCommandLine();

// The service events of the import service around one importer: Start
// makes it when there is none and runs it; Stop stops and frees it; Pause
// and Continue stop and run the same importer. Each event writes its
// outcome to the operating system's log under "CvImporter" and, where the
// service says more, to the debugger output.
//
// The thread that makes it owns it: it sends the events, ticks the importer
// and destroys it (the importer belongs to the thread that creates it).
class TCvImporter {
public:
    explicit TCvImporter(TImporterOptions options);
    // An importer still there is stopped and freed as by Stop.
    ~TCvImporter();
    TCvImporter(const TCvImporter &) = delete;
    TCvImporter &operator=(const TCvImporter &) = delete;

    // Each answers whether the event succeeded; after a failure LastError
    // holds the message. An importer whose creation failed is freed, so the
    // next Start makes a new one.
    bool Start();
    bool Stop();
    // Fail without an importer.
    bool Pause();
    bool Continue();

    // The importer from Start to Stop, else nullptr.
    TImporter *Importer() const { return FImporter.get(); }
    const std::string &LastError() const { return FLastError; }

private:
    bool Failed(const std::string &osText, const std::string &serviceText, const std::string &message);

    // Constant after construction.
    const TImporterOptions FOptions;

    // The owning thread's.
    std::unique_ptr<TImporter> FImporter;
    std::string FLastError;
};

// Runs the import service as a daemon on the calling (main) thread: starts
// it, ticks the importer every pass interval while it is enabled,
// pauses on SIGUSR1, continues on SIGUSR2 and stops on SIGTERM or SIGINT.
// Answers the exit code: 0 when the stop ran through, 1 after a failed
// start or stop.
int RunImporterDaemon(std::chrono::milliseconds passInterval = TImporter::TimerInterval);
