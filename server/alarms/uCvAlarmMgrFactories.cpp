#include "server/alarms/uCvAlarmMgrFactories.h"

#include "server/alarms/uCvAlarmMgrWorkerThread.h"
#include "server/uServerParameters.h"

#include <atomic>

TCvAlarmMgrOptions AlarmMgrOptions(TServerParameters &parameters)
{
    TCvAlarmMgrOptions options;
    options.Logging = &parameters.AutoClear.Logging;
    options.ThreadLogging = parameters.AutoClear.ThreadLogging;
    const std::chrono::milliseconds jobSleep(parameters.AutoClear.JobThreadSleep);
    options.Factories.Worker = [jobSleep, made = std::make_shared<std::atomic<int>>(0)](TCvAlarmMgrCaches &caches) {
        auto worker = std::make_unique<TCvAlarmMgrWorkerThread>("AlarmWorker" + std::to_string((*made)++), jobSleep);
        worker->SetJobsList(caches.Jobs);
        worker->SetStatusCache(caches.StatusRegisters);
        worker->SetDetailCache(caches.DetailRegisters);
        worker->SetR3302EventDetailsCache(caches.R3302EventDetails);
        return std::unique_ptr<TCvAlarmMgrThread>(std::move(worker));
    };
    return options;
}
