/*
 * Serves the calls for live controller readings, the status cache and the reading-status logs. An
 * operation takes its arguments off a reader in stream order, makes one engine call and sends the
 * result through a writer, where Commit comes last. The operations keep nothing between calls;
 * what they report lives in the engine's stores. The log calls work in two steps: the id calls
 * return keys, and LogsById turns chosen keys into records. The table near the end ties call names
 * to operations, and R3300RealTimeOperations hands it out.
 */
#include "server/calls/uRPCR3300Operations.h"

#include "KroShare/uIntegerItem.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroLog.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDataPoint.h"
#include "model/measurements/uDataPointWithLimit.h"
#include "model/measurements/uMinMaxData.h"
#include "model/measurements/uMonoblockRTData.h"
#include "model/measurements/uReadingStatusDailyLog.h"
#include "model/measurements/uReadingStatusPermanentLog.h"
#include "model/measurements/uStringRTData.h"
#include "model/sites/uSiteStatus.h"
#include "server/calls/uRPCR3300Handler.h"
#include "server/calls/uRPCR3300StringLists.h"
#include "server/engine/uVeltoServerEngine.h"

#include <array>
#include <chrono>
#include <string>

namespace server {

namespace {

// ---- real-time values read from the controller ----

void ReadMonoblockStats(TRPCR3300Handler &h)
{
    // Declared outside the block so that the values outlive the reader, whose scope ends before
    // the engine is asked.
    int r3300Id = 0, blockStart = 0;
    bool refresh = false;
    TDeviceInputs ohmicInputs, postTemperatureInputs;
    TIntegerItems limitTable;
    {
        const auto reader = h.NewReader();
        r3300Id = reader->GetInteger();
        blockStart = reader->GetInteger();
        refresh = reader->GetBoolean();
        reader->GetItems(ohmicInputs);
        reader->GetItems(postTemperatureInputs);
        reader->GetItems(limitTable);
    }
    TMonoblockRTDatas rtDatas;
    // The request carries the limit table last, but the engine takes it ahead of the two input
    // lists. Those two share one type, so swapping them would still compile.
    h.GetEngine().RealTime().GetMBRTData(r3300Id, blockStart, rtDatas, refresh, limitTable, ohmicInputs,
                                         postTemperatureInputs);
    const auto writer = h.NewWriter(true);
    writer->AddItems(rtDatas);
    // Both input lists go back as they stand after the engine call; the limit table is not
    // returned.
    writer->AddItems(ohmicInputs);
    writer->AddItems(postTemperatureInputs);
    writer->Commit();
}

// The reply's integer is how long the read took, in milliseconds, so that
// the client can show how slow the controller's line is.
void ReadRegisterForMonoblocks(TRPCR3300Handler &h)
{
    int r3300Id = 0, stringNumber = 0, kind = 0;
    {
        const auto reader = h.NewReader();
        r3300Id = reader->GetInteger();
        stringNumber = reader->GetInteger();
        // The list is unused but lies between the string number and the kind, so it has to be
        // taken off the stream or the kind would be read from the wrong place.
        TIntegerList ignored;
        reader->GetIntegers(ignored);
        kind = reader->GetInteger();
    }
    TDataPoints points;
    // A steady clock cannot be set back, so the difference is never negative. Just the engine call
    // lies between the two time points; unpacking the request and writing the reply are not
    // counted.
    const auto started = std::chrono::steady_clock::now();
    h.GetEngine().RealTime().GetR3300RealTimeDataPointsForMonoblocks(r3300Id, stringNumber, kind, points);
    // The cast cuts off fractions: a read of 0.9 ms is reported as 0, one of 1250.7 ms as 1250.
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    KroLog("Real-time monoblock registers of controller " + std::to_string(r3300Id) + " string " +
               std::to_string(stringNumber) + " read in " + std::to_string(elapsed) + " ms",
           kltDebug);
    const auto writer = h.NewWriter(true);
    writer->AddItems(points);
    // The reply field has 32 bits, enough for about 24 days of milliseconds.
    writer->AddInteger(static_cast<std::int32_t>(elapsed));
    writer->Commit();
}

// The string state is the client's own value and reaches the engine as it was sent.
void RealTimeWithLimits(TRPCR3300Handler &h)
{
    int r3300Id = 0, stringNumber = 0, stringState = 0;
    {
        const auto reader = h.NewReader();
        r3300Id = reader->GetInteger();
        stringNumber = reader->GetInteger();
        stringState = reader->GetInteger();
    }
    TDataPointWithLimits points;
    h.GetEngine().RealTime().GetRealTimeDataPointsWithLimitsForMonoblocks(r3300Id, stringNumber, stringState, points);
    const auto writer = h.NewWriter(true);
    writer->AddItems(points);
    writer->Commit();
}

// ---- the status cache and reading-status work ----

// Date-times travel in whole milliseconds, and the one a client got back
// from an entry need not convert to the very double the entry holds; the
// entries are stamped in whole milliseconds, so half of one earlier still
// names the same millisecond and keeps the entry stamped at it.
constexpr double HalfMillisecond = 0.5 / 86400000;

void GetStatusCache(TRPCR3300Handler &h)
{
    const TDateTime since = h.NewReader()->GetDateTime();
    TSiteStatuses statuses;
    h.GetEngine().Statistics().GetStatusCache(statuses, TDateTime(since.Value - HalfMillisecond));
    const auto writer = h.NewWriter(true);
    writer->AddItems(statuses);
    writer->Commit();
}

// Returns the cache's time alone, without any statuses; GetStatusCache delivers those.
void GetStatusCacheLastUpdate(TRPCR3300Handler &h)
{
    h.NewReader()->GetBoolean(); // means nothing
    const TDateTime lastUpdate = h.GetEngine().Statistics().GetStatusCacheLastUpdate();
    const auto writer = h.NewWriter(true);
    writer->AddDateTime(lastUpdate);
    writer->Commit();
}

// Reply for commands that have no result of their own. It is reached after the engine call has
// returned; an exception skips it, so the client sees either true or an error reply, never false.
void ReplyTrue(TRPCR3300Handler &h)
{
    const auto writer = h.NewWriter(true);
    writer->AddBoolean(true);
    writer->Commit();
}

// The reply carries no status, just word that the engine call returned.
void ForceStatusCheck(TRPCR3300Handler &h)
{
    const int r3300Id = h.NewReader()->GetInteger();
    h.GetEngine().Commands().ForceSiteStatusCheck(r3300Id);
    ReplyTrue(h);
}

// Two booleans go back, status first and download second; the client can tell them apart by
// position alone.
void CheckStatusDownloadRunning(TRPCR3300Handler &h)
{
    const int r3300Id = h.NewReader()->GetInteger();
    bool statusRunning = false, downloadRunning = false;
    h.GetEngine().Measurements().CheckStatusMemDownloadRunning(r3300Id, statusRunning, downloadRunning);
    const auto writer = h.NewWriter(true);
    writer->AddBoolean(statusRunning);
    writer->AddBoolean(downloadRunning);
    writer->Commit();
}

// Opens no reader and names no controller, unlike CheckStatusDownloadRunning, which asks about
// one.
void CheckReadingStatusRunning(TRPCR3300Handler &h)
{
    const bool running = h.GetEngine().Measurements().ReadingStatusRunning();
    const auto writer = h.NewWriter(true);
    writer->AddBoolean(running);
    writer->Commit();
}

// The interval is part of the request even when enabled is false, and is passed on either way.
void SetGlobalReadingStatus(TRPCR3300Handler &h)
{
    bool enabled = false;
    int interval = 0;
    {
        const auto reader = h.NewReader();
        enabled = reader->GetBoolean();
        interval = reader->GetInteger();
    }
    h.GetEngine().Sites().SetGlobalReadingStatusInterval(enabled, interval);
    ReplyTrue(h);
}

// An empty list is still written and committed, so a client that matches nothing gets a reply with
// no ids.
void ReplyIntegers(TRPCR3300Handler &h, const TIntegerList &list)
{
    const auto writer = h.NewWriter(true);
    writer->AddIntegers(list);
    writer->Commit();
}

void GetWorkQueueIds(TRPCR3300Handler &h)
{
    TIntegerList ids;
    h.GetEngine().Measurements().GetReadingStatusWorkQueueIds(ids);
    ReplyIntegers(h, ids);
}

// ---- reading-status logs ----

struct TDateRange {
    int R3300Id = 0;
    // Passed on as sent; whether the end points themselves count is settled in the engine.
    TDateTime From, To;
};

// Both id-by-range calls share this request layout. From and To have the same type, so reading
// them in the other order would turn the range round without a compile error.
TDateRange ReadDateRange(TRPCR3300Handler &h)
{
    const auto reader = h.NewReader();
    TDateRange range;
    range.R3300Id = reader->GetInteger();
    range.From = reader->GetDateTime();
    range.To = reader->GetDateTime();
    return range;
}

void PermanentLogIdsByDateRange(TRPCR3300Handler &h)
{
    const TDateRange range = ReadDateRange(h);
    TIntegerList keys;
    h.GetEngine().Measurements().GetReadingStatusPermanentLogIdsByDateRange(keys, range.R3300Id, range.From, range.To);
    ReplyIntegers(h, keys);
}

void DailyLogIdsByDateRange(TRPCR3300Handler &h)
{
    const TDateRange range = ReadDateRange(h);
    TIntegerList keys;
    // The closing true is fixed here and not open to the client; the permanent-log query has no
    // such argument.
    h.GetEngine().Measurements().GetReadingStatusDailyLogIdsByDateRange(keys, range.R3300Id, range.From, range.To,
                                                                        true);
    ReplyIntegers(h, keys);
}

// Keys in, the records of those keys out.
template <typename TList, void (TEngineMeasurements::*Read)(const TIntegerList &, TList &)>
void LogsById(TRPCR3300Handler &h)
{
    // Read is a template argument, so each instance is an ordinary function that takes just the
    // handler and fits the table like the others.
    TIntegerList keys;
    h.NewReader()->GetIntegers(keys);
    TList logs;
    (h.GetEngine().Measurements().*Read)(keys, logs);
    const auto writer = h.NewWriter(true);
    writer->AddItems(logs);
    writer->Commit();
}

// No filter is taken: whatever daily logs the engine returns go out as full records. DailyLogIds
// is the variant that sends keys alone.
void DailyLogs(TRPCR3300Handler &h)
{
    h.NewReader()->GetBoolean(); // means nothing
    TReadingStatusDailyLogs logs;
    h.GetEngine().Measurements().GetReadingStatusDailyLogs(logs);
    const auto writer = h.NewWriter(true);
    writer->AddItems(logs);
    writer->Commit();
}

void DailyLogIds(TRPCR3300Handler &h)
{
    h.NewReader()->GetBoolean(); // means nothing
    TIntegerList keys;
    h.GetEngine().Measurements().GetReadingStatusDailyLogIds(keys);
    ReplyIntegers(h, keys);
}

void DailyLogIdsByLatest(TRPCR3300Handler &h)
{
    TDateTime knownCopyTime, newest;
    {
        const auto reader = h.NewReader();
        knownCopyTime = reader->GetDateTime();
        newest = reader->GetDateTime();
    }
    TIntegerList keys;
    TDateTime copyTime;
    // The engine fills the first two arguments and reads the last two. Three date-times stand side
    // by side, so their order needs care.
    h.GetEngine().Measurements().GetReadingStatusDailyLogIdsByLatest(keys, copyTime, knownCopyTime, newest);
    const auto writer = h.NewWriter(true);
    // The time goes ahead of the keys, which is why ReplyIntegers does not serve here.
    writer->AddDateTime(copyTime);
    writer->AddIntegers(keys);
    writer->Commit();
}

// The size is written out, so it has to grow with the list: a 22nd entry without it fails to
// compile, while a removed one would leave a blank entry at the end. An entry without a third
// value names no action rule.
const std::array<TR3300OperationEntry, 21> Operations{{
    {"READSTRSTATS", StringsToList<TStringRTDatas, &TVeltoServerEngine::RealTime, &TEngineRealTime::GetStringRTData>},
    {"RPC_READ_STRING_STATS_WITHOUT_STATES",
     StringsToList<TStringRTDatas, &TVeltoServerEngine::RealTime, &TEngineRealTime::GetR3300StringRTDataWithoutStates>},
    {"READMBSTATS", ReadMonoblockStats},
    {"RPC_READ_RT_REGISTER_FOR_MONOBLOCKS", ReadRegisterForMonoblocks},
    {"RPC_GET_REAL_TIME_MIN_MAX",
     StringsToList<TMinMaxDatas, &TVeltoServerEngine::RealTime, &TEngineRealTime::GetRealTimeMinMaxData>},
    {"RPC_GET_REAL_TIME_WITH_LIMITS", RealTimeWithLimits},
    {"RPC_GET_REAL_TIME_MEASUREMENTS_FOR_STRING",
     StringsToList<TDataPointWithLimits, &TVeltoServerEngine::RealTime, &TEngineRealTime::GetStringRealTimeDataPoints>},
    {"RPC_GETSTATUSCACHE", GetStatusCache},
    {"RPC_GETSTATUSCACHE_LASTUPDATE", GetStatusCacheLastUpdate},
    // A fresh reading of the dashboard's status.
    {"RPC_FORCESTATUSCHECK", ForceStatusCheck, ForAnyAction({ACTION_DASHBOARD_REFRESH})},
    {"RPC_CHECK_STATUS_DOWNLOAD_RUNNING", CheckStatusDownloadRunning},
    {"RPC_CHECK_READINGSTATUSRUNNING", CheckReadingStatusRunning},
    {"RPC_SET_GLOBAL_READING_STATUS", SetGlobalReadingStatus, ForAnyAction({ACTION_SITE_CONFIG_EDIT})},
    {"RPC_GET_READING_STATUS_WORK_QUEUE_IDS", GetWorkQueueIds},
    {"RPC_GET_READING_STATUS_PERMANENT_LOG_IDS_BY_DATE_RANGE", PermanentLogIdsByDateRange},
    {"RPC_GET_READING_STATUS_PERMANENT_LOGS_BY_ID",
     LogsById<TReadingStatusPermanentLogs, &TEngineMeasurements::GetReadingStatusPermanentLogsById>},
    {"RPC_GET_READING_STATUS_DAILY_LOGS", DailyLogs},
    {"RPC_GET_READING_STATUS_DAILY_LOG_IDS", DailyLogIds},
    {"RPC_GET_READING_STATUS_DAILY_LOG_IDS_BY_DATE_RANGE", DailyLogIdsByDateRange},
    {"RPC_GET_READING_STATUS_DAILY_LOG_IDS_BY_LATEST", DailyLogIdsByLatest},
    {"RPC_GET_READING_STATUS_DAILY_LOGS_BY_ID",
     LogsById<TReadingStatusDailyLogs, &TEngineMeasurements::GetReadingStatusDailyLogsById>},
}};

} // namespace

std::span<const TR3300OperationEntry> R3300RealTimeOperations()
{
    // The array has static storage, so the span stays valid after the return and the caller must
    // not free anything.
    return Operations;
}

} // namespace server
