/*
 * Finds controllers whose limits differ from the stored ones and schedules a download for them.
 * The ids are copied first, then each controller is filtered, asked for its version and compared
 * with the database. The run needs the engine lent through SetRunner, and an exception from any
 * step leaves the loop and ends in TryAction.
 */
#include "server/actions/uCvActionCheckLimits.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uIntegerList.h"
#include "model/sites/uCvR3300.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/controllers/r3302/uR3302Procedures.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerServices.h"

#include <vector>

namespace server {

namespace {

constexpr int R3302Model = 2;
constexpr int EveryString = -2;
constexpr int LimitsDownload = 4;

// The controllers not deleted, copied under the registry's lock.
std::vector<int> Controllers(TCvR3300Mgr &registry)
{
    // Only ids leave this function: the list holds the registry's lock until the return, so the
    // slow controller reads that follow run without it, and no record pointer is used after the
    // lock is gone.
    std::vector<int> ids;
    const TCvR3300List list(registry);
    for (const TCvR3300 *r3300 : list->Records())
        if (!r3300->GetDeleted())
            ids.push_back(r3300->GetR3300ID());
    return ids;
}

} // namespace

TCvActionCheckLimits::TCvActionCheckLimits(const TServerServices &services, bool logMemories)
    : TCvActionControllerFlag(GetActionIdentifier()), FServices(services), FLogMemories(logMemories)
{
}

void TCvActionCheckLimits::DoTryAction()
{
    TCvR3300Mgr &registry = FServices.Controllers();
    for (const int id : Controllers(registry)) {
        // Both tests come before the version read, so a disabled controller or another model is
        // not contacted.
        if (!registry.IsCommsEnabled(id) || registry.GetMonitorType(id) != R3302Model)
            continue;
        LogLine("Checking monitor:" + std::to_string(id));
        const int monitorVersion = TR3302Procedures::GetLimitsVersion(FEngine->Services(), id);
        const int databaseVersion = FEngine->RealTime().GetLimitsVersionFromDatabase(id);
        LogLine("------Monitor Limits Version:" + std::to_string(monitorVersion) +
                "   Database Limits Version:" + std::to_string(databaseVersion));
        // Any difference counts, not just an older controller: 7 against 8 and 8 against 7 both
        // lead to a download.
        if (monitorVersion == databaseVersion)
            continue;
        LogLine("---------Scheduling limits download for monitor:" + std::to_string(id));
        TIntegerList types;
        types.Add(LimitsDownload);
        // The string number -2 addresses the whole controller, and the type list limits the
        // download to the limits.
        FEngine->Commands().ForceSiteMemoryDownload(id, EveryString, types, false);
    }
}

void TCvActionCheckLimits::LogLine(const std::string &text) const
{
    // The switch silences only the log lines; the comparison and the download go on regardless.
    if (FLogMemories)
        Log("[LimitsCheck]" + text, ltDebug);
}

} // namespace server
