// Sellomar, the site log report program: Sellomar <parameter file> <report item>.

#include "reports/sellomar/uSellomar.h"

#include <memory>

int main(int argc, char **argv)
{
    return reports::ReportProgramMain(argc, argv, "SiteReport", [] { return std::make_unique<reports::TSellomar>(); });
}
