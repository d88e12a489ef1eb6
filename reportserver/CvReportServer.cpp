// The report server program: a foreground daemon, or with "-app" the small
// window. See reportserver/uCvReportServer.h.

#include "KroShare/uFbClient.h"
#include "platform/uOSLog.h"
#include "reportserver/uCvReportServer.h"
#include "reportserver/uReportLauncherThreadInfo.h"
#include "reportserver/ui/uReportLauncherForm.h"

using namespace kroshare;
using namespace reportserver;

int main(int argc, char **argv)
{
    platform::EchoOSLogOutsideTheJournal();
    // The stop signals stop the launcher in order, with its database access.
    FbLeaveStopSignalsToTheProgram();
    RegisterReportServerClasses();
    const TReportServerCommandLine commandLine = ReportServerCommandLine();
    return commandLine.WindowMode ? RunReportLauncherWindow(argc, argv, commandLine)
                                  : RunReportServerDaemon(commandLine);
}
