// The monitoring server program: a foreground daemon, or with "-app" the
// small window. See server/uCvMonitorServer.h.

#include "platform/uOSLog.h"
#include "platform/uProgramFolder.h"
#include "server/uCvMonitorServer.h"
#include "server/settings/uServerParameters.h"
#include "server/ui/uCvVeltoServerGUI.h"

using namespace server;

int main(int argc, char **argv)
{
    platform::EchoOSLogOutsideTheJournal();
    const TServerCommandLine commandLine = ParseServerCommandLine(platform::CommandLineArguments());
    if (!PrepareServerProgram()) {
        StopLogWriter();
        return 1;
    }
    const int exitCode = commandLine.WindowMode ? RunServerWindow(argc, argv, commandLine.StartAtOnce)
                                                : RunServerDaemon(commandLine);
    StopLogWriter();
    return exitCode;
}
