#include "importexport/uImporterService.h"

#include "KroShare/uKroSystem.h"

namespace importexport {

const TServiceTexts ImporterServiceTexts{.ApplicationName = "CvImporter",
                                         .ServiceName = "Velto Import Service",
                                         .StartedVersion = "Velto Report Import Service. Version ",
                                         .StopEvent = "Stop event, freed Import Service.",
                                         .NotStarted = "The import service is not started"};

TImporterCommandLine ImporterCommandLine()
{
    return {.WindowMode = CommandLineParameterSet("-app"), .PassInterval = PassIntervalSwitch(TImporter::TimerInterval)};
}

int RunImporterDaemon(std::chrono::milliseconds passInterval)
{
    TCvImporter service{TImporterOptions()};
    return RunServiceDaemon(service, passInterval);
}

} // namespace importexport
