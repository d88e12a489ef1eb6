#include "server/calls/uRPCScheduleHandler.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uItem.h"
#include "KroShare/uvpEventItem.h"
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "model/measurements/uR3302DownloadSummaryInfo.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/jobs/uCvJobManager.h"
#include "server/settings/uServerServices.h"

namespace server {

std::span<const TCvCall<TRPCScheduleHandler>> TRPCScheduleHandler::Calls()
{
    using H = TRPCScheduleHandler;
    // Queued downloads: the right to delete all covers one as well; the
    // queue's changes are priorities.
    static const TCvCall<H> calls[] = {
        {"RPC_SAVEVPEVENTS", &H::SaveVpEvents},
        {"RPC_COUNT_MEMORY_DOWNLOAD_MANAGER_ITEMS", &H::CountMemoryDownloadManagerItems},
        {"RPC_GETMEMORYDOWNLOADMANAGERITEMS", &H::GetMemoryDownloadManagerItems},
        {"RPC_UPDATE_MEMORYDOWNLOAD_ITEM", &H::UpdateMemoryDownloadItems,
         ForAnyAction({ACTION_MEMORY_DOWNLOAD_PRIORITY})},
        {"RPC_DELETE_MEMORYDOWNLOAD_ITEM", &H::DeleteMemoryDownloadItems,
         ForAnyAction({ACTION_MEMORY_DOWNLOAD_DELETE, ACTION_MEMORY_DOWNLOAD_DELETEALL})},
        {"RPC_GET_MEMORYDOWNLOAD_KEYS", &H::GetMemoryDownloadKeys},
        {"RPC_DELETEVPEVENTS", &H::DeleteVpEvents},
        {"RPC_GETVPEVENTSBYID", &H::GetVpEventsByID},
        {"RPC_GETNEXTID", &H::GetNextID},
        {"RPC_GETVPEVENTIDSBYRESOURCEID", &H::GetVpEventIDsByResourceID},
        // The server's status readings.
        {"RPC_STOP_STATUSREADING", &H::StopStatusReading, ForAdministrator()},
        {"RPC_GET_R3302_DATABASE_SUMMARY_TIMESTAMPS", &H::GetSummaryTimestamps},
        {"RPC_GET_R3302_MONITOR_SUMMARY_TIMESTAMPS", &H::GetSummaryTimestamps},
    };
    return calls;
}

void TRPCScheduleHandler::SaveVpEvents()
{
    TvpEventItems items;
    NewReader()->GetItems(items);
    GetEngine().Events().SaveVpEvents(items);
    const auto writer = NewWriter(true);
    writer->AddBoolean(true);
    writer->Commit();
}

void TRPCScheduleHandler::DeleteVpEvents()
{
    TvpEventItems items;
    NewReader()->GetItems(items);
    GetEngine().Events().DeleteVpEvents(items);
    const auto writer = NewWriter(true);
    writer->AddBoolean(true);
    writer->Commit();
}

void TRPCScheduleHandler::GetVpEventsByID()
{
    TIntegerList keys;
    NewReader()->GetIntegers(keys);
    TvpEventItems items;
    GetEngine().Events().GetVpEventsByID(keys, items);
    const auto writer = NewWriter(true);
    writer->AddItems(items);
    writer->Commit();
}

void TRPCScheduleHandler::GetVpEventIDsByResourceID()
{
    int resourceId = 0;
    TDateTime start, end;
    {
        const auto reader = NewReader();
        resourceId = reader->GetInteger();
        start = reader->GetDateTime();
        end = reader->GetDateTime();
    }
    TIntegerList keys;
    GetEngine().Events().GetVpEventIDsByResourceID(keys, resourceId, start, end);
    const auto writer = NewWriter(true);
    writer->AddIntegers(keys);
    writer->Commit();
}

void TRPCScheduleHandler::GetNextID()
{
    const std::string className = NewReader()->GetParam();
    const TItemClass itemClass = ItemClassByName(className);
    if (!itemClass)
        throw EClassNotFound("Class " + className + " not found");
    const int key = GetEngine().Catalogue().NewPrimaryKey(itemClass, 1);
    const auto writer = NewWriter(true);
    writer->AddInteger(key);
    writer->Commit();
}

void TRPCScheduleHandler::CountMemoryDownloadManagerItems()
{
    const int r3300Id = NewReader()->GetInteger();
    const int count = Services().Jobs().CountQueueItems(r3300Id);
    const auto writer = NewWriter(true);
    writer->AddInteger(count);
    writer->Commit();
}

void TRPCScheduleHandler::GetMemoryDownloadManagerItems()
{
    TDateTime since = NewReader()->GetDateTime();
    TCvMemoryDownloadQueueItems jobs;
    Services().Jobs().AssignCurrentQueueItems(jobs, since);
    const auto writer = NewWriter(true);
    writer->AddItems(jobs);
    writer->AddDateTime(since);
    writer->Commit();
}

void TRPCScheduleHandler::GetMemoryDownloadKeys()
{
    // The request's boolean means nothing; it is taken off the stream all the same.
    NewReader()->GetBoolean();
    TIntegerList keys;
    Services().Jobs().GetMemoryDownloadKeys(keys);
    const auto writer = NewWriter(true);
    writer->AddIntegers(keys);
    writer->Commit();
}

void TRPCScheduleHandler::UpdateMemoryDownloadItems()
{
    TCvMemoryDownloadQueueItems jobs;
    NewReader()->GetItems(jobs);
    Services().Jobs().UpdateDownloadItems(jobs);
}

void TRPCScheduleHandler::DeleteMemoryDownloadItems()
{
    TCvMemoryDownloadQueueItems jobs;
    NewReader()->GetItems(jobs);
    Services().Jobs().DeleteDownloadItems(jobs);
}

void TRPCScheduleHandler::StopStatusReading()
{
    Services().Jobs().StopStatusReading();
}

void TRPCScheduleHandler::GetSummaryTimestamps()
{
    {
        // Controller, from and to: nothing is stored to answer them with.
        const auto reader = NewReader();
        reader->GetInteger();
        reader->GetDateTime();
        reader->GetDateTime();
    }
    const TR3302DownloadSummaryInfoes none;
    const auto writer = NewWriter(true);
    writer->AddItems(none);
    writer->Commit();
}

} // namespace server
