#include "server/uServerActions.h"

#include "server/uCvActionForceMonoblockLimitsUpdate.h"
#include "server/uCvActionGetEvents.h"
#include "server/uCvActionHeartbeat.h"

void RegisterServerActions()
{
    RegisterAction<TCvActionHeartbeat>();
    RegisterAction<TCvActionGetEvents>();
    RegisterAction<TCvActionForceMonoblockLimitsUpdate>();
}
