#pragma once

#include "KroShare/uServiceShell.h"
#include "importexport/uExporter.h"
#include "importexport/uImportExportNamespace.h"

#include <chrono>

namespace importexport {

// The program CvExporter: a foreground daemon by default (a systemd unit
// runs it; SIGTERM or SIGINT stops it, SIGUSR1 pauses and SIGUSR2 continues
// it), or the small window with "-app". Both drive one TExporter through
// TCvExporter.

// The program's switches, each found among the arguments in any letter case.
struct TExporterCommandLine {
    bool WindowMode = false;  // "-app": the window instead of the daemon
    bool Debug = false;       // "-debug": the window shows its test group
    // "-passinterval=<milliseconds>": the daemon's time between passes.
    std::chrono::milliseconds PassInterval = TExporter::TimerInterval;
};

// The switches of the running program.
TExporterCommandLine ExporterCommandLine();

// The export service's texts in the operating system's log ("CvExporter").
extern const TServiceTexts ExporterServiceTexts;

// The service events of the export service around one exporter (see
// TServiceShell); its Stop turns the exporter's timer off, then frees it,
// which terminates and joins its workers. The thread that makes it owns it.
class TCvExporter : public TServiceShell<TExporter, TExporterOptions> {
public:
    explicit TCvExporter(TExporterOptions options) : TServiceShell(ExporterServiceTexts, std::move(options)) {}

    // The exporter from Start to Stop, else nullptr.
    TExporter *Exporter() const { return Core(); }
};

// Runs the export service as a daemon on the calling (main) thread until
// SIGTERM or SIGINT; answers the exit code (0 after a stop that ran
// through, 1 after a failed start or stop).
int RunExporterDaemon(std::chrono::milliseconds passInterval = TExporter::TimerInterval);

} // namespace importexport
