// Orrindale, the ohmic value report: started by the report server with a
// parameter file and a report item number.

#include "reports/orrindale/uOrrindale.h"
#include "reports/orrindale/uOrrindaleRecords.h"

#include <memory>

int main(int argc, char **argv)
{
    reports::RegisterOrrindaleClasses();
    const int exitCode = reports::ReportProgramMain(
        argc, argv, "VeltoOrrindale", [] { return std::make_unique<reports::TOrrindale>(); }, "Error: ");
    reports::UnRegisterOrrindaleClasses();
    return exitCode;
}
