// The start and the stop of the server's primary services.
#include "server/uCvVeltoServerMgrInternals.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKroDateTime.h"
#include "server/alarms/uCvAlarmMgr.h"
#include "server/alarms/uCvAlarmMgrFactories.h"
#include "server/controllers/r3300/uCvR3300ConnectionMgr.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/controllers/r3300/uCvR3300NotificationListener.h"
#include "server/controllers/r3302/uR3302ConnectionMgr.h"
#include "server/controllers/r3302/uR3302WebConnectionAlarms.h"
#include "server/controllers/r3302/uR3302WebConnectionManager.h"
#include "server/engine/uCvAddSiteMgr.h"
#include "server/engine/uCvMonitorSearchMgr.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/engine/uVeltoServerOODB.h"
#include "server/jobs/uCvJobManager.h"
#include "server/jobs/uMemoryDownloadWorkerThread.h"
#include "server/jobs/uReadingStatusThread.h"
#include "server/state/uCommStatMgr.h"
#include "server/actions/uCvActionQueue.h"
#include "server/actions/uPersistentActionManager.h"
#include "server/state/uRealTimeCacheSite.h"
#include "server/scheduler/uScheduler.h"
#include "server/watchers/uServerExportManager.h"
#include "server/watchers/uServerImportManager.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "server/watchers/uServerReportManager.h"
#include "server/scheduler/uServerSchedules.h"
#include "server/uVeltoServerAdmin.h"

#include <chrono>
#include <thread>

