#pragma once

#include <string>
#include <vector>

#include "server/settings/uServerNamespace.h"

namespace server {

// The program CvMonitorServer: a foreground daemon by default (a systemd
// unit runs it; SIGTERM or SIGINT stops it), or the small window with "-app".
// Both create one server manager, start it and stop it.

// The program's switches, each found among the arguments in any letter case.
struct TServerCommandLine {
    bool WindowMode = false;         // "-app": the window instead of the daemon
    bool StartAtOnce = false;        // "-start": the window starts the server at once
    bool DebugBatteryModel = false;  // "-debug": one more built-in battery model on an empty database
};

TServerCommandLine ParseServerCommandLine(const std::vector<std::string> &arguments);

// What comes before either shell: the record classes, the settings of
// CvMonitorServer.ini (with the check file, the log writer and the server's
// folders) and the call-stack method of exception logs. False when the
// settings could not be loaded: the reason is in the operating system's log
// and the program must end at once.
bool PrepareServerProgram();

// Runs the server as a daemon on the calling (main) thread until SIGTERM or
// SIGINT, and answers the exit code: 0 when the stop ran through, 1 after a
// failed start or stop. The settings are loaded.
int RunServerDaemon(const TServerCommandLine &commandLine);

} // namespace server
