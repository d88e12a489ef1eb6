// The export service program: a foreground daemon, or with "-app" the small
// window. See importexport/uExporterService.h.

#include "KroShare/uFbClient.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "importexport/uExporterService.h"
#include "importexport/ui/uExporterGUI.h"
#include "model/uModelClasses.h"
#include "platform/uOSLog.h"
#include "server/uServerClasses.h"

using namespace kroshare;
using namespace model;
using namespace server;
using namespace importexport;

int main(int argc, char **argv)
{
    platform::EchoOSLogOutsideTheJournal();
    // The stop signals stop the exporter in order: its workers are joined
    // before its database access ends.
    FbLeaveStopSignalsToTheProgram();
    RegisterFrameworkClasses();
    RegisterModelClasses();
    RegisterServerClasses();
    const TExporterCommandLine commandLine = ExporterCommandLine();
    return commandLine.WindowMode ? RunExporterWindow(argc, argv, commandLine.Debug)
                                  : RunExporterDaemon(commandLine.PassInterval);
}
