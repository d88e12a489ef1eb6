#pragma once

#include "KroShare/uServiceShell.h"
#include "importexport/uImportExportNamespace.h"
#include "importexport/uImporter.h"

#include <chrono>

namespace importexport {

// The program CvImporter: a foreground daemon by default (a systemd unit
// runs it; SIGTERM or SIGINT stops it, SIGUSR1 pauses and SIGUSR2 continues
// it), or the small window with "-app". Both drive one TImporter through
// TCvImporter.

// The program's switches, each found among the arguments in any letter case.
struct TImporterCommandLine {
    bool WindowMode = false;  // "-app": the window instead of the daemon
    // "-passinterval=<milliseconds>": the daemon's time between passes, so
    // that tests of the whole program need not wait the service's ten
    // seconds.
    std::chrono::milliseconds PassInterval = TImporter::TimerInterval;
};

// The switches of the running program.
TImporterCommandLine ImporterCommandLine();

// The import service's texts in the operating system's log ("CvImporter").
extern const TServiceTexts ImporterServiceTexts;

// The service events of the import service around one importer (see
// TServiceShell). The thread that makes it owns it.
class TCvImporter : public TServiceShell<TImporter, TImporterOptions> {
public:
    explicit TCvImporter(TImporterOptions options) : TServiceShell(ImporterServiceTexts, std::move(options)) {}

    // The importer from Start to Stop, else nullptr.
    TImporter *Importer() const { return Core(); }
};

// Runs the import service as a daemon on the calling (main) thread until
// SIGTERM or SIGINT; answers the exit code (0 after a stop that ran
// through, 1 after a failed start or stop).
int RunImporterDaemon(std::chrono::milliseconds passInterval = TImporter::TimerInterval);

} // namespace importexport
