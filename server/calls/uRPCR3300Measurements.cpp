#include "server/calls/uRPCR3300Operations.h"

#include "KroShare/uIntegerList.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "server/calls/uRPCR3300Handler.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerParameters.h"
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

void ReplyDateTime(TRPCR3300Handler &h, TDateTime value)
{
    const auto writer = h.NewWriter(true);
    writer->AddDateTime(value);
    writer->Commit();
}

int ReadController(TRPCR3300Handler &h)
{
    return h.NewReader()->GetInteger();
}

struct TControllerString {
    int R3300Id = 0;
    int StringNumber = 0;
};

TControllerString ReadControllerString(TRPCR3300Handler &h)
{
    const auto reader = h.NewReader();
    TControllerString read;
    read.R3300Id = reader->GetInteger();
    read.StringNumber = reader->GetInteger();
    return read;
}

// ---- stored measurements ----

void GetDatabaseEntryDateRange(TRPCR3300Handler &h)
{
    const int r3300Id = ReadController(h);
    TDateTime first, last;
    h.GetEngine().Events().GetDatabaseEntryDateRange(r3300Id, first, last);
    const auto writer = h.NewWriter(true);
    writer->AddDateTime(first);
    writer->AddDateTime(last);
    writer->Commit();
}

void GetFirstImpedanceMeassurement(TRPCR3300Handler &h)
{
    const TControllerString s = ReadControllerString(h);
    ReplyDateTime(h, h.GetEngine().Statistics().GetFirstImpedanceMeassurement(s.R3300Id, s.StringNumber));
}

void GetLastImpedanceMeassurement(TRPCR3300Handler &h)
{
    const TControllerString s = ReadControllerString(h);
    ReplyDateTime(h, h.GetEngine().Statistics().GetLastImpedanceMeassurement(s.R3300Id, s.StringNumber));
}

void GetFirstVoltageMeassurement(TRPCR3300Handler &h)
{
    const TControllerString s = ReadControllerString(h);
    ReplyDateTime(h, h.GetEngine().Statistics().GetFirstVoltageMeassurement(s.R3300Id, s.StringNumber));
}

void GetLastVoltageMeassurement(TRPCR3300Handler &h)
{
    const TControllerString s = ReadControllerString(h);
    ReplyDateTime(h, h.GetEngine().Statistics().GetLastVoltageMeassurement(s.R3300Id, s.StringNumber));
}

void GetLastEventTimestamp(TRPCR3300Handler &h)
{
    int deviceInputId = 0;
    std::string mode;
    {
        const auto reader = h.NewReader();
        deviceInputId = reader->GetInteger();
        mode = reader->GetParam();
    }
    ReplyDateTime(h, h.GetEngine().Events().GetLastEventTimestamp(deviceInputId, mode));
}

// The client matches a header it knows by its start time; the controller's
// clock and the stored one may differ by up to half a minute.
constexpr int HeaderMatchSeconds = 30;

void GetDeviceInputHeaderId(TRPCR3300Handler &h)
{
    int deviceInputId = 0;
    TDateTime start;
    std::string mode;
    {
        const auto reader = h.NewReader();
        deviceInputId = reader->GetInteger();
        start = reader->GetDateTime();
        mode = reader->GetParam();
    }
    const auto header = TDeviceInputDataHeader::Create();
    const bool found = h.GetEngine().Measurements().GetDeviceInputHeaderbyDate(deviceInputId, mode, start, *header,
                                                                               HeaderMatchSeconds);
    const auto writer = h.NewWriter(true);
    writer->AddInteger(found ? header->GetPrimaryKey() : 0);
    writer->Commit();
}

// A database failure raises, so the client is told rather than shown a day
// without data.
void GetDeviceInputsDateSpecificSummarys(TRPCR3300Handler &h)
{
    TDateTime day;
    TIntegerList deviceInputIds;
    {
        const auto reader = h.NewReader();
        day = reader->GetDateTime();
        reader->GetIntegers(deviceInputIds);
    }
    TDeviceInputSummarys summaries;
    h.GetEngine().Measurements().GetDeviceInputsDateSpecificSummarys(deviceInputIds, summaries, day);
    const auto writer = h.NewWriter(true);
    writer->AddItems(summaries);
    writer->Commit();
}

// ---- memories on the controller and downloads ----

