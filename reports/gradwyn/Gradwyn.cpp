// Gradwyn, the single monoblock report: started by the report server with a
// parameter file and a report item number.

#include "reports/gradwyn/uGradwyn.h"
#include "reports/gradwyn/uGradwynClasses.h"

#include <memory>

int main(int argc, char **argv)
{
    reports::RegisterGradwynClasses();
    const int exitCode = reports::ReportProgramMain(
        argc, argv, "VeltoGradwyn", [] { return std::make_unique<reports::TGradwyn>(); }, "Error: ");
    reports::UnRegisterGradwynClasses();
    return exitCode;
}
