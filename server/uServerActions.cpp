#include "server/uServerActions.h"

#include "server/uCvActionGetEvents.h"
#include "server/uCvActionHeartbeat.h"

void RegisterServerActions()
{
    RegisterAction<TCvActionHeartbeat>();
    RegisterAction<TCvActionGetEvents>();
}
