// The import service program: a foreground daemon, or with "-app" the small
// window. See importexport/uImporterService.h.

#include "KroShare/uFbClient.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "importexport/uImporterService.h"
#include "importexport/ui/uImporterUI.h"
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
    // The stop signals stop the importer in order: its workers are joined
    // before its database access ends.
    FbLeaveStopSignalsToTheProgram();
    RegisterFrameworkClasses();
    RegisterModelClasses();
    RegisterServerClasses();
    const TImporterCommandLine commandLine = ImporterCommandLine();
    return commandLine.WindowMode ? RunImporterWindow(argc, argv) : RunImporterDaemon(commandLine.PassInterval);
}
