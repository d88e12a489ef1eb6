// Stands in for the build of a controller's site structure until the
// site-structure units join this library: every build fails, so a save that
// asks for one takes its failure road.

#include "server/engine/uVeltoServerEngine.h"

void TVeltoServerEngine::BuildSiteForR3300(int r3300Id)
{
    throw EVeltoServerEngine("Unable to add system to database. Exception=site structure not available for R3300ID=" +
                             std::to_string(r3300Id));
}
