/*
 * Passes events and requests on to the coordinating thread or, through it, to the R3300 alarm
 * thread, and brings the threads up and down in order. Construction builds the caches, then the
 * monitor thread over them, and starts it at once; job workers join when StartWorkerThreads is
 * called. Shutdown ends the monitor thread first, then the workers, and the family threads last,
 * as the monitor object is destroyed. Calls meant for the R3300 thread do nothing when no factory
 * made one.
 */
#include "server/alarms/uCvAlarmMgr.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroLog.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/settings/uServerServices.h"

#include <atomic>

namespace server {

namespace {

// The switch of a manager made without logging: always off.
const std::atomic<bool> GSilent{false};

} // namespace

TCvAlarmMgr::TCvAlarmMgr(const TServerServices &services, TCvAlarmMgrOptions options)
    : FServices(services), FLogging(options.Logging), FFactories(options.Factories),
      FCaches(options.Logging ? *options.Logging : GSilent, options.ThreadLogging),
      FMonitor(std::make_unique<TCvAlarmMgrMonitorThread>(services, FCaches, FFactories, options.Monitor))
{
    FMonitor->Start();
}

TCvAlarmMgr::~TCvAlarmMgr()
{
    Log("[ALARM_MGR]Shutdown start");
    FMonitor->Terminate();
    Log("[ALARM_MGR]Waiting for monitor thread to terminate...");
    FMonitor->WaitFor();
    Log("[ALARM_MGR]Stopping worker threads...");
    StopWorkerThreads();
    Log("[ALARM_MGR]Freeing objects...");
    // Stops the family threads, R3300 first.
    FMonitor.reset();
    Log("[ALARM_MGR]Shutdown complete");
}

void TCvAlarmMgr::Log(const std::string &message) const
{
    if (FLogging && FLogging->load())
        KroLog(message, kltDebug);
}

void TCvAlarmMgr::StartWorkerThreads(int count)
{
    // Stays 0 without a worker factory or with a count below 1, and the log line then says 0. A
    // second call adds workers to those already held.
    int started = 0;
    if (FFactories.Worker) {
        for (; started < count; ++started) {
            FWorkerThreads.push_back(FFactories.Worker(FServices, FCaches));
            FWorkerThreads.back()->Start();
        }
    }
    KroLog("Started " + std::to_string(started) + " alarm threads", kltVerbose);
}

void TCvAlarmMgr::StopWorkerThreads()
{
    // All workers are told to terminate before the first wait, so they wind down side by side
    // instead of one after another.
    for (const auto &worker : FWorkerThreads)
        worker->Terminate();
    for (const auto &worker : FWorkerThreads)
        worker->WaitFor();
    // Taken before the clear. The destructor calls this again after an earlier stop, finds the
    // list empty and logs 0.
    const std::size_t stopped = FWorkerThreads.size();
    FWorkerThreads.clear();
    KroLog("Stopped " + std::to_string(stopped) + " alarm threads", kltVerbose);
}

void TCvAlarmMgr::RewriteEventToState(TCvEvent &event, const std::string &mode)
{
    event.GetEventStates().Clear();
    event.AppendState(mode, Now());
}

void TCvAlarmMgr::SaveNewEventsInState(TCvEvents &events, const std::string &mode)
{
    for (int i = 0; i < events.Count(); ++i)
        RewriteEventToState(static_cast<TCvEvent &>(*events.GetItem(i)), mode);
    FMonitor->SaveEvents(events);
}

void TCvAlarmMgr::TransitionAlarmsToAutoCleared(TCvEvents &events)
{
    // Read once, so that all events of the batch carry the same time.
    const TDateTime now = Now();
    for (int i = 0; i < events.Count(); ++i)
        static_cast<TCvEvent &>(*events.GetItem(i)).AppendState("B  ", now);
    FMonitor->SaveEvents(events);
}

void TCvAlarmMgr::PendDashboardEvents(int r3300Id)
{
    // Only monitor type 1 is passed on; an id of another type is ignored. The registry is asked
    // only when there is an R3300 thread.
    if (TCvAlarmMgrR3300Thread *r3300 = FMonitor->R3300Thread();
        r3300 && FServices.Controllers().GetMonitorType(r3300Id) == 1)
        r3300->PendDashboardEvents(r3300Id);
}

void TCvAlarmMgr::ProcessDashboardResults(const TReadingStatusResults &results)
{
    if (TCvAlarmMgrR3300Thread *r3300 = FMonitor->R3300Thread())
        r3300->ProcessDashboardResults(results);
}

void TCvAlarmMgr::GetCurrentR3300Alarms(int r3300Id, TCvEvents &events)
{
    if (TCvAlarmMgrR3300Thread *r3300 = FMonitor->R3300Thread())
        r3300->GetCurrentAlarms(r3300Id, events);
}

std::string TCvAlarmMgr::DeferAlarm(int)
{
    return AlarmMgrNotSupported;
}

std::string TCvAlarmMgr::ArchiveEntireSite(int)
{
    return AlarmMgrNotSupported;
}

std::string TCvAlarmMgr::ArchiveAutoClearedAlarms(int)
{
    return AlarmMgrNotSupported;
}

std::string TCvAlarmMgr::ForceAutoClear()
{
    return AlarmMgrNotSupported;
}

} // namespace server
