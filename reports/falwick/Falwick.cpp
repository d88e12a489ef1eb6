// Falwick, the discharge report: started by the report server with a
// parameter file and a report item number.

#include "reports/falwick/uFalwick.h"
#include "reports/falwick/uFalwickDataTypes.h"

#include <memory>

int main(int argc, char **argv)
{
    reports::RegisterFalwickClasses();
    const int exitCode =
        reports::ReportProgramMain(argc, argv, "Velto Discharge Report",
                                   [] { return std::make_unique<reports::TFalwick>(); }, "Discharge report failed: ");
    reports::UnRegisterFalwickClasses();
    return exitCode;
}
