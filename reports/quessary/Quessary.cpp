// Quessary, the discharge activity report: started by the report server
// with a parameter file and a report item number.

#include "reports/quessary/uQuessary.h"
#include "reports/quessary/uQuessaryRecords.h"

#include <memory>

int main(int argc, char **argv)
{
    reports::RegisterQuessaryClasses();
    const int exitCode = reports::ReportProgramMain(
        argc, argv, "Velto Discharge Activity Report", [] { return std::make_unique<reports::TQuessary>(); },
        "Discharge activity report failed ");
    reports::UnRegisterQuessaryClasses();
    return exitCode;
}
