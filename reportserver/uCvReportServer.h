#pragma once

#include "reportserver/uReportLauncher.h"

#include <memory>
#include <string>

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

// The service events of the report server around one launcher: Start makes
// it when there is none and runs it; Stop stops and frees it; Pause and
// Continue stop and run the same launcher, which keeps its running-program
// records and schedules. Each event writes its outcome to the operating
// system's log under "CvReportServer".
//
// The thread that makes it owns it: it sends the events, ticks the launcher
// and destroys it (the launcher belongs to the thread that creates it).
class TCvReportServer {
public:
    explicit TCvReportServer(TReportLauncherOptions options);
    // A launcher still there is stopped and freed as by Stop.
    ~TCvReportServer();
    TCvReportServer(const TCvReportServer &) = delete;
    TCvReportServer &operator=(const TCvReportServer &) = delete;

    // Each answers whether the event succeeded; after a failure LastError
    // holds the message. A launcher whose creation failed is freed, so the
    // next Start makes a new one.
    bool Start();
    bool Stop();
    // Fail without a launcher.
    bool Pause();
    bool Continue();

    // The launcher from Start to Stop, else nullptr.
    TReportLauncher *Launcher() const { return FLauncher.get(); }
    const std::string &LastError() const { return FLastError; }

private:
    // Stops and frees the launcher, then logs the text to the process log.
    void FreeLauncher(const std::string &logText);
    bool Failed(const std::string &osText, const std::string &serviceText, const std::string &message);

    // Constant after construction.
    const TReportLauncherOptions FOptions;

    // The owning thread's.
    std::unique_ptr<TReportLauncher> FLauncher;
    std::string FLastError;
};

// Runs the report server as a daemon on the calling (main) thread: starts
// it, ticks the launcher every TReportLauncher::TimerInterval while it is
// enabled, pauses on SIGUSR1, continues on SIGUSR2 and stops on SIGTERM or
// SIGINT. Answers the exit code: 0 when the stop ran through, 1 after a
// failed start or stop.
int RunReportServerDaemon(const TReportServerCommandLine &commandLine);
