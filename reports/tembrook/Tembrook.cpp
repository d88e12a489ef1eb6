// Tembrook, the string history report: started by the report server with a
// parameter file and a report item number.

#include "reports/tembrook/uTembrook.h"
#include "reports/tembrook/uTembrookClasses.h"

#include <memory>

int main(int argc, char **argv)
{
    reports::RegisterTembrookClasses();
    const int exitCode = reports::ReportProgramMain(
        argc, argv, "Velto String History Report", [] { return std::make_unique<reports::TTembrook>(); },
        "Velto String History Report failed: ");
    reports::UnRegisterTembrookClasses();
    return exitCode;
}
