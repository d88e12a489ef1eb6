/*
 * Decodes a download request while it is being queued and passes it to the engine's commands when
 * the queue thread runs the action. Unreadable data therefore fails at the requester's call,
 * before the action enters the queue.
 */
#include "server/actions/uCvActionStartDownloads.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uIntegerList.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/actions/uCvActionParams.h"

namespace server {

namespace {

constexpr int Every = -2;

} // namespace

bool TActionStartDownloads::AcceptDataPacket(const std::string &data)
{
    if (data.empty())
        return false;
    const TActnStartMemoryDownloads params = DecodeActnStartMemoryDownloads(data);
    FR3300ID = params.ControllerID;
    FStringNumber = params.StringNumber;
    FMemoryModes = params.MemoryTypes.GetCommaDelimited();
    FDeleteMemories = params.DeleteMemories;
    return true;
}

void TActionStartDownloads::DoTryAction()
{
    Log("[TActionStartDownloads][Memories]Download memories for monitor:" + std::to_string(FR3300ID) +
            " string:" + std::to_string(FStringNumber),
        ltDebug);
    TIntegerList types;
    types.SetCommaDelimited(FMemoryModes);
    // The order matters: with both values -2, the next branch would also match and pass -2 on as a
    // controller. Controller 5 with string -2 takes that second branch.
    if (FR3300ID == Every && FStringNumber == Every)
        FEngine->Commands().ForceSiteMemoryDownloadForAllR3300sAllStrings(types, FDeleteMemories);
    else if (FStringNumber == Every)
        FEngine->Commands().ForceSiteMemoryDownloadForAllStrings(FR3300ID, types, FDeleteMemories);
    else if (FR3300ID != Every)
        FEngine->Commands().ForceSiteMemoryDownload(FR3300ID, FStringNumber, types, FDeleteMemories);
}

} // namespace server
