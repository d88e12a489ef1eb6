// Pellinor, the site alarm history report: started by the report server
// with a parameter file and a report item number.

#include "reports/pellinor/uAlarmHistoryRecords.h"
#include "reports/pellinor/uPellinor.h"

#include <memory>

int main(int argc, char **argv)
{
    RegisterPellinorClasses();
    return reports::ReportProgramMain(argc, argv, "System Alarm Report",
                                      [] { return std::make_unique<reports::TPellinor>(); });
}
