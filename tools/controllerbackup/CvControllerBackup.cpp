// The controller backup program: a foreground daemon, or with "-app" the
// small window. See tools/controllerbackup/uControllerBackupService.h.

#include "KroShare/uFbClient.h"
#include "KroShare/uKroSystem.h"
#include "platform/uOSLog.h"
#include "tools/controllerbackup/uControllerBackupService.h"
#include "tools/controllerbackup/ui/uControllerBackupGUI.h"

using namespace kroshare;

int main(int argc, char **argv)
{
    platform::EchoOSLogOutsideTheJournal();
    // The stop signals end the worker before the database client goes.
    FbLeaveStopSignalsToTheProgram();
    return CommandLineParameterSet("-app") ? RunControllerBackupWindow(argc, argv) : RunControllerBackupDaemon();
}
