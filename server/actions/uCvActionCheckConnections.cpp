/*
 * Tests communication with one controller or with all of them and writes the result to the status
 * cache. AcceptDataPacket settles which, and DoTryAction then calls CheckMonitor once for each
 * controller concerned. A controller is contacted only if its communication is enabled.
 */
#include "server/actions/uCvActionCheckConnections.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroUtils.h"
#include "model/sites/uCvR3300.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/state/uStatusCache.h"
#include "server/settings/uServerServices.h"

namespace server {

namespace {

constexpr int EveryController = -2;
constexpr int ControllerStatus = 1;
constexpr int StringStatus = 2;

// Gives every listed string the same status; an empty list changes nothing.
void SetStrings(TStatusCache &cache, int r3300Id, const TIntegerList &strings, const std::string &status)
{
    for (int i = 0; i < strings.Count(); ++i)
        cache.UpdateStatusItem(r3300Id, strings.Get(i), StringStatus, status);
}

} // namespace

bool TCvActionCheckConnections::AcceptDataPacket(const std::string &data)
{
    // "12" checks controller 12 alone, while "" or "abc" falls back to -2 and checks them all.
    // Setting -2 here also replaces an id kept from earlier data.
    if (!TryStrToInt(data, FMonitorID))
        FMonitorID = EveryController;
    return true;
}

void TCvActionCheckConnections::DoTryAction()
{
    // This engine lasts for the one run and is passed down to CheckMonitor; FEngine is not used.
    TVeltoServerEngine engine(FServices);
    if (FMonitorID != EveryController) {
        CheckMonitor(engine, FMonitorID);
        return;
    }
    TCvR3300s r3300s;
    engine.Sites().GetR3300sFromDB(r3300s, false);
    for (const TCvR3300 *r3300 : r3300s.Records())
        CheckMonitor(engine, r3300->GetR3300ID());
}

void TCvActionCheckConnections::CheckMonitor(TVeltoServerEngine &engine, int r3300Id) const
{
    const std::string id = std::to_string(r3300Id);
    Log("[CheckComms]For monitor:" + id, ltDebug);
    TIntegerList strings;
    TIntegerList blockRanges;
    engine.DeviceInputs().GetStringsAndMonoblockForSite(r3300Id, strings, blockRanges);
    TStatusCache &cache = FServices.StatusCache();
    // Asked first, so that a disabled controller shows "Disabled" and is not contacted.
    if (!FServices.Controllers().IsCommsEnabled(r3300Id)) {
        Log("[CheckComms]Comms are not enabled for:" + id, ltDebug);
        // Item 0 is the controller's own entry; the strings are updated under their own numbers.
        cache.UpdateStatusItem(r3300Id, 0, ControllerStatus, "Disabled");
        SetStrings(cache, r3300Id, strings, "Unknown");
    } else if (engine.Connections().CheckSiteComms(r3300Id)) {
        // The strings are left alone: an answer from the controller says nothing new about them.
        cache.UpdateStatusItem(r3300Id, 0, ControllerStatus, "Online");
    } else {
        Log("[CheckComms]Comms are not working for:" + id, ltDebug);
        cache.UpdateStatusItem(r3300Id, 0, ControllerStatus, "Offline");
        SetStrings(cache, r3300Id, strings, "Unknown");
    }
}

} // namespace server
