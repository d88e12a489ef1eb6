#include "protocol/uCvServerModule.h"

#include "model/jobs/uCvMemoryDownloadQueueItem.h"

namespace protocol {

int TCvServerModule::CountMemoryDownloadManagerItems(int r3300Id)
{
    int count = 0;
    FConnection->Call(
        "RPC_COUNT_MEMORY_DOWNLOAD_MANAGER_ITEMS", [&](TCvParamWIndyCompression &w) { w.AddInteger(r3300Id); },
        [&](TCvParamRIndyCompression &r) { count = r.GetInteger(); });
    return count;
}

void TCvServerModule::GetMemoryDownloadManagerItems(TDateTime &lastSeen, TCvMemoryDownloadQueueItems &list)
{
    const TDateTime since = lastSeen;
    FConnection->Call(
        "RPC_GETMEMORYDOWNLOADMANAGERITEMS", [&](TCvParamWIndyCompression &w) { w.AddDateTime(since); },
        [&](TCvParamRIndyCompression &r) {
            r.GetItems(list);
            lastSeen = r.GetDateTime();
        });
}

void TCvServerModule::GetMemoryDownloadKeys(TIntegerList &keys)
{
    FConnection->Call(
        "RPC_GET_MEMORYDOWNLOAD_KEYS", [](TCvParamWIndyCompression &w) { w.AddBoolean(true); },
        [&](TCvParamRIndyCompression &r) { r.GetIntegers(keys); });
}

void TCvServerModule::DeleteDownloadQueueItems(const TCvMemoryDownloadQueueItems &items)
{
    FConnection->Call("RPC_DELETE_MEMORYDOWNLOAD_ITEM", [&](TCvParamWIndyCompression &w) { w.AddItems(items); });
}

void TCvServerModule::UpdateDownloadQueueItems(const TCvMemoryDownloadQueueItems &items)
{
    FConnection->Call("RPC_UPDATE_MEMORYDOWNLOAD_ITEM", [&](TCvParamWIndyCompression &w) { w.AddItems(items); });
}

void TCvServerModule::ForceSiteMemoryCheck(int r3300Id, int stringNumber, const TIntegerList &memoryTypes,
                                           bool deleteAfterDownload)
{
    FConnection->Call(
        "RPC_FORCESITEMEMORYCHECK",
        [&](TCvParamWIndyCompression &w) {
            w.AddInteger(r3300Id);
            w.AddInteger(stringNumber);
            w.AddIntegers(memoryTypes);
            w.AddBoolean(deleteAfterDownload);
        },
        [](TCvParamRIndyCompression &r) { r.GetBoolean(); });
}

void TCvServerModule::PostponeStartupMemoryDownloads()
{
    FConnection->Call(
        "RPC_POSTPONE_STARTUP_MEMORY_DOWNLOADS", [](TCvParamWIndyCompression &w) { w.AddBoolean(true); },
        [](TCvParamRIndyCompression &r) { r.GetBoolean(); });
}

} // namespace protocol
