/*
 * Fills the action registry that TCvActionRegistry fronts, all from one call to
 * RegisterServerActions. Some classes are registered by type alone through RegisterAction; the
 * housekeeping ones each register a factory under their action identifier, and the controller
 * actions come from their own registration function. No action is created here: a factory builds a
 * new one from the TServerServices it is handed.
 */
#include "server/actions/uServerActions.h"

#include "server/actions/uCvActionCheckMailServer.h"
#include "server/actions/uCvActionDiskSpace.h"
#include "server/actions/uCvActionForceMonoblockLimitsUpdate.h"
#include "server/actions/uCvActionGetEvents.h"
#include "server/actions/uCvActionHeartbeat.h"
#include "server/actions/uCvActionLogClean.h"
#include "server/actions/uCvActionTransactionCount.h"
#include "server/actions/uCvControllerActions.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <memory>

namespace server {

namespace {

// The server's own upkeep; each action takes the settings as they are when
// it is queued.
void RegisterHousekeepingActions()
{
    // None of these factories captures anything, so registering needs no services or settings to
    // exist yet. Whatever an action needs must come from the argument; capturing a settings value
    // here would freeze it at registration.
    TCvActionRegistry::Register(TCvActionDiskSpace::GetActionIdentifier(), [](const TServerServices &services) {
        return std::make_unique<TCvActionDiskSpace>(services,
                                                    DiskSpaceOptionsFromServerParameters(services.Settings()));
    });
    // The directory is looked up again for each action made.
    TCvActionRegistry::Register(TCvActionLogClean::GetActionIdentifier(), [](const TServerServices &services) {
        return std::make_unique<TCvActionLogClean>(services.Settings().Directories.Log);
    });
    TCvActionRegistry::Register(TCvActionTransactionCount::GetActionIdentifier(), [](const TServerServices &services) {
        return std::make_unique<TCvActionTransactionCount>(
            TransactionCountOptionsFromServerParameters(services.Settings()));
    });
    TCvActionRegistry::Register(TCvActionCheckMailServer::GetActionIdentifier(), [](const TServerServices &services) {
        return std::make_unique<TCvActionCheckMailServer>(services, services.Settings().Directories.Error);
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

} // namespace server
