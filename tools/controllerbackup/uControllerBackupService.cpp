/*
 * Ties the backup to the generic service shell: the shell's texts, the options for the program's
 * own folder, and the daemon's entry point, which keeps the service object alive until the shell
 * returns.
 */
#include "tools/controllerbackup/uControllerBackupService.h"

#include "platform/uProgramFolder.h"

#include <chrono>

const TServiceTexts ControllerBackupServiceTexts{.ApplicationName = "CvControllerBackup",
                                                 .ServiceName = "Velto Controller Backup Service",
                                                 .StartedVersion = "Velto Controller Backup Service. Version ",
                                                 .StopEvent = "Stop event, freed Controller Export Service.",
                                                 .NotStarted = "The controller backup service is not started"};

TControllerBackupOptions ProgramControllerBackupOptions()
{
    // The other options keep their defaults: the process's clock, a look each second and no
    // ShowError. The window adds its own ShowError to these.
    return {.BaseFolder = platform::ProgramFolder()};
}

int RunControllerBackupDaemon()
{
    TCvControllerBackup service(ProgramControllerBackupOptions());
    // The interval only paces the shell's idle waits: the worker keeps its own time.
    return RunServiceDaemon(service, std::chrono::seconds(1));
}