void GetMemoryDownloadDischargeDate(TRPCR3300Handler &h)
{
    int r3300Id = 0, stringNumber = 0, triggerId = 0;
    {
        const auto reader = h.NewReader();
        r3300Id = reader->GetInteger();
        stringNumber = reader->GetInteger();
        triggerId = reader->GetInteger();
    }
    ReplyDateTime(h, h.GetEngine().Commands().GetDischargeDownloadDate(r3300Id, stringNumber, triggerId));
}

void CheckMonitorHasDischarges(TRPCR3300Handler &h)
{
    const int r3300Id = ReadController(h);
    ReplyBoolean(h, h.GetEngine().Commands().MonitorHasDischargeMemories(r3300Id));
}

// A refused deletion is the False reply, not an error.
void DeleteSiteMemories(TRPCR3300Handler &h)
{
    const int r3300Id = ReadController(h);
    ReplyBoolean(h, h.GetEngine().Commands().DeleteSiteMemories(r3300Id));
}

// The engine raises when the request could not be queued, so True means the
// downloads are waiting (the same request waiting already counts).
void ForceSiteMemoryCheck(TRPCR3300Handler &h)
{
    int r3300Id = 0, stringNumber = 0;
    TIntegerList types;
    bool deleteMemories = false;
    {
        const auto reader = h.NewReader();
        r3300Id = reader->GetInteger();
        stringNumber = reader->GetInteger();
        reader->GetIntegers(types);
        deleteMemories = reader->GetBoolean();
    }
    h.GetEngine().Commands().ForceSiteMemoryCheck(r3300Id, stringNumber, types, deleteMemories);
    ReplyBoolean(h, true);
}

// One-way: the client reads no reply.
void ForceAllSitesMemoryCheck(TRPCR3300Handler &h)
{
    h.GetEngine().Commands().ForceAllSitesMemoryCheck();
}

// Until the server restarts the download schedule no longer counts down to
// its start of the day; the settings file keeps its value.
void PostponeStartupMemoryDownloads(TRPCR3300Handler &h)
{
    h.NewReader()->GetBoolean();
    h.Services().Settings().DownloadSchedule.MemoryDownloadScheduleNotifyClient = false;
    ReplyBoolean(h, true);
}

const std::array Operations{
    TR3300OperationEntry{"RPC_GET_DATABASE_ENTRY_DATE_RANGE", GetDatabaseEntryDateRange},
    TR3300OperationEntry{"RPC_GETFIRSTIMPEDANCEMEASSUREMENT", GetFirstImpedanceMeassurement},
    TR3300OperationEntry{"RPC_GETLASTIMPEDANCEMEASSUREMENT", GetLastImpedanceMeassurement},
    TR3300OperationEntry{"RPC_GETFIRSTVOLTAGEMEASSUREMENT", GetFirstVoltageMeassurement},
    TR3300OperationEntry{"RPC_GETLASTVOLTAGEMEASSUREMENT", GetLastVoltageMeassurement},
    TR3300OperationEntry{"RPC_GETLASTEVENTTIMESTAMP", GetLastEventTimestamp},
    TR3300OperationEntry{"RPC_GETDEVICEINPUTHEADERID", GetDeviceInputHeaderId},
    TR3300OperationEntry{"RPC_GETDEVICEINPUTSDATESPECIFICSUMMARYS", GetDeviceInputsDateSpecificSummarys},
    TR3300OperationEntry{"RPC_GET_MEMORYDOWNLOAD_DISCHARGE_DATE", GetMemoryDownloadDischargeDate},
    TR3300OperationEntry{"RPC_CHECK_MONITOR_HAS_DISCHARGES", CheckMonitorHasDischarges},
    // Deletes memories whether downloaded or not.
    TR3300OperationEntry{"RPC_DELETESITEMEMORIES", DeleteSiteMemories, ForAdministrator()},
    // Its delete flag removes the memories from the controller.
    TR3300OperationEntry{"RPC_FORCESITEMEMORYCHECK", ForceSiteMemoryCheck,
                         {.Right = TCvCallRight::ActionAndFlaggedAction,
                          .Actions = {ACTION_MEMORY_DOWNLOAD_FORCE},
                          .FlaggedActions = {ACTION_MEMORY_DOWNLOAD_DELETE}}},
    TR3300OperationEntry{"RPC_FORCEALLSITESMEMORYCHECK", ForceAllSitesMemoryCheck},
    // The server's download schedule.
    TR3300OperationEntry{"RPC_POSTPONE_STARTUP_MEMORY_DOWNLOADS", PostponeStartupMemoryDownloads, ForAdministrator()},
};

} // namespace

std::span<const TR3300OperationEntry> R3300MeasurementOperations()
{
    return Operations;
}

} // namespace server
