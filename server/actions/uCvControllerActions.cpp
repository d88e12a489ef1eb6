#include "server/actions/uCvControllerActions.h"

#include "server/actions/uCvActionCheckConnections.h"
#include "server/actions/uCvActionCheckLimits.h"
#include "server/actions/uCvActionCheckR3300Link.h"
#include "server/actions/uCvActionMonitorCommands.h"
#include "server/actions/uCvActionMonitorTimeSync.h"
#include "server/actions/uCvActionStartDownloads.h"
#include "server/state/uR3300OnlineStateManager.h"
#include "server/settings/uServerParameters.h"

#include <memory>

void RegisterControllerActions()
{
    TCvActionRegistry::Register(TCvActionMonitorTimeSync::GetActionIdentifier(), [] {
        return std::make_unique<TCvActionMonitorTimeSync>(TimeSyncOptionsFromServerParameters(ServerParameters()));
    });
    RegisterAction<TActionSetTime>();
    RegisterAction<TActionGetMonitorFirmwareVersion>();
    RegisterAction<TActionDisableMonitorNotification>();
    RegisterAction<TActionStartDownloads>();
    TCvActionRegistry::Register(TCvActionCheckLimits::GetActionIdentifier(), [] {
        return std::make_unique<TCvActionCheckLimits>(ServerParameters().Log.LogMemories.load());
    });
    RegisterAction<TCvActionCheckConnections>();
    // The register lives from here to the program's end.
    TR3300OnlineStateManager::Singleton();
    RegisterAction<TCvActionCheckR3300Link>();
}
