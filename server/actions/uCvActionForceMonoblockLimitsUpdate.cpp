/*
 * Passes one request for a limits download covering every string of the controller to the engine's
 * command interface, which does the rest.
 */
#include "server/actions/uCvActionForceMonoblockLimitsUpdate.h"

#include "KroShare/uIntegerList.h"
#include "server/engine/uVeltoServerEngine.h"

namespace server {

namespace {

constexpr int EveryString = -2;
constexpr int LimitsDownload = 4;

} // namespace

void TCvActionForceMonoblockLimitsUpdate::DoTryAction()
{
    TIntegerList types;
    types.Add(LimitsDownload);
    FEngine->Commands().ForceSiteMemoryDownload(R3300ID(), EveryString, types, false);
}

} // namespace server
