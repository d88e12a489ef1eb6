/*
 * Turns the server parameters into the options the alarm manager is made with. Plain settings are
 * copied into option structs right away and captured by the thread factories, so later changes to
 * those parameters do not reach the captured copies. The auto-clear logging switch is passed by
 * address or reference instead. The factories themselves run later, when the manager makes its
 * monitor thread and when workers are started, and each hands its thread the services and the
 * caches or queue it works on.
 */
#include "server/alarms/uCvAlarmMgrFactories.h"

#include "server/alarms/uCvAlarmMgrMonitorThreadLithium.h"
#include "server/alarms/uCvAlarmMgrMonitorThreadR3300.h"
#include "server/alarms/uCvAlarmMgrMonitorThreadR3302.h"
#include "server/alarms/uCvAlarmMgrWorkerThread.h"
#include "server/settings/uServerParameters.h"

#include <atomic>

namespace server {

namespace {

TCvAlarmMgrR3300Options R3300Options(const TServerParameters &parameters)
{
    const TServerParameters::TAutoClear &autoClear = parameters.AutoClear;
    TCvAlarmMgrR3300Options options;
    options.PendingDuration = autoClear.AutoClearPendingDuration;
    options.PendingInterval = autoClear.AutoClearPendingInterval;
    options.CheckDeletedSitesInterval = autoClear.AutoClearCheckDeletedSitesInterval;
    options.CheckRemoveAlarmsInterval = autoClear.AutoClearCheckRemoveAlarmsInterval;
    options.CheckRemoveProcessCount = autoClear.AutoClearCheckRemoveProcessCount;
    options.MonitorSchedule = autoClear.AutoClearMonitorSchedule;
    options.ScheduleTimeOfDay = autoClear.AutoClearMonitorScheduleTimeOfDay;
    options.ScheduleDayOfWeek = autoClear.AutoClearMonitorScheduleDayOfWeek;
    options.Methods = parameters.AutoClearMethods;
    options.EventTypeIgnore = parameters.EventTypeIgnore;
    options.LaptopMode = parameters.Server.LaptopMode;
    options.ExportEvents = parameters.FileExport.Alarms;
    options.ExportFolder = parameters.Directories.ExportDownloads;
    options.DeleteMemories = parameters.Monitor.DeleteMemories;
    // Loaded once: the options keep the value of this moment, even if the parameter is switched
    // while the server runs.
    options.LogAlarmPerformance = parameters.Log.LogAlarmPerformance.load();
    return options;
}

// Serves both the polling and the websocket factory, which each capture a separate copy. The three
// log switches are loaded here once and keep that value.
TR3302AlarmOptions R3302Options(const TServerParameters &parameters)
{
    TR3302AlarmOptions options;
    options.LogR3302Alarms = parameters.Log.LogR3302Alarms.load();
    options.LogMemories = parameters.Log.LogMemories.load();
    options.LogAlarmPerformance = parameters.Log.LogAlarmPerformance.load();
    options.LaptopMode = parameters.Server.LaptopMode;
    options.DeleteMemories = parameters.Monitor.DeleteMemories;
    options.VersionCheckSeconds = parameters.R3302Alarms.R3302AlarmsCheckVersionPollingInterval;
    options.MinimumMaintenanceVersion = parameters.Monitor.MinimumR3302MaintenanceVersion;
    options.WebSocketAllowed = parameters.Communications.AlarmWebsocketAllowed;
    options.ExportEvents = parameters.FileExport.Alarms;
    options.ExportFolder = parameters.Directories.ExportDownloads;
    return options;
}

} // namespace

TCvAlarmMgrOptions AlarmMgrOptions(TServerParameters &parameters, TR3302AlarmsQueue *alarmsQueue)
{
    TCvAlarmMgrOptions options;
    // An address rather than a value, so the manager's stop sequence follows the switch as it
    // stands at shutdown, not as it stood at the start.
    options.Logging = &parameters.AutoClear.Logging;
    options.ThreadLogging = parameters.AutoClear.ThreadLogging;
    // The struct is captured by value because the factory runs after this function has returned.
    // The switch is captured by reference, which refers to the member of the parameters and not to
    // a local, so it stays valid as long as they do.
    options.Factories.R3300 = [r3300 = R3300Options(parameters), &logging = parameters.AutoClear.Logging](
                                  const TServerServices &services,
                                  TCvAlarmMgrCaches &caches) -> std::unique_ptr<TCvAlarmMgrR3300Thread> {
        return std::make_unique<TCvAlarmMgrMonitorThreadR3300>(services, caches.Jobs, caches.MonitorTimes,
                                                               caches.StatusRegisters, caches.DetailRegisters, logging,
                                                               r3300);
    };
    // The polling thread shares the job list and the R3302 event details with the workers; the
    // status and detail registers are not passed to it.
    options.Factories.R3302 = [r3302 = R3302Options(parameters)](const TServerServices &services,
                                                                 TCvAlarmMgrCaches &caches) {
        return std::unique_ptr<TCvAlarmMgrFamilyThread>(
            std::make_unique<TCvAlarmMgrMonitorThreadR3302>(services, caches.Jobs, caches.R3302EventDetails, r3302));
    };
    // Without a queue this factory stays unset, and the monitor thread then makes no websocket
    // thread. The pointer is tested here once and dereferenced when the factory runs.
    if (alarmsQueue)
        options.Factories.Lithium = [r3302 = R3302Options(parameters), alarmsQueue](const TServerServices &services,
                                                                                    TCvAlarmMgrCaches &) {
            return std::unique_ptr<TCvAlarmMgrFamilyThread>(
                std::make_unique<TCvAlarmMgrMonitorThreadLithium>(services, *alarmsQueue, r3302));
        };
    const std::chrono::milliseconds jobSleep(parameters.AutoClear.JobThreadSleep);
    // The name counter sits behind a shared pointer because the manager copies the factories and
    // an atomic cannot be copied; all copies of this factory count on in one sequence. Four
    // workers are named AlarmWorker0 to AlarmWorker3, and one made after they were stopped is
    // AlarmWorker4, so no name comes twice.
    options.Factories.Worker = [jobSleep, made = std::make_shared<std::atomic<int>>(0)](const TServerServices &services,
                                                                                      TCvAlarmMgrCaches &caches) {
        auto worker = std::make_unique<TCvAlarmMgrWorkerThread>(services, "AlarmWorker" + std::to_string((*made)++),
                                                                jobSleep);
        // The job list and caches are set before the worker is returned, because the manager
        // starts it right afterwards.
        worker->SetJobsList(caches.Jobs);
        worker->SetStatusCache(caches.StatusRegisters);
        worker->SetDetailCache(caches.DetailRegisters);
        worker->SetR3302EventDetailsCache(caches.R3302EventDetails);
        return std::unique_ptr<TCvAlarmMgrThread>(std::move(worker));
    };
    return options;
}

} // namespace server
