#pragma once

#include "KroShare/uKroDateTime.h"
#include "server/scheduler/uCvScheduleItem.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

namespace server {

class TServerServices;
class TVeltoServerEngine;

struct TDownloadMemoriesOptions {
    // [DOWNLOAD SCHEDULE] TIME_OF_DAY: only its time counts.
    TDateTime TimeOfDay = EncodeTime(3, 0, 0, 0);
    // POLL_INTERVAL, minutes.
    int PollInterval = 15;
    // MEMORY_DOWNLOAD_SCHEDULE_DELAY, minutes.
    int StartDelay = 2;
    // [MONITOR] DELETE_MEMORIES: the downloads delete what they read.
    bool DeleteMemories = true;
    // [DIRECTORIES] LOG: the download logs and site files are in its
    // "Downloads".
    std::filesystem::path LogFolder;
};

// The daily memory download. During the start delay each run (every 15 s)
// tells the clients how many seconds are left ("MLEVENT_DOWNLOAD_COUNTDOWN");
// a client that switches the notify setting off meanwhile ends the delay and
// today's run with it. Afterwards it polls every POLL_INTERVAL minutes and,
// once a day after TIME_OF_DAY, deletes the download logs older than a day,
// rewrites each controller's site file "R3300_<id>.site" and queues one
// "ACTION_START_DOWNLOADS" for each controller whose communication is
// enabled.
//
// Thread-safe like every schedule: only its runs, one at a time, use the
// engine and the run times.
class TCvScheduleDownloadMemories final : public TCvScheduleItem {
public:
    // `notifyClient` is [DOWNLOAD SCHEDULE] MEMORY_DOWNLOAD_SCHEDULE_NOTIFY_CLIENT,
    // which clients switch while the server runs; it, `services` and `queue`
    // must outlive the schedule. The calling thread reads the controller
    // registry.
    TCvScheduleDownloadMemories(const TServerServices &services, TDownloadMemoriesOptions options,
                                const std::atomic<bool> &notifyClient,
                                TScheduleActionQueue queue = CommonActionQueue());
    ~TCvScheduleDownloadMemories() override;

protected:
    void DoExecute() override;

private:
    void CountDown(TDateTime now, long long secondsLeft);
    void DeletePreviousDownloadLogs(TDateTime now) const;
    void UpdateSiteLogs();
    void AddMemoryDownloadJobs();

    // Constant after construction.
    const TServerServices &FServices;
    const TDownloadMemoriesOptions FOptions;
    const std::atomic<bool> &FNotifySetting;
    const TScheduleActionQueue FQueue;
    const bool FNotifyClient;

    // The runs'.
    std::unique_ptr<TVeltoServerEngine> FEngine;
    TDateTime FLastRun;
    TDateTime FScheduleStart;
};

} // namespace server
