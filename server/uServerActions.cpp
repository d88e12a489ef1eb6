/*
 * Fills the action registry with the actions the server runs. RegisterServerActions is the entry:
 * it registers three actions by their type alone, then the housekeeping actions with makers of
 * their own, and last the controller actions. The housekeeping makers work out an action's options
 * when they are called, not at registration.
 */
#include "server/uServerActions.h"

#include "server/uCvActionCheckMailServer.h"
#include "server/uCvActionDiskSpace.h"
#include "server/uCvActionForceMonoblockLimitsUpdate.h"
#include "server/uCvActionGetEvents.h"
#include "server/uCvActionHeartbeat.h"
#include "server/uCvActionLogClean.h"
#include "server/uCvActionTransactionCount.h"
#include "server/uCvControllerActions.h"
#include "server/uServerParameters.h"

#include <memory>

namespace {

// The server's own upkeep; each action takes the settings as they are when
// it is queued.
void RegisterHousekeepingActions()
{
    // The lambda calls ServerParameters() itself and captures nothing, so the registry holds no
    // reference to the settings.
    TCvActionRegistry::Register(TCvActionDiskSpace::GetActionIdentifier(), [] {
        return std::make_unique<TCvActionDiskSpace>(DiskSpaceOptionsFromServerParameters(ServerParameters()));
    });
    TCvActionRegistry::Register(TCvActionLogClean::GetActionIdentifier(), [] {
        return std::make_unique<TCvActionLogClean>(ServerParameters().Directories.Log);
    });
    TCvActionRegistry::Register(TCvActionTransactionCount::GetActionIdentifier(), [] {
        return std::make_unique<TCvActionTransactionCount>(
            TransactionCountOptionsFromServerParameters(ServerParameters()));
    });
    TCvActionRegistry::Register(TCvActionCheckMailServer::GetActionIdentifier(), [] {
        return std::make_unique<TCvActionCheckMailServer>(ServerParameters().Directories.Error);
    });
}

} // namespace

void RegisterServerActions()
{
    RegisterAction<TCvActionHeartbeat>();
    RegisterAction<TCvActionGetEvents>();
    RegisterAction<TCvActionForceMonoblockLimitsUpdate>();
    RegisterHousekeepingActions();
    RegisterControllerActions();
}
