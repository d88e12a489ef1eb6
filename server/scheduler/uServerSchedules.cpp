/*
 * Turns the server parameters into schedule settings, and makes, holds and frees the schedules
 * built from them. ServerScheduleSettings copies plain values but takes the two live switches by
 * address. The constructor sends each schedule through one local helper that logs, creates,
 * configures and stores it in the slot numbered by its enum value; a null slot means that it was
 * not wanted or has been freed. Get and Free work on these slots, and the destructor empties them
 * in StopOrder instead of array order.
 */
#include "server/scheduler/uServerSchedules.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"
#include "server/scheduler/uCvScheduleActions.h"
#include "server/scheduler/uCvScheduleMemoryCheck.h"
#include "server/scheduler/uCvScheduleMonitorTimeSync.h"
#include "server/scheduler/uCvScheduleReadingStatus.h"
#include "server/settings/uServerParameters.h"

namespace server {

namespace {

// The enumerators count from 0 in declaration order, so GetEvents is slot 0 and ReadingStatus slot
// 10, the last of the eleven. An enumerator added to the enum needs ServerScheduleCount raised, or
// its slot lies outside the array.
std::size_t Index(TServerSchedule which)
{
    return static_cast<std::size_t>(which);
}

// The start's log line of a schedule, "" for none.
const char *StartLine(TServerSchedule which)
{
    // The texts are not those of Label: MemoryCheck gives "FScheduleDataCheck" here and
    // "FScheduleMemoryCheck" there, and DiskSpace lacks the "Schedule". There is no default case,
    // so a compiler can warn of an enumerator without a line.
    switch (which) {
    case TServerSchedule::GetEvents: return "FScheduleGetEvents";
    case TServerSchedule::MonitorTimeSync: return "FScheduleMonitorTimeSync";
    case TServerSchedule::DiskSpace: return "FDiskSpace";
    case TServerSchedule::LogClean: return "FLogClean";
    case TServerSchedule::TransactionCount: return "FScheduleTransactionCount";
    case TServerSchedule::Heartbeat: return "FScheduleHeartbeat";
    case TServerSchedule::CheckLimits: return "";
    case TServerSchedule::DownloadMemories: return "FScheduleDownloadMemories";
    case TServerSchedule::MemoryCheck: return "FScheduleDataCheck";
    case TServerSchedule::CheckConnections: return "FScheduleCheckConnections";
    case TServerSchedule::ReadingStatus: return "FScheduleReadingStatus";
    }
    return "";
}

// Turns a borrowed pointer into a reference and throws when it is null. It is called inside the
// create lambdas, so a missing switch matters just when its schedule is wanted.
template <typename T>
const T &Required(const T *value, const char *name)
{
    if (!value)
        throw EAssertionFailed(std::string("TServerSchedules: no ") + name);
    return *value;
}

} // namespace

TServerScheduleSettings ServerScheduleSettings(TServerParameters &params)
{
    TServerScheduleSettings settings;
    // This value becomes the interval of the GetEvents schedule, in seconds, despite the different
    // names on both sides.
    settings.CheckMailServerInterval = params.Communications.CheckR3kLinkInterval;
    settings.TimeSyncEnabled = params.TimeSync.Enabled;
    settings.TimeSyncInterval = params.TimeSync.TestInterval;
    settings.DefaultTimeZone = TTimeZoneUtilities::LocalWindowsTimeZoneName();
    settings.DiskSpaceEnabled = params.DiskSpace.DiskSpaceEnabled;
    settings.DiskSpaceInterval = params.DiskSpace.DiskSpaceInterval;
    settings.LogCleanEnabled = params.LogClean.LogCleanEnabled;
    settings.LogCleanInterval = params.LogClean.LogCleanInterval;
    settings.LogCleanAge = params.LogClean.LogCleanAge;
    settings.LogCleanFilter = params.LogClean.LogCleanFilter;
    settings.TransactionCountEnabled = params.TransactionCountSchedule.TransactionCountScheduleEnabled;
    settings.HeartbeatEnabled = params.Heartbeat.HeartbeatEnabled;
    settings.CheckLimitsEnabled = params.DownloadSchedule.CheckLimits;
    settings.CheckLimitsInterval = params.DownloadSchedule.CheckLimitsInterval;
    settings.DownloadMemoriesEnabled = params.DownloadSchedule.Enabled;
    settings.DownloadMemories.TimeOfDay = params.DownloadSchedule.TimeOfDay;
    settings.DownloadMemories.PollInterval = params.DownloadSchedule.PollInterval;
    settings.DownloadMemories.StartDelay = params.DownloadSchedule.MemoryDownloadScheduleDelay;
    // Taken from the Monitor group, unlike the download settings around it, and passed on with the
    // options of the download run.
    settings.DownloadMemories.DeleteMemories = params.Monitor.DeleteMemories;
    settings.DownloadMemories.LogFolder = params.Directories.Log;
    // The address is taken because a copied flag would freeze the value at the start; through the
    // pointer a schedule sees later changes. The same goes for LogDashboard below.
    settings.NotifyClient = &params.DownloadSchedule.MemoryDownloadScheduleNotifyClient;
    settings.MemoryCheckEnabled = params.Debugging.MemoryCheckSchedule;
    settings.CheckConnectionsEnabled = params.Debugging.ScheduleCheckConnections;
    settings.ReadingStatusEnabled = params.StatusSchedule.ReadingStatusEnabled;
    settings.LaptopMode = params.Server.LaptopMode;
    settings.LogDashboard = &params.Log.LogDashboard;
    return settings;
}

TServerSchedules::TServerSchedules(const TServerServices &services, TServerScheduleSettings settings)
{
    const TScheduleActionQueue &queue = settings.Queue;
    // `wanted` decides whether the schedule is made at all, `enabled` whether ticks may start it.
    // With time sync off, MonitorTimeSync is still made, so its constructor hands out the default
    // time zone, but no tick starts it.
    const auto make = [&](TServerSchedule which, bool wanted, int seconds, bool enabled, auto create) {
        if (!wanted)
            return;
        // CheckLimits has an empty line, so it is made without a log entry.
        if (*StartLine(which))
            Log(std::string("---[TCvVeltoServerMgr.Start.StartPrimaryServices]") + StartLine(which), ltDebug);
        std::unique_ptr<TCvScheduleItem> schedule = create();
        schedule->SetExecuteInThread(true);
        schedule->SetSeconds(seconds);
        schedule->SetEnabled(enabled);
        // If a later create throws, the constructor fails and this class's destructor does not
        // run. The schedules stored so far are then freed with the array, last slot first, not in
        // StopOrder.
        FSchedules[Index(which)] = std::move(schedule);
    };
    // The calls follow the enum's order. As a schedule joins the scheduler's list when it is
    // constructed, this is also the order in which a tick looks at them.
    make(TServerSchedule::GetEvents, true, settings.CheckMailServerInterval, true,
         [&] { return std::make_unique<TCvScheduleGetEvents>(queue); });
    make(TServerSchedule::MonitorTimeSync, true, settings.TimeSyncInterval, settings.TimeSyncEnabled,
         [&] { return std::make_unique<TCvScheduleMonitorTimeSync>(services, settings.DefaultTimeZone, queue); });
    make(TServerSchedule::DiskSpace, settings.DiskSpaceEnabled, settings.DiskSpaceInterval, true,
         [&] { return std::make_unique<TCvScheduleDiskSpace>(queue); });
    make(TServerSchedule::LogClean, settings.LogCleanEnabled, settings.LogCleanInterval, true,
         [&] { return std::make_unique<TCvScheduleLogClean>(settings.LogCleanAge, settings.LogCleanFilter, queue); });
    make(TServerSchedule::TransactionCount, settings.TransactionCountEnabled, 10, true,
         [&] { return std::make_unique<TCvScheduleTransactionCount>(queue); });
    make(TServerSchedule::Heartbeat, settings.HeartbeatEnabled, 3600, true,
         [&] { return std::make_unique<TCvScheduleHeartbeat>(queue); });
    make(TServerSchedule::CheckLimits, settings.CheckLimitsEnabled, settings.CheckLimitsInterval, true,
         [&] { return std::make_unique<TCvScheduleCheckLimits>(queue); });
    make(TServerSchedule::DownloadMemories, settings.DownloadMemoriesEnabled, 15, true, [&] {
        return std::make_unique<TCvScheduleDownloadMemories>(
            services, settings.DownloadMemories, Required(settings.NotifyClient, "notify-client switch"), queue);
    });
    // Made without an argument, so it reads the default status file, that of the server process
    // itself.
    make(TServerSchedule::MemoryCheck, settings.MemoryCheckEnabled, 60, true,
         [] { return std::make_unique<TCvScheduleMemoryCheck>(); });
    make(TServerSchedule::CheckConnections, settings.CheckConnectionsEnabled, 60, true,
         [&] { return std::make_unique<TCvScheduleCheckConnections>(queue); });
    // Laptop mode leaves this schedule made but disabled: Get returns it, yet ticks pass it over.
    make(TServerSchedule::ReadingStatus, settings.ReadingStatusEnabled, 60, !settings.LaptopMode, [&] {
        return std::make_unique<TCvScheduleReadingStatus>(services,
                                                          Required(settings.LogDashboard, "dashboard log switch"));
    });
}

TServerSchedules::~TServerSchedules()
{
    // Schedules that were already freed one by one have null slots, on which Free does nothing.
    for (TServerSchedule which : StopOrder)
        Free(which);
}

const char *TServerSchedules::Label(TServerSchedule which)
{
    switch (which) {
    case TServerSchedule::GetEvents: return "FScheduleGetEvents";
    case TServerSchedule::MonitorTimeSync: return "FScheduleMonitorTimeSync";
    case TServerSchedule::DiskSpace: return "FScheduleDiskSpace";
    case TServerSchedule::LogClean: return "FScheduleLogClean";
    case TServerSchedule::TransactionCount: return "FScheduleTransactionCount";
    case TServerSchedule::Heartbeat: return "FScheduleHeartbeat";
    case TServerSchedule::CheckLimits: return "FScheduleCheckLimits";
    case TServerSchedule::DownloadMemories: return "FScheduleDownloadMemories";
    case TServerSchedule::MemoryCheck: return "FScheduleMemoryCheck";
    case TServerSchedule::CheckConnections: return "FScheduleCheckConnections";
    case TServerSchedule::ReadingStatus: return "FScheduleReadingStatus";
    }
    return "";
}

TCvScheduleItem *TServerSchedules::Get(TServerSchedule which) const
{
    // The pointer is borrowed and dangles once Free has been called for the same schedule or this
    // object is gone.
    return FSchedules[Index(which)].get();
}

void TServerSchedules::Free(TServerSchedule which)
{
    // The schedule's destructor ends its runs and takes it off the scheduler's list. The slot is
    // null afterwards, so a second call has no effect.
    FSchedules[Index(which)].reset();
}

} // namespace server
