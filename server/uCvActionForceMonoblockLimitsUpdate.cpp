/*
 * Decodes a controller id and a flag, then asks the engine for a download of that controller's
 * limits. AcceptDataPacket has to succeed before DoTryAction, which otherwise works with id 0.
 */
#include "server/uCvActionForceMonoblockLimitsUpdate.h"

#include "KroShare/uIntegerList.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/uCvActionParams.h"

namespace {

constexpr int EveryString = -2;
constexpr int LimitsDownload = 4;

} // namespace

bool TCvActionForceMonoblockLimitsUpdate::AcceptDataPacket(const std::string &data)
{
    if (data.empty())
        return false;
    const TActnGetEventsParams params = DecodeActnGetEventsParams(data);
    FR3300ID = params.ID;
    // Id 12 with the flag set gives controller 12 at priority 10.
    FPriority = params.Flag ? 10 : 20;
    return true;
}

void TCvActionForceMonoblockLimitsUpdate::DoTryAction()
{
    TIntegerList types;
    types.Add(LimitsDownload);
    FEngine->ForceSiteMemoryDownload(FR3300ID, EveryString, types, false);
}
