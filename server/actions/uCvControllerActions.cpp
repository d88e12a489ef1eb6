/*
 * Fills the action registry with the controller actions, so that the queue can create them by
 * identifier. Requests for these identifiers are answered as unknown until this has run. Two
 * classes get a creation function of their own, because their constructors take the services and a
 * value drawn from the settings.
 */
#include "server/actions/uCvControllerActions.h"

#include "server/actions/uCvActionCheckConnections.h"
#include "server/actions/uCvActionCheckLimits.h"
#include "server/actions/uCvActionCheckR3300Link.h"
#include "server/actions/uCvActionMonitorCommands.h"
#include "server/actions/uCvActionMonitorTimeSync.h"
#include "server/actions/uCvActionStartDownloads.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <memory>

namespace server {

void RegisterControllerActions()
{
    TCvActionRegistry::Register(TCvActionMonitorTimeSync::GetActionIdentifier(), [](const TServerServices &services) {
        return std::make_unique<TCvActionMonitorTimeSync>(services,
                                                          TimeSyncOptionsFromServerParameters(services.Settings()));
    });
    RegisterAction<TActionSetTime>();
    RegisterAction<TActionGetMonitorFirmwareVersion>();
    RegisterAction<TActionDisableMonitorNotification>();
    RegisterAction<TActionStartDownloads>();
    TCvActionRegistry::Register(TCvActionCheckLimits::GetActionIdentifier(), [](const TServerServices &services) {
        // load() takes one reading when the queue creates the action; a change made while the
        // action waits does not alter the value passed here.
        return std::make_unique<TCvActionCheckLimits>(services, services.Settings().Log.LogMemories.load());
    });
    RegisterAction<TCvActionCheckConnections>();
    RegisterAction<TCvActionCheckR3300Link>();
}

} // namespace server
