// The engine's build of a new R3300's site structure.

#include "server/engine/uVeltoServerEngine.h"

#include "KroShare/uCvVeltoLog.h"
#include "model/sites/uCvR3300.h"
#include "model/topology/uMonoblockStringGroup.h"
#include "server/engine/uCvVirtualSiteManagement.h"
#include "server/engine/uR3300VirtualSiteAdapter.h"
#include "server/engine/uVeltoServerOODB.h"
#include "server/engine/uVirtualSiteJoinManager.h"

// Loads the controller into a virtual site inside a transaction, then has the adapter build the
// structure from it. A controller that already has string groups is refused, so a second call
// cannot build over an existing structure. Failures, that refusal included, are logged under the
// controller's id and thrown on, so the caller still has to handle them.
void TVeltoServerEngine::BuildSiteForR3300(int r3300Id)
{
    try {
        std::unique_ptr<TCvR3300> r3300;
        TCvVirtualSiteManagement siteMgr;
        {
            TOODBTransaction transaction(*FOODB);
            r3300 = FOODB->GetR3300(r3300Id);
            siteMgr.SetOODB(*FOODB);
            siteMgr.SetR3300(*r3300);
        }
        if (!siteMgr.StringGroups().IsEmpty())
            throw EVeltoServerEngine("System: " + r3300->GetSiteName() + " already configured ");
        TVirtualSiteJoinManagerServer joinMgr(*this);
        joinMgr.SetR3300ID(r3300Id);
        TR3300VirtualSiteAdapter(siteMgr).Build();
    } catch (const std::exception &e) {
        Log(r3300Id, std::string("Unable to add system to database. Exception=") + e.what(), ltError);
        throw;
    }
}
