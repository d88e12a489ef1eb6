#pragma once

#include "KroShare/uKroExceptions.h"
#include "server/settings/uServerNamespace.h"

namespace model {
class TR3300MBStringList;
} // namespace model

namespace server {

class TCvVirtualSiteManagement;

KRO_DECLARE_EXCEPTION(ER3300VirtualSiteAdapter, Exception);

// Builds the site structure of a new R3300 from the strings it has
// configured: one group "System1" holding every string, with its monoblock
// locations and the string's own inputs.
//
// One object serves one build on one thread.
class TR3300VirtualSiteAdapter {
public:
    // Fills `siteMgr`, which must outlive the adapter and hold the
    // controller and the query layer.
    explicit TR3300VirtualSiteAdapter(TCvVirtualSiteManagement &siteMgr) : FSiteMgr(siteMgr) {}

    // "Site already build, R3300ID=<key>" when the manager holds string
    // groups. Otherwise reads the configured strings, adds them and saves
    // the structure; any failure on the way raises "Unable to create Battery
    // monitor configuration." followed by its message, and saves nothing.
    void Build();
    // Adds the strings, in list order, to group 1 (made when missing and
    // described "System1"): each with its monoblocks, then its current
    // input where a current transducer is configured, its string voltage,
    // and its ambient temperature where a temperature transducer is.
    void CreateLinksForGroup(const TR3300MBStringList &strings);

private:
    TCvVirtualSiteManagement &FSiteMgr;
};

} // namespace server
