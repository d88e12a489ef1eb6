/*
 * Registers the controller actions under their identifiers, so that they can be created by name.
 * Two of them need settings in their constructors and get their own factory; the others use
 * RegisterAction.
 */
#include "server/uCvControllerActions.h"

#include "server/uCvActionCheckConnections.h"
#include "server/uCvActionCheckLimits.h"
#include "server/uCvActionCheckR3300Link.h"
#include "server/uCvActionMonitorCommands.h"
#include "server/uCvActionMonitorTimeSync.h"
#include "server/uCvActionStartDownloads.h"
#include "server/uR3300OnlineStateManager.h"
#include "server/uServerParameters.h"

#include <memory>

void RegisterControllerActions()
{
    // The settings are read inside the factory, so each action made takes the values of that
    // moment, not those at registration.
    TCvActionRegistry::Register(TCvActionMonitorTimeSync::GetActionIdentifier(), [] {
        return std::make_unique<TCvActionMonitorTimeSync>(TimeSyncOptionsFromServerParameters(ServerParameters()));
    });
    RegisterAction<TActionSetTime>();
    RegisterAction<TActionGetMonitorFirmwareVersion>();
    RegisterAction<TActionDisableMonitorNotification>();
    RegisterAction<TActionStartDownloads>();
    TCvActionRegistry::Register(TCvActionCheckLimits::GetActionIdentifier(), [] {
        // The flag is loaded once per action, which then keeps that value.
        return std::make_unique<TCvActionCheckLimits>(ServerParameters().Log.LogMemories.load());
    });
    RegisterAction<TCvActionCheckConnections>();
    // The register lives from here to the program's end.
    TR3300OnlineStateManager::Singleton();
    RegisterAction<TCvActionCheckR3300Link>();
}
