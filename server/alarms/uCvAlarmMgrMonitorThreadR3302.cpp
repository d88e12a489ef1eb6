#include "server/alarms/uCvAlarmMgrMonitorThreadR3302.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroVersion.h"
#include "model/sites/uConnectionInfo.h"
#include "server/alarms/uAlarmDocument.h"
#include "server/alarms/uAlarmThreadSupport.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerServices.h"

#include <algorithm>
#include <exception>

namespace server {

using namespace std::chrono;

namespace {

const std::string ActiveMode = "A  ";
const std::string HistoryMode = "H  ";
constexpr int R3302MonitorType = 2;
// Whole seconds between two alarm jobs of one controller.
constexpr long RequestSeconds = 4;
// Closing the events of disabled controllers: at most this many per pass,
// passes more than RemoveAllSeconds apart.
constexpr int RemoveBatch = 16;
constexpr long RemoveAllSeconds = 15;
constexpr long DeletedCheckSeconds = 61;
constexpr long LaptopModeSeconds = 30;
// System alarm type "System" and its one definition with a position.
constexpr int SystemAlarmType = 20;
constexpr int StringStateUnknown = 5;

TR3302Position LookupPosition(const TServerServices &services, int r3302Id, int shid, int alarmType, int definition)
{
    TR3302Position position;
    if (alarmType == SystemAlarmType && definition != StringStateUnknown)
        return position;
    services.DeviceInputs().GetShidDetails(r3302Id, shid, position.StringNumber, position.MonoblockNumber,
                                           position.DeviceName);
    return position;
}

// The stored active R3302 events of the controller, with their states, at
// most `most` of them; answers whether that took every one.
bool ActiveEvents(TVeltoServerEngine &engine, int r3302Id, TCvEvents &events, int most = -1)
{
    TIntegerList keys;
    engine.Events().GetEventKeysForEventState(r3302Id, -2, keys, R3302MonitorType, ActiveMode);
    TIntegerList batch;
    for (int i = 0; i < keys.Count() && (most < 0 || i < most); ++i)
        batch.Add(keys.Get(i));
    engine.Events().GetEventsByID(batch, events, true);
    return batch.Count() == keys.Count();
}

} // namespace

bool TCvAlarmMgrMonitorThreadR3302::IsPolled(const TCvR3300 &controller, bool webSocketAllowed)
{
    return !(controller.GetSupportsAlarmWebSocket() && webSocketAllowed);
}

TCvAlarmMgrMonitorThreadR3302::TCvAlarmMgrMonitorThreadR3302(const TServerServices &services,
                                                             TCvAlarmMgrWorkerThreadJobs &jobs,
                                                             TR3302EventDetailCache &input,
                                                             TR3302AlarmOptions options)
    : FServices(services), FJobsList(jobs), FInput(input), FEventExporter(options.ExportFolder),
      FOps(
          services, std::move(options),
          [&services](int r3302Id, int shid, int alarmType, int definition) {
              return LookupPosition(services, r3302Id, shid, alarmType, definition);
          },
          false), FLastRemoveAllCheck(KroClockNow()),
      FLastProcessLaptopMode(KroClockNow()), FThread("AlarmMgrR3302", [this](TKroThread &) { Execute(); })
{
}

TCvAlarmMgrMonitorThreadR3302::~TCvAlarmMgrMonitorThreadR3302() = default;

void TCvAlarmMgrMonitorThreadR3302::RequestEventCache()
{
    std::lock_guard guard(FRequestEventCacheCS);
    FRequestEventCache = true;
}

void TCvAlarmMgrMonitorThreadR3302::Execute()
{
    TKroItemAccessLock access(true);
    TVeltoServerEngine engine(FServices);
    FEngine = &engine;
    FOps.SetEngine(&engine);
    do {
        // A failing step ends; the controller's visit is lost for this cycle.
        try {
            Process();
        } catch (const std::exception &) {
        }
        ++FSteps;
    } while (FThread.Sleep(FOps.Options().StepSleep));
    FOps.SetEngine(nullptr);
    FEngine = nullptr;
}

void TCvAlarmMgrMonitorThreadR3302::Process()
{
    if (FFirstRun) {
        // Once, also when shelving fails.
        FFirstRun = false;
        ShelveEvents();
    }
    CheckDisconnectedAndDeletedSites();
    CheckLaptopMode();
    GetNextR3302ID();
    if (FCurrentR3300ID) {
        const auto started = steady_clock::now();
        const TCvR3300 &controller = *FCurrentR3300ID;
        const int r3302Id = controller.GetR3300ID();
        TR3302EventDetails answer;
        if (!controller.GetConnectionEnabled())
            RemoveAlarms(r3302Id);
        else if (FInput.ExtractAlarms(r3302Id, answer)) {
            ProcessAnswer(controller, answer);
            ++FAnswers;
        } else {
            RequestR3302Alarms(r3302Id);
        }
        if (FOps.Options().LogAlarmPerformance)
            KroLog("[R3302Alarm]Monitor:" + std::to_string(r3302Id) + " duration:" +
                       std::to_string(duration_cast<milliseconds>(steady_clock::now() - started).count()) + "ms",
                   kltDebug);
    } else {
        FThread.Sleep(FOps.Options().IdleSleep);
    }
    CheckDispatchEventCache();
}

void TCvAlarmMgrMonitorThreadR3302::GetNextR3302ID()
{
    FCurrentR3300ID.reset();
    if (FMonitorList.IsEmpty()) {
        TCvR3300s registry;
        {
            const TCvR3300List list(FServices.Controllers());
            for (const TCvR3300 *controller : list->Records())
                AppendCopy(*controller, registry);
        }
        TCvR3300Mgr &manager = FServices.Controllers();
        for (const TCvR3300 *controller : registry.Records()) {
            const int r3302Id = controller->GetR3300ID();
            const bool enabled = manager.IsCommsEnabled(r3302Id);
            if (controller->GetDeleted() || !IsPolled(*controller, FOps.Options().WebSocketAllowed) ||
                manager.GetMonitorType(r3302Id) != R3302MonitorType || controller->GetConfigUpdating())
                continue;
            TCvR3300 &copy = *FMonitorList.Add();
            copy.Assign(*controller);
            copy.SetConnectionEnabled(enabled);
            copy.EndUpdate();
        }
    }
    if (FMonitorList.IsEmpty())
        return;
    FCurrentR3300ID.reset(static_cast<TCvR3300 *>(FMonitorList.Extract(FMonitorList.GetItem(0)).release()));
}

void TCvAlarmMgrMonitorThreadR3302::Export(const TCvEvent &event, const TCvR3300 &controller)
{
    if (!FOps.Options().ExportEvents)
        return;
    try {
        FEventExporter.ExportEvent(event, controller);
    } catch (const std::exception &e) {
        KroLog("[R3302Alarms][AddNewEvent]Failed to export event:" + FOps.EventToString(event) +
                   " Exception:" + e.what(),
               kltDebug);
    }
}

void TCvAlarmMgrMonitorThreadR3302::ProcessAnswer(const TCvR3300 &controller, const TR3302EventDetails &answer)
{
    const int r3302Id = controller.GetR3300ID();
    TR3302EventDetails report;
    for (const TR3302EventDetail *detail : answer.Records())
        if (detail->GetScopeHierarchyId() != R3302EventDetailMarker)
            AppendCopy(*detail, report);

    const auto exported = [&](const TCvEvent &event) { Export(event, controller); };
    std::vector<std::string> lines;
    TR3302EventDetails removed, added;
    TCvEvents newEvents;
    {
        std::lock_guard guard(FOps.CacheLock());
        FOps.Cache().CheckCache(r3302Id, report, removed, added);
        FOps.AssignKeys(added);
    }
    if (removed.Count() > 0) {
        TCvEvents gone;
        FOps.ConvertDetailsToEvents(removed, gone);
        FOps.RemoveOldEvents(gone, exported);
        FOps.EventsToJson(AlarmGone, gone, lines);
    }
    if (added.Count() > 0) {
        FOps.ConvertDetailsToEvents(added, newEvents);
        FOps.AddNewEvents(newEvents, exported);
        FOps.EventsToJson(AlarmPresent, newEvents, lines);
    }
    // Also for an empty report: the controller's last alarm has gone.
    TCvEvents current;
    FOps.ConvertDetailsToEvents(report, current);
    FOps.ProcessDashboard(r3302Id, newEvents, current);
    if (FOps.Options().LogR3302Alarms && (added.Count() > 0 || removed.Count() > 0)) {
        TR3302EventDetails cache;
        {
            std::lock_guard guard(FOps.CacheLock());
            FOps.Cache().GetCacheCopy(cache);
        }
        const auto dump = [&](const char *heading, const TR3302EventDetails &details) {
            FOps.LogAlarms(std::string("[R3302Alarms][Cache]") + heading);
            TCvEvents events;
            FOps.ConvertDetailsToEvents(details, events);
            for (int i = 0; i < events.Count(); ++i) {
                const auto &event = static_cast<const TCvEvR3302 &>(*events.GetItem(i));
                FOps.LogAlarms("[R3302Alarms][Cache]" + std::to_string(event.GetR3300ID()) + " " + std::to_string(i) +
                               " SHID:" + std::to_string(event.GetScopeHierarchyId()) +
                               FOps.EventToString(event));
            }
        };
        FOps.LogAlarms("[R3302Alarms][Cache]Monitor:" + std::to_string(r3302Id));
        dump("New", added);
        dump("Removed", removed);
        dump("Cache", cache);
    }
    FOps.ProcessTriggers(r3302Id, added);
    const bool belowFirmware =
        CompareVersions(controller.GetSoftwareVersion(), FOps.Options().MinimumMaintenanceVersion, false) < 0;
    FOps.CheckMaintenanceStatus(r3302Id, report, belowFirmware);
    if (!lines.empty())
        FOps.SendMessage(lines);
}

void TCvAlarmMgrMonitorThreadR3302::RemoveAlarms(int r3302Id)
{
    if (WholeSecondsSince(FLastRemoveAllCheck) <= RemoveAllSeconds)
        return;
    FLastRemoveAllCheck = KroClockNow();
    TCvEvents events;
    const bool allOfThem = ActiveEvents(*FEngine, r3302Id, events, RemoveBatch);
    std::vector<std::string> lines;
    for (TCvEvent *event : events.Records()) {
        {
            TItemUpdate bracket(*event);
            event->SetCurrentEventStateMode(HistoryMode);
            event->SetVeltoLowerTime(Now());
        }
        FEngine->Events().SaveEventWithoutProcessing(*event);
        lines.push_back(FOps.EventToJson(AlarmGone, *event));
        // An alarm whose event is closed here and that is still reported once
        // the controller is enabled again must be stored anew, not matched
        // against the cache; one whose event a later pass closes keeps it.
        std::lock_guard guard(FOps.CacheLock());
        FOps.Cache().RemoveByKey(event->GetEventID());
    }
    if (allOfThem) {
        // No active event is left for what the cache still holds of it.
        TR3302EventDetails forgotten;
        std::lock_guard guard(FOps.CacheLock());
        FOps.Cache().RemoveMonitorFromList(r3302Id, forgotten);
    }
    if (!lines.empty())
        FOps.SendMessage(lines);
}

void TCvAlarmMgrMonitorThreadR3302::CheckDisconnectedAndDeletedSites()
{
    if (FLastDeletedCheck != system_clock::time_point{} && WholeSecondsSince(FLastDeletedCheck) < DeletedCheckSeconds)
        return;
    FLastDeletedCheck = KroClockNow();
    try {
        TCvR3300s records;
        FEngine->Sites().GetR3300sFromDB(records, true);
        TConnectionInfoes settings;
        FEngine->Connections().GetConnectionInfos(settings);
        std::vector<std::string> lines;
        for (const TCvR3300 *record : records.Records()) {
            if (MonitorTypeOf(*record, settings) != R3302MonitorType || !IsPolled(*record, FOps.Options().WebSocketAllowed))
                continue;
            const TConnectionInfo *info = SettingsOf(*record, settings);
            const bool disabled = info && !info->GetEnabled();
            if (!record->GetDeleted() && !disabled)
                continue;
            TR3302EventDetails removed;
            {
                std::lock_guard guard(FOps.CacheLock());
                FOps.Cache().RemoveMonitorFromList(record->GetR3300ID(), removed);
            }
            if (removed.Count() == 0)
                continue;
            TCvEvents gone;
            FOps.ConvertDetailsToEvents(removed, gone);
            FOps.RemoveOldEvents(gone, [&](const TCvEvent &event) { Export(event, *record); });
            FOps.EventsToJson(AlarmGone, gone, lines);
        }
        if (!lines.empty())
            FOps.SendMessage(lines);
    } catch (const std::exception &) {
        // Tried again at the next check.
    }
}

void TCvAlarmMgrMonitorThreadR3302::CheckLaptopMode()
{
    if (!FOps.Options().LaptopMode || WholeSecondsSince(FLastProcessLaptopMode) <= LaptopModeSeconds)
        return;
    std::vector<int> disabled;
    try {
        TCvR3300s registry;
        {
            const TCvR3300List list(FServices.Controllers());
            for (const TCvR3300 *controller : list->Records())
                AppendCopy(*controller, registry);
        }
        for (const TCvR3300 *controller : registry.Records())
            if (FServices.Controllers().GetMonitorType(controller->GetR3300ID()) == R3302MonitorType &&
                !FServices.Controllers().IsCommsEnabled(controller->GetR3300ID()))
                disabled.push_back(controller->GetR3300ID());
    } catch (const std::exception &) {
    }
    for (const int r3302Id : disabled) {
        try {
            ArchiveSite(r3302Id);
        } catch (const std::exception &) {
        }
    }
    FLastProcessLaptopMode = KroClockNow();
}

void TCvAlarmMgrMonitorThreadR3302::ArchiveSite(int r3302Id)
{
    {
        TR3302EventDetails removed;
        std::lock_guard guard(FOps.CacheLock());
        FOps.Cache().RemoveMonitorFromList(r3302Id, removed);
    }
    TCvEvents events;
    ActiveEvents(*FEngine, r3302Id, events);
    const TDateTime now = Now();
    for (TCvEvent *event : events.Records()) {
        TItemUpdate bracket(*event);
        event->SetCurrentEventStateMode(HistoryMode);
        event->SetVeltoLowerTime(now);
        event->SetPendingStart(now);
    }
    FEngine->Events().SaveEventsWithoutProcessing(events);
}

void TCvAlarmMgrMonitorThreadR3302::ShelveEvents()
{
    TCvR3300s records;
    FEngine->Sites().GetR3300sFromDB(records, true);
    TConnectionInfoes settings;
    FEngine->Connections().GetConnectionInfos(settings);
    const TDateTime now = Now();
    for (const TCvR3300 *record : records.Records()) {
        if (MonitorTypeOf(*record, settings) != R3302MonitorType || !IsPolled(*record, FOps.Options().WebSocketAllowed))
            continue;
        TIntegerList keys;
        FEngine->Events().GetEventKeysForEventState(record->GetR3300ID(), -2, keys, R3302MonitorType, ActiveMode);
        TCvEvents events;
        FEngine->Events().GetEventsByID(keys, events, false);
        for (TCvEvent *event : events.Records()) {
            TItemUpdate bracket(*event);
            event->SetCurrentEventStateMode(HistoryMode);
            event->SetVeltoLowerTime(now);
        }
        FEngine->Events().SaveEventsWithoutProcessing(events);
    }
}

void TCvAlarmMgrMonitorThreadR3302::RequestR3302Alarms(int r3302Id)
{
    auto &last = FLastRequests.try_emplace(r3302Id, KroClockNow()).first->second;
    if (WholeSecondsSince(last) < RequestSeconds)
        return;
    last = KroClockNow();
    FJobsList.AddJobByDetails(ALARM_JOB_R3302_EVENTS, 0, r3302Id, ALARM_JOB_PRIORITY_HIGH);
    ++FRequests;
}

void TCvAlarmMgrMonitorThreadR3302::CheckDispatchEventCache()
{
    {
        std::unique_lock guard(FRequestEventCacheCS, std::try_to_lock);
        if (!guard.owns_lock() || !std::exchange(FRequestEventCache, false))
            return;
    }
    FOps.SendCache();
}

} // namespace server
