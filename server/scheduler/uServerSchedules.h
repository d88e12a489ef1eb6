#pragma once

#include "server/scheduler/uCvScheduleDownloadMemories.h"
#include "server/scheduler/uCvScheduleItem.h"
#include "server/settings/uServerNamespace.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

namespace server {

class TServerServices;
struct TServerParameters;

// The eleven schedules of the server, in the order the start of the primary
// services creates them.
enum class TServerSchedule : std::size_t {
    GetEvents,
    MonitorTimeSync,
    DiskSpace,
    LogClean,
    TransactionCount,
    Heartbeat,
    CheckLimits,
    DownloadMemories,
    MemoryCheck,
    CheckConnections,
    ReadingStatus,
};
inline constexpr std::size_t ServerScheduleCount = 11;

// What the schedules take from the server's settings. The two switches are
// borrowed: clients flip them while the server runs.
struct TServerScheduleSettings {
    // [COMMUNICATIONS] CHECKR3KLINK_INTERVAL, seconds.
    int CheckMailServerInterval = 60;
    // [TIME SYNC] ENABLED, TEST_INTERVAL (in seconds); the zone given to
    // controllers that have none: the machine's, by its Windows name.
    bool TimeSyncEnabled = false;
    int TimeSyncInterval = 60;
    std::string DefaultTimeZone = "GMT Standard Time";
    // [DISK SPACE]
    bool DiskSpaceEnabled = false;
    int DiskSpaceInterval = 300;
    // [LOG CLEAN]
    bool LogCleanEnabled = true;
    int LogCleanInterval = 14400;
    int LogCleanAge = 172800;
    std::string LogCleanFilter = "*.log";
    // [TRANSACTION COUNT SCHEDULE] TRANSACTION_COUNT_SCHEDULE_ENABLED
    bool TransactionCountEnabled = true;
    // [HEARTBEAT] HEARTBEAT_ENABLED
    bool HeartbeatEnabled = true;
    // [DOWNLOAD SCHEDULE] CHECK_LIMITS, CHECK_LIMITS_INTERVAL
    bool CheckLimitsEnabled = true;
    int CheckLimitsInterval = 3600;
    // [DOWNLOAD SCHEDULE] ENABLED and the download run's settings.
    bool DownloadMemoriesEnabled = true;
    TDownloadMemoriesOptions DownloadMemories;
    // MEMORY_DOWNLOAD_SCHEDULE_NOTIFY_CLIENT.
    const std::atomic<bool> *NotifyClient = nullptr;
    // [DEBUGING] MEMORY_CHECK_SCHEDULE
    bool MemoryCheckEnabled = false;
    // [DEBUGGING] SCHEDULE_CHECK_CONNECTIONS
    bool CheckConnectionsEnabled = true;
    // [STATUS SCHEDULE] READING_STATUS_ENABLED; [SERVER] LAPTOP_MODE keeps
    // the schedule disabled.
    bool ReadingStatusEnabled = true;
    bool LaptopMode = false;
    // [LOG] LogDashboard.
    const std::atomic<bool> *LogDashboard = nullptr;
    // Where the schedules' actions go.
    TScheduleActionQueue Queue = CommonActionQueue();
};

// The settings of the loaded server parameters, whose switches must outlive
// the schedules made from them.
TServerScheduleSettings ServerScheduleSettings(TServerParameters &params);

// The schedules of the primary services: made, each to run in a thread of
// its own with its interval and enabled flag, in the start order (most only
// when their setting asks for them), and freed in the stop order.
//
// Not thread-safe: the start and the stop of the primary services own it.
class TServerSchedules {
public:
    // The scheduler must be started; the calling thread needs the database
    // and the controller registry. The settings' switches must be set; they
    // and the services must outlive the schedules.
    TServerSchedules(const TServerServices &services, TServerScheduleSettings settings);
    // Frees what is left in the stop order.
    ~TServerSchedules();
    TServerSchedules(const TServerSchedules &) = delete;
    TServerSchedules &operator=(const TServerSchedules &) = delete;

    // The order in which the stop of the primary services frees them.
    static constexpr std::array<TServerSchedule, ServerScheduleCount> StopOrder{
        TServerSchedule::CheckLimits,    TServerSchedule::MemoryCheck,      TServerSchedule::CheckConnections,
        TServerSchedule::GetEvents,      TServerSchedule::MonitorTimeSync,  TServerSchedule::Heartbeat,
        TServerSchedule::DownloadMemories, TServerSchedule::ReadingStatus, TServerSchedule::TransactionCount,
        TServerSchedule::LogClean,       TServerSchedule::DiskSpace,
    };
    // The stop step's label of the schedule: "FScheduleCheckLimits", ...
    static const char *Label(TServerSchedule which);

    // The schedule, nullptr when it was not made or is freed.
    TCvScheduleItem *Get(TServerSchedule which) const;
    // Frees the schedule once its run in progress is over; nothing when
    // there is none.
    void Free(TServerSchedule which);

private:
    std::array<std::unique_ptr<TCvScheduleItem>, ServerScheduleCount> FSchedules;
};

} // namespace server
