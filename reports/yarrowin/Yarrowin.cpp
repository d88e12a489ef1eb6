// Yarrowin, the dashboard log report program: Yarrowin <parameter file> <report item>.

#include "reports/yarrowin/uYarrowin.h"

#include <memory>

int main(int argc, char **argv)
{
    return reports::ReportProgramMain(argc, argv, "Yarrowin", [] { return std::make_unique<reports::TYarrowin>(); });
}