namespace server {

namespace {

constexpr const char *StartPrefix = "---[TCvVeltoServerMgr.Start.StartPrimaryServices]";
constexpr const char *StopPrefix = "---[TCvVeltoServerMgr.Stop.StopPrimaryServices]";

// Writes a duration as a time of day. TDateTime counts in days, hence the division by 86400
// seconds: 1.5 s comes out as 00:00:01.500. Whole days would not show, as the format has no place
// for them.
std::string Elapsed(std::chrono::steady_clock::duration elapsed)
{
    const double days = std::chrono::duration<double>(elapsed).count() / 86400.0;
    return FormatDateTime("hh:nn:ss.zzz", TDateTime(days));
}

} // namespace

// Runs steps 3 to 20 in order and notes in FPrimary what was begun, so that the stop after a
// failure at, say, step 9 can tell what there is to close. The caller gets the error back once
// that stop is over.
void TCvVeltoServerMgr::StartPrimaryServices()
{
    std::lock_guard guard(FCS);
    Log(std::string(StartPrefix) + "Start primary services-----------------------", ltDebug);
    // A repeated call leaves the running services as they are and returns without raising; only
    // the log tells of it.
    if (FServicesRunning) {
        Log(std::string(StartPrefix) + "[FAIL]Server already running", ltDebug);
        return;
    }
    // A fresh record for each start: in laptop mode the services can start many times, and a flag
    // kept from an earlier run would make the stop close something this start never reached.
    FPrimary = std::make_unique<TPrimaryServices>();
    TPrimaryServices &s = *FPrimary;
    TServerServices &services = *FServices;
    TServerParameters &p = FParams;
    try {
        Step(3);
        StartScheduler();
        // Set after the call: a scheduler that failed to start is not stopped.
        s.SchedulerStarted = true;

        Step(4);
        // Set before the call: if Load raises halfway, the controllers are still shut down and
        // closed by the stop steps. The flags of step 6, the pool, the listener, the job manager
        // and the export watcher are set in the same way.
        s.R3300MgrMade = true;
        services.Controllers().Load();

        Step(5);
        // With both switches off no transaction is opened. An error in either change ends the
        // transaction and is raised again, which fails the start at step 5.
        if (p.Server.ClearUpdating || p.Server.LaptopMode) {
            TVeltoServerOODB oodb;
            oodb.StartTransaction();
            try {
                if (p.Server.ClearUpdating)
                    oodb.ClearConfigUpdatingFlag();
                if (p.Server.LaptopMode)
                    oodb.DisableAllR3300Communications();
            } catch (...) {
                oodb.CommitAndEnd(true);
                throw;
            }
            oodb.CommitAndEnd();
        }

        Step(6);
        s.DeviceInputControlMade = true;
        services.DeviceInputs();
        s.CommStatMgrMade = true;
        services.CommStats();
        services.ConfigureAddSites(AddSiteOptionsFromServerParameters(p));
        s.AddSiteMgrMade = true;
        services.AddSites();
        s.MonitorSearchMade = true;
        TCvMonitorSearchMgr &search = services.MonitorSearch();
        s.RealTimeCacheMade = true;
        services.RealTimeCache();
        // The class is set before the first R3302Web() call below. Capturing p by reference binds
        // the parameters object itself and not this function's local name, so the function may
        // still run after this method has returned, as long as the settings live.
        services.SetR3302WebClass([&p](const TServerServices &given) {
            return std::make_unique<TR3302WebConnectionManager>(given, R3302WebConnectionOptionsFromServerParameters(p));
        });
        s.WebConnectionManagerMade = true;
        services.R3302Web();

        Step(7);
        // Outside laptop mode the two search switches of the settings are not applied, and the
        // search manager keeps its own values. Like the timing in step 8, they are set before the
        // search starts.
        if (p.Server.LaptopMode) {
            search.SetFindR3300s(p.MonitorSearch.FindR3300s);
            search.SetFindR3302s(p.MonitorSearch.FindR3302s);
        }

        Step(8);
        search.SetTiming(p.MonitorSearch.BroadcastGap, p.MonitorSearch.Sleep);
        search.Start();

        Step(9);
        // The pool opens connections on its connect threads as THREADED
        // CONNECT says.
        services.SetR3300PoolClass([&p](const TServerServices &given) {
            return std::make_unique<TCvR3300ConnectionMgr>(given, ConnectionMgrSettingsFromServerParameters(p));
        });
        s.ConnectionPoolMade = true;
        services.R3300Pool();

        Step(10);
        Log(std::string(StartPrefix) + "TCvR3300ConnectionMgr", ltDebug);
        s.NotificationListenerMade = true;
        // Kept by reference because the listener is made here but gets its queue only in step 12,
        // when that exists.
        TCvR3300NotificationListener &listener =
            services.NotificationListener(p.Monitor.DisableMonitorNotification);

        Step(11);
        RegisterMemoryDownloadWorker(MemoryDownloadWorkerOptionsFromServerParameters(p));
        RegisterReadingStatusThread(ReadingStatusOptionsFromServerParameters(p));
        s.JobManagerMade = true;
        TCvJobManager &jobs = services.Jobs();
        TCvJobManagerOptions jobOptions;
        jobOptions.LaptopMode = p.Server.LaptopMode;
        jobs.SetOptions(jobOptions);
        jobs.SetThreadPollInterval(p.Debugging.DownloadMgrThreadInterval);
        jobs.SetMaxThreadCount(p.Server.JobManagerMaxThreads);
        // Activated last, after both workers are registered and the options, poll interval and
        // thread limit are set, so that no job runs under other values.
        jobs.SetActive(true);

        Step(12);
        // FPrimary owns this queue; the common queue setting and the listener get bare pointers to
        // it. The stop therefore closes the listener and clears the setting before it frees the
        // queue.
        s.CommonQueue = ActionFactory().GetNewQueue();
        SetCommonActionQueue(s.CommonQueue.get());
        listener.SetCommonQueue(s.CommonQueue.get());

        Step(13);
        Log(std::string(StartPrefix) + "DefaultActions", ltDebug);
        s.DefaultActions = std::make_unique<TPersistentActionManagerOODB>();
        s.DefaultActions->SetThreadCount(1);
        s.DefaultActions->SetQueueID("VELTODEFAULTACTIONMANAGER");
        s.DefaultActions->SetActive(true);

        Step(14);
        s.Schedules = std::make_unique<TServerSchedules>(services, ServerScheduleSettings(p));

        Step(15);
        Log(std::string(StartPrefix) + "TServerReportManager", ltDebug);
        services.ConfigureReportWatcher(ServerReportManagerOptionsFromServerParameters(p));
        services.ReportWatcher();
        s.ReportWatcherMade = true;
        Log(std::string(StartPrefix) + "TServerImportManager", ltDebug);
        services.ConfigureImportWatcher(ServerImportManagerOptionsFromServerParameters(p));
        services.ImportWatcher();
        s.ImportWatcherMade = true;
        Log(std::string(StartPrefix) + "TServerExportManager", ltDebug);
        services.ConfigureExportWatcher(ServerExportManagerOptionsFromServerParameters(p));
        // Set before the line below because Start may raise on a manager that is already made,
        // which then still has to be closed.
        s.ExportWatcherMade = true;
        services.ExportWatcher().Start();

        Step(16);
        if (p.AutoClear.Enabled) {
            Log(std::string(StartPrefix) + "TCvAlarmMgr", ltDebug);
            // The alarm manager gets a pointer to the alarms queue of the web connection manager
            // made in step 6. This is why the stop closes the alarms before it closes that
            // manager.
            services.ConfigureAlarms(AlarmMgrOptions(p, &services.R3302Web().AlarmsQueue()));
            services.Alarms().StartWorkerThreads(p.AutoClear.ThreadCount);
        }

        Step(17);
        TVeltoServerAdminOptions adminOptions;
        // Looks the alarm manager up at each call instead of holding it, since it may not exist
        // yet or any more. Without one the events are dropped; this path does not create a
        // manager.
        adminOptions.SaveEvents = [&services](const TCvEvents &events) {
            if (TCvAlarmMgr *alarms = services.ExistingAlarms())
                alarms->SaveEvents(events);
        };
        s.Admin = std::make_unique<TVeltoServerAdmin>(std::move(adminOptions));

        Step(18);
        // Messages are let in only now that the services above are up; the stop switches them off
        // again as its first step.
        TCVLocalMessage::StaticSetEnabled(true);

        Step(19);
        SaveServerState("START");

        Step(20);
        Log(std::string(StartPrefix) + "Server Primary Services Enabled: Version " + FVersion, ltNormal);
        // Set only after the last step, so ServicesRunning() does not answer true for a start that
        // is incomplete.
        FServicesRunning = true;
    } catch (const std::exception &e) {
        Log(std::string(StartPrefix) + "Exception occurred during start: Version " + FVersion +
                ". Exception:" + e.what(),
            ltException);
        // The flag is still false, so StopPrimaryServices would stop
        // nothing: what did start is stopped here, step by step.
        FStopping = true;
        RunStopSteps();
        // Freed only after the steps, which read its flags and objects. FCS is held throughout, so
        // no other thread can start or stop in between.
        FPrimary.reset();
        FStopping = false;
        throw;
    }
}

// Stops what the last start made and clears the running flag, so that a later start is possible.
// Standard exceptions are logged and not passed on: the caller cannot tell from this call whether
// a step failed.
void TCvVeltoServerMgr::StopPrimaryServices()
{
    std::lock_guard guard(FCS);
    Log(std::string(StopPrefix) + "Stop primary services----------------------------------", ltDebug);
    if (!FServicesRunning) {
        Log(std::string(StopPrefix) + "[FAIL]Server already stopped", ltDebug);
        FStopping = false;
        return;
    }
    try {
        FStopping = true;
        // Stores the last time of activity while the services are still up. A failed start goes
        // straight to RunStopSteps and writes no such record.
        SaveServerState("STOP");
        RunStopSteps();
        // Also reached when single steps failed, as those are logged as [FAIL] lines and not
        // raised.
        Log("[TCvVeltoServerMgr.Stop.StopPrimaryServices]Completed stop process: Version " + FVersion, ltNormal);
    } catch (const std::exception &e) {
        Log("[TCvVeltoServerMgr.Stop.StopPrimaryServices]Exception during stop process: Version " + FVersion + " " +
                e.what(),
            ltException);
    }
    FPrimary.reset();
    FServicesRunning = false;
    FStopping = false;
}

// Takes the services down in an order of its own, not the plain reverse of the start: first what
// brings in work, then the users of the shared managers, and last those managers. It serves both
// the normal stop and a failed start, so the steps test what was made.
void TCvVeltoServerMgr::RunStopSteps()
{
    if (!FPrimary)
        return;
    TPrimaryServices &s = *FPrimary;
    TServerServices &services = *FServices;
    // Read once, so that one stop logs its passes either throughout or not at all. Failures are
    // logged whatever the switch says.
    const bool logPass = FParams.Log.LogShutdown.load();
    // Runs one action, times it and catches its standard exceptions, so that a failing step does
    // not keep the later ones from running.
    const auto step = [logPass](const std::string &label, const auto &action) {
        const auto began = std::chrono::steady_clock::now();
        try {
            action();
            if (logPass)
                Log(std::string(StopPrefix) + "[PASS]" + label + " (" +
                        Elapsed(std::chrono::steady_clock::now() - began) + ")",
                    ltDebug);
        } catch (const std::exception &e) {
            Log(std::string(StopPrefix) + "[FAIL]" + label + " " + e.what() + "(" +
                    Elapsed(std::chrono::steady_clock::now() - began) + ")",
                ltException);
        }
    };

    // The pause is part of the timed step: with the default of 2500 ms its [PASS] line shows at
    // least 00:00:02.500.
    step("Shutdown TCvLocalMessage", [this] {
        TCVLocalMessage::StaticSetEnabled(false);
        std::this_thread::sleep_for(FOptions.BusStopPause);
    });
    step("Shutdown FAdmin", [&s] { s.Admin.reset(); });
    step("Shutdown Default Actions", [&s] { s.DefaultActions.reset(); });
    // These three are only shut down here and freed in later steps, because the managers and
    // schedules closed in between may still refer to them.
    step("Shutdown CommonQueue, TCvR3300ConnectionMgr, R3300Mgr", [&s, &services] {
        // R3300Pool() is also the call that brought the pool up in step 9. The flag keeps the stop
        // of a start that failed earlier from asking for a pool it never had.
        if (s.ConnectionPoolMade)
            services.R3300Pool().Shutdown();
        if (s.R3300MgrMade)
            services.Controllers().Shutdown();
        if (s.CommonQueue)
            s.CommonQueue->Shutdown();
    });
    step("TCvJobManager", [&s, &services] {
        if (s.JobManagerMade)
            services.CloseJobs();
    });
    step("TDeviceInputControl", [&s, &services] {
        if (s.DeviceInputControlMade)
            services.CloseDeviceInputs();
    });
    step("TCvR3300NotificationListener;", [&s, &services] {
        if (s.NotificationListenerMade)
            services.CloseNotificationListener();
    });
    step("FCvAddSiteMgr", [&s, &services] {
        if (s.AddSiteMgrMade)
            services.CloseAddSites();
    });
    step("StopScheduler", [&s] {
        if (s.SchedulerStarted)
            StopScheduler();
    });
    // One timed step for each schedule, in the order TServerSchedules gives. If the start failed
    // before step 14 the steps still run and pass without doing anything.
    for (const TServerSchedule which : TServerSchedules::StopOrder)
        step(TServerSchedules::Label(which), [&s, which] {
            if (s.Schedules)
                s.Schedules->Free(which);
        });
    step("CommonQueue", [&s] {
        // The shared pointer is cleared before the queue is freed, so nobody can fetch a queue
        // that is gone.
        SetCommonActionQueue(nullptr);
        s.CommonQueue.reset();
    });
    step("TCvAlarmMgr", [&services] {
        // Made at the start, or, with alarm polling off, on first use by a
        // thread that saves events: either way its threads end here, while
        // the services they use are still there.
        if (services.ExistingAlarms())
            services.CloseAlarms();
    });
    step("TServerReportManager", [&s, &services] {
        if (s.ReportWatcherMade)
            services.CloseReportWatcher();
    });
    step("TServerExportManager", [&s, &services] {
        if (s.ExportWatcherMade)
            services.CloseExportWatcher();
    });
    step("TServerImportManager", [&s, &services] {
        if (s.ImportWatcherMade)
            services.CloseImportWatcher();
    });
    step("TCvR3300ConnectionMgr", [&s, &services] {
        if (s.ConnectionPoolMade)
            services.CloseR3300Pool();
    });
    // Has no flag, as the start does not bring this pool up itself; the call is made on every
    // stop.
    step("TCvR3302ConnectionMgr", [&services] { services.CloseR3302Pool(); });
    step("TR3302WebConnectionManager", [&s, &services] {
        if (s.WebConnectionManagerMade)
            services.CloseR3302Web();
    });
    step("TCvMonitorSearchMgr", [&s, &services] {
        if (s.MonitorSearchMade)
            services.CloseMonitorSearch();
    });
    step("RealTimeCache", [&s, &services] {
        if (s.RealTimeCacheMade)
            services.CloseRealTimeCache();
    });
    step("TCommStatMgr", [&s, &services] {
        if (s.CommStatMgrMade)
            services.CloseCommStats();
    });
    // The controllers, loaded before the other managers were made, are closed after them.
    step("TCvR3300Mgr", [&s, &services] {
        if (s.R3300MgrMade)
            services.CloseControllers();
    });
}

} // namespace server
