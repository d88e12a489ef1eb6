// Varnholt, the discharge summary report: started by the report server with
// a parameter file and a report item number.

#include "reports/varnholt/uVarnholt.h"
#include "reports/varnholt/uVarnholtRecords.h"

#include <memory>

int main(int argc, char **argv)
{
    reports::RegisterVarnholtClasses();
    const int exitCode = reports::ReportProgramMain(
        argc, argv, "Velto Discharge Summary Report", [] { return std::make_unique<reports::TVarnholt>(); },
        "Discharge summary report failed ");
    reports::UnRegisterVarnholtClasses();
    return exitCode;
}
