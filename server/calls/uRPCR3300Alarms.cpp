#include "server/calls/uRPCR3300Operations.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroLog.h"
#include "model/events/uCvEvent.h"
#include "model/sites/uFailureType.h"
#include "model/sites/uSiteLog.h"
#include "server/alarms/uCvAlarmMgr.h"
#include "server/calls/uCvHandlerRecords.h"
#include "server/calls/uRPCR3300Handler.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerServices.h"

#include <array>
#include <string>

namespace server {

namespace {

void ReplyBoolean(TRPCR3300Handler &h, bool value)
{
    const auto writer = h.NewWriter(true);
    writer->AddBoolean(value);
    writer->Commit();
}

void ReplyItems(TRPCR3300Handler &h, const TItems &items)
{
    const auto writer = h.NewWriter(true);
    writer->AddItems(items);
    writer->Commit();
}

int ReadInteger(TRPCR3300Handler &h)
{
    return h.NewReader()->GetInteger();
}

void ReadBoolean(TRPCR3300Handler &h)
{
    h.NewReader()->GetBoolean();
}

// ---- alarms and events ----

// The alarm threads publish their caches on the notification connections;
// the reply only acknowledges the request.
void RequestEventCache(TRPCR3300Handler &h)
{
    ReadBoolean(h);
    h.Services().Alarms().RequestEventCache();
    ReplyBoolean(h, true);
}

void GetPresentEvents(TRPCR3300Handler &h)
{
    ReadBoolean(h);
    TCvEvents events;
    h.Services().Alarms().GetPresentEvents(events);
    ReplyItems(h, events);
}

// Queued for the alarm threads: True means accepted, also for an id no
// event has.
void ClearAlarm(TRPCR3300Handler &h)
{
    const int eventId = ReadInteger(h);
    h.Services().Alarms().ClearAlarm(eventId);
    ReplyBoolean(h, true);
}

void ArchiveAlarms(TRPCR3300Handler &h)
{
    TIntegerList eventIds;
    h.NewReader()->GetIntegers(eventIds);
    if (eventIds.Count() > 0)
        h.Services().Alarms().ArchiveAlarms(eventIds);
    ReplyBoolean(h, true);
}

// A call the server has no effect for is refused by name rather than
// answered True, so the operator is not told that something was done.
// Its parameter is still read, so a wrongly typed one gets the reader's
// error like any other call's.
[[noreturn]] void RefuseUnsupported(const std::string &call)
{
    KroLog("[" + call + "] is not supported; nothing changed", kltNormal);
    throw Exception(call + " is not supported");
}

void DeferAlarm(TRPCR3300Handler &h)
{
    h.Services().Alarms().DeferAlarm(ReadInteger(h));
    RefuseUnsupported("RPC_DEFERALARM_V2");
}

void ArchiveEntireSite(TRPCR3300Handler &h)
{
    h.Services().Alarms().ArchiveEntireSite(ReadInteger(h));
    RefuseUnsupported("RPC_ARCHIVEENTIRESITE_V2");
}

void ArchiveAutoCleared(TRPCR3300Handler &h)
{
    h.Services().Alarms().ArchiveAutoClearedAlarms(ReadInteger(h));
    RefuseUnsupported("RPC_ARCHIVEAUTOCLEARED_V2");
}

void ForceAutoClear(TRPCR3300Handler &h)
{
    ReadBoolean(h);
    h.Services().Alarms().ForceAutoClear();
    RefuseUnsupported("RPC_FORCEAUTOCLEAR");
}

void ClearMonitorAlarms(TRPCR3300Handler &h)
{
    h.GetEngine().Catalogue().ClearMonitorAlarms(ReadInteger(h));
    RefuseUnsupported("CLEAR_MONITOR_ALARMS");
}

// Nothing settles what this would count, so no number is made up.
void CountMonitorAlarms(TRPCR3300Handler &h)
{
    ReadInteger(h);
    RefuseUnsupported("RPC_COUNT_MONITOR_ALARMS");
}

// ---- site logs ----

void GetSiteLogFailureTypes(TRPCR3300Handler &h)
{
    ReadBoolean(h);
    TFailureTypes types;
    h.GetEngine().Catalogue().GetSiteLogFailureTypes(types);
    ReplyItems(h, types);
}

// An unknown key answers a missing record.
void GetSiteLog(TRPCR3300Handler &h)
{
    const std::unique_ptr<TSiteLog> log = h.GetEngine().Catalogue().GetSiteLog(ReadInteger(h));
    const auto writer = h.NewWriter(true);
    writer->AddItem(log.get());
    writer->Commit();
}

// Both ends are included.
void GetSiteLogs(TRPCR3300Handler &h)
{
    int r3300Id = 0;
    TDateTime from, to;
    {
        const auto reader = h.NewReader();
        r3300Id = reader->GetInteger();
        from = reader->GetDateTime();
        to = reader->GetDateTime();
    }
    TSiteLogs logs;
    h.GetEngine().Catalogue().GetSiteLogs(r3300Id, logs, from, to);
    ReplyItems(h, logs);
}

void SaveSiteLog(TRPCR3300Handler &h)
{
    const auto log = RecordAs<TSiteLog>(h.NewReader()->GetItem());
    h.GetEngine().Catalogue().SaveSiteLog(*log);
    ReplyBoolean(h, true);
}

void DeleteSiteLog(TRPCR3300Handler &h)
{
    h.GetEngine().Catalogue().DeleteSiteLog(ReadInteger(h));
    ReplyBoolean(h, true);
}

const std::array Operations{
    TR3300OperationEntry{"RPC_REQUEST_EVENT_CACHE", RequestEventCache},
    TR3300OperationEntry{"RPC_GET_PRESENT_EVENTS", GetPresentEvents},
    // Clearing from either screen that offers it.
    TR3300OperationEntry{"RPC_CLEARALARM_V2", ClearAlarm,
                         ForAnyAction({ACTION_ALARM_STATUS_CLEAR, ACTION_REALTIME_CLEAR_ALARMS})},
    TR3300OperationEntry{"RPC_ARCHIVEALARMS_V2", ArchiveAlarms, ForAnyAction({ACTION_ALARM_STATUS_ARCHIVE})},
    TR3300OperationEntry{"RPC_DEFERALARM_V2", DeferAlarm},
    TR3300OperationEntry{"RPC_ARCHIVEENTIRESITE_V2", ArchiveEntireSite},
    TR3300OperationEntry{"RPC_ARCHIVEAUTOCLEARED_V2", ArchiveAutoCleared},
    TR3300OperationEntry{"RPC_FORCEAUTOCLEAR", ForceAutoClear},
    TR3300OperationEntry{"CLEAR_MONITOR_ALARMS", ClearMonitorAlarms},
    TR3300OperationEntry{"RPC_COUNT_MONITOR_ALARMS", CountMonitorAlarms},
    TR3300OperationEntry{"RPC_GET_SITE_LOG_FAILURE_TYPES", GetSiteLogFailureTypes},
    TR3300OperationEntry{"RPC_GET_SITE_LOG", GetSiteLog},
    // Each of reading and writing site logs is a right of its own.
    TR3300OperationEntry{"RPC_GET_SITE_LOGS", GetSiteLogs, ForAnyAction({ACTION_SITE_CONFIG_LOG_VIEW})},
    TR3300OperationEntry{"RPC_SAVE_SITE_LOG", SaveSiteLog, ForAnyAction({ACTION_SITE_CONFIG_LOG_ADD})},
    TR3300OperationEntry{"RPC_DELETE_SITE_LOG", DeleteSiteLog, ForAnyAction({ACTION_SITE_CONFIG_LOG_DELETE})},
};

} // namespace

std::span<const TR3300OperationEntry> R3300AlarmOperations()
{
    return Operations;
}

} // namespace server
