// The monitoring server program: a foreground daemon, or with "-app" the
// small window. See server/uCvMonitorServer.h.

#include "platform/uProgramFolder.h"
#include "server/uCvMonitorServer.h"
#include "server/uServerParameters.h"

#include <iostream>

namespace {

int WindowModeNotBuilt()
{
    std::cerr << "CvMonitorServer: the window (-app) is not part of this build; without -app the server runs as a "
                 "daemon\n";
    return 1;
}

} // namespace

int main()
{
    EchoOSLogOutsideTheJournal();
    const TServerCommandLine commandLine = ParseServerCommandLine(platform::CommandLineArguments());
    if (!PrepareServerProgram()) {
        StopLogWriter();
        return 1;
    }
    const int exitCode = commandLine.WindowMode ? WindowModeNotBuilt() : RunServerDaemon(commandLine);
    StopLogWriter();
    return exitCode;
}
