#include "server/uServerActions.h"

#include "server/uCvActionForceMonoblockLimitsUpdate.h"
#include "server/uCvActionGetEvents.h"
#include "server/uCvActionHeartbeat.h"
#include "server/uCvControllerActions.h"

void RegisterServerActions()
{
    RegisterAction<TCvActionHeartbeat>();
    RegisterAction<TCvActionGetEvents>();
    RegisterAction<TCvActionForceMonoblockLimitsUpdate>();
    RegisterControllerActions();
}
