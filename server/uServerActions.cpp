#include "server/uServerActions.h"

#include "server/uCvActionHeartbeat.h"

void RegisterServerActions()
{
    RegisterAction<TCvActionHeartbeat>();
}
