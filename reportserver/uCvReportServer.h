#pragma once

#include "KroShare/uServiceShell.h"
#include "reportserver/uReportLauncher.h"
#include "reportserver/uReportServerNamespace.h"

namespace reportserver {

// The program CvReportServer: a foreground daemon by default (a systemd unit
// runs it; SIGTERM or SIGINT stops it, SIGUSR1 pauses and SIGUSR2 continues
// it), or the small window with "-app". Both create one report launcher,
// start and stop it and report what happens to the operating system's log.

// The program's switches, each found among the arguments in any letter case.
struct TReportServerCommandLine {
    bool WindowMode = false;      // "-app": the window instead of the daemon
    bool Debug = false;           // "-debug": the window's test controls
    bool StatsFullSpeed = false;  // "-ds": the discharge-summary thread at full speed
};

// The switches of the running program.
TReportServerCommandLine ReportServerCommandLine();

// The report server's texts in the operating system's log
// ("CvReportServer").
extern const TServiceTexts ReportServerServiceTexts;

// The service events of the report server around one launcher (see
// TServiceShell); Pause and Continue keep the launcher's running-program
// records and schedules. The launcher frees its log writer with itself, so
// the stop event is written after it has gone, through a writer of its own
// into the same folder. The thread that makes it owns it.
class TCvReportServer : public TServiceShell<TReportLauncher, TReportLauncherOptions> {
public:
    explicit TCvReportServer(TReportLauncherOptions options);

    // The launcher from Start to Stop, else nullptr.
    TReportLauncher *Launcher() const { return Core(); }
};

// Runs the report server as a daemon on the calling (main) thread: starts
// it, ticks the launcher every TReportLauncher::TimerInterval while it is
// enabled, pauses on SIGUSR1, continues on SIGUSR2 and stops on SIGTERM or
// SIGINT. Answers the exit code: 0 when the stop ran through, 1 after a
// failed start or stop.
int RunReportServerDaemon(const TReportServerCommandLine &commandLine);

} // namespace reportserver
