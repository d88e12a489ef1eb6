#include "importexport/uExporterService.h"

#include "KroShare/uKroSystem.h"

namespace importexport {

const TServiceTexts ExporterServiceTexts{.ApplicationName = "CvExporter",
                                         .ServiceName = "Velto Export Service",
                                         .StartedVersion = "Velto Report Export Service. Version ",
                                         .StopEvent = "Stop event, freed Export Service.",
                                         .NotStarted = "The export service is not started"};

TExporterCommandLine ExporterCommandLine()
{
    return {.WindowMode = CommandLineParameterSet("-app"),
            .Debug = CommandLineParameterSet("-debug"),
            .PassInterval = PassIntervalSwitch(TExporter::TimerInterval)};
}

int RunExporterDaemon(std::chrono::milliseconds passInterval)
{
    TCvExporter service{TExporterOptions()};
    return RunServiceDaemon(service, passInterval);
}

} // namespace importexport
