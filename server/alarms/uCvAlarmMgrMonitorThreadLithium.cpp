/*
 * Runs one loop that compares queued alarm batches with a cache and writes out the difference: an
 * ended alarm has its stored event closed, a new one gets an event, and the resulting lines leave
 * as one message. The cache is filled from stored active events before the loop starts, so the
 * first batch is compared with what was known before the start. FOps owns the cache and other
 * threads read it too, so work on it holds CacheLock from the comparison to the last event change.
 * FEngine is set only while Execute runs, and the private methods depend on it.
 */
#include "server/alarms/uCvAlarmMgrMonitorThreadLithium.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroLog.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uCvR3300.h"
#include "server/alarms/uAlarmDocument.h"
#include "server/alarms/uAlarmThreadSupport.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/controllers/r3302/uR3302AlarmsQueue.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerServices.h"

#include <exception>
#include <mutex>
#include <set>

namespace server {

using namespace std::chrono;

namespace {

const std::string ActiveMode = "A  ";
constexpr int R3302MonitorType = 2;
constexpr long DeletedCheckSeconds = 61;
constexpr milliseconds PassSleep{50};

TR3302Position LookupPosition(const TServerServices &services, int r3302Id, int shid)
{
    TR3302Position position;
    services.DeviceInputs().GetShidDetails(r3302Id, shid, position.StringNumber, position.MonoblockNumber,
                                           position.DeviceName);
    return position;
}

// Both must hold: the controller supports the alarm websocket and the options allow it.
// RestoreCache and CheckDisconnectedAndDeletedSites use the same test, so they agree on which
// sites this thread serves.
bool IsWebSocketSite(const TCvR3300 &controller, bool webSocketAllowed)
{
    return controller.GetSupportsAlarmWebSocket() && webSocketAllowed;
}

// Attached while the thread runs.
class TConsumer {
public:
    explicit TConsumer(TR3302AlarmsQueue &queue) : FQueue(queue) { FQueue.AttachConsumer(); }
    ~TConsumer() { FQueue.DetachConsumer(); }
    TConsumer(const TConsumer &) = delete;
    TConsumer &operator=(const TConsumer &) = delete;

private:
    TR3302AlarmsQueue &FQueue;
};

} // namespace

TCvAlarmMgrMonitorThreadLithium::TCvAlarmMgrMonitorThreadLithium(const TServerServices &services,
                                                                 TR3302AlarmsQueue &queue, TR3302AlarmOptions options)
    : FServices(services), FQueue(queue),
      FOps(
          services, std::move(options),
          [&services](int r3302Id, int shid, int, int) { return LookupPosition(services, r3302Id, shid); }, true),
      FThread("AlarmMgrLithium", [this](TKroThread &) { Execute(); })
{
}

TCvAlarmMgrMonitorThreadLithium::~TCvAlarmMgrMonitorThreadLithium() = default;

// Batches are taken only after RestoreCache has ended, also when it failed; a failure is logged
// and the loop starts with what the cache holds by then. The two steps of a pass are caught
// separately, so a failing batch run does not keep the site check from running.
void TCvAlarmMgrMonitorThreadLithium::Execute()
{
    TKroItemAccessLock access(true);
    TVeltoServerEngine engine(FServices);
    FEngine = &engine;
    FOps.SetEngine(&engine);
    const TConsumer consumer(FQueue);
    try {
        RestoreCache();
    } catch (const std::exception &e) {
        KroLog(std::string("[TCvAlarmMgrMonitorThreadLithium][RestoreCache]") + e.what(), kltDebug);
    }
    do {
        try {
            ProcessAlarms();
        } catch (const std::exception &) {
        }
        try {
            CheckDisconnectedAndDeletedSites();
        } catch (const std::exception &) {
        }
        ++FPasses;
    } while (FThread.Sleep(PassSleep));
    // The engine is a local of this method, while FOps can still be called from other threads. Its
    // pointer is taken back before the engine is destroyed.
    FOps.SetEngine(nullptr);
    FEngine = nullptr;
}

// Without this, alarms already stored as active would look new in the first batch, and those that
// ended while the thread was not running would have no cache entry to be found missing.
void TCvAlarmMgrMonitorThreadLithium::RestoreCache()
{
    std::lock_guard guard(FOps.CacheLock());
    std::set<int> sites;
    {
        // Works on copies so that the registry is held only for the inner block; the monitor types
        // are asked for after it is released.
        TCvR3300s registry;
        {
            const TCvR3300List list(FServices.Controllers());
            for (const TCvR3300 *controller : list->Records())
                AppendCopy(*controller, registry);
        }
        for (const TCvR3300 *controller : registry.Records())
            if (!controller->GetDeleted() && IsWebSocketSite(*controller, FOps.Options().WebSocketAllowed) &&
                FServices.Controllers().GetMonitorType(controller->GetR3300ID()) == R3302MonitorType &&
                !controller->GetConfigUpdating())
                sites.insert(controller->GetR3300ID());
    }
    if (sites.empty())
        return;
    TIntegerList keys;
    FEngine->Events().GetEventKeysForEventState(-2, -2, keys, R3302MonitorType, ActiveMode);
    TCvEvents events;
    FEngine->Events().GetEventsByID(keys, events, false);
    for (const TCvEvent *event : events.Records()) {
        // The query is not given a controller's ID, so its events are narrowed down here to R3302
        // events of the sites chosen above.
        const auto *alarm = dynamic_cast<const TCvEvR3302 *>(event);
        if (!alarm || !sites.contains(alarm->GetR3300ID()))
            continue;
        TR3302EventDetails one;
        TR3302EventDetail &detail = *one.Add();
        // The event's ID becomes the detail's ID, which ties the restored detail to the event
        // already stored.
        detail.SetR3302EventDetailID(alarm->GetEventID());
        detail.SetTimestamp(alarm->GetEventTime());
        // The time names shift between the two types: the event's monitor time fills the local
        // timestamp, and its local time fills the received timestamp.
        detail.SetLocalTimestamp(alarm->GetMonitorTime());
        detail.SetReceivedTimestamp(alarm->GetLocalTime());
        detail.SetR3302ID(alarm->GetR3300ID());
        detail.SetScopeHierarchyId(alarm->GetScopeHierarchyId());
        detail.SetAlarmDefinitionId(alarm->GetAlarmDefinitionId());
        detail.SetTRPAvailable(alarm->GetTRPAvailable());
        detail.SetTRPHasSignalStartAt(alarm->GetTRPHasSignalStartAt());
        detail.SetTRPSignalStartAt(alarm->GetTRPSignalStartAt());
        detail.SetTRPHasWarningStartedAt(alarm->GetTRPHasWarningStartedAt());
        detail.SetTRPWarningStartedAt(alarm->GetTRPWarningStartedAt());
        detail.EndUpdate();
        FOps.Cache().InjectDetail(detail);
    }
}

void TCvAlarmMgrMonitorThreadLithium::ProcessAlarms()
{
    for (const TR3302AlarmBatch &batch : FQueue.TakeAll()) {
        // An empty batch is the controller's word that none of its alarms
        // is active any more.
        try {
            ProcessMonitorDetails(batch.R3302ID, *batch.Details);
        } catch (const std::exception &e) {
            KroLog(std::string("[TCvAlarmMgrMonitorThreadLithium][ProcessAlarms]") + e.what(), kltDebug);
        }
    }
}

// `details` is the controller's complete set, so the cache check yields both directions: what it
// no longer contains is removed, what it newly contains is added. Ended alarms are closed before
// new ones are stored. The dashboard and maintenance steps run for an unchanged batch too, but a
// message goes out only when there are lines.
void TCvAlarmMgrMonitorThreadLithium::ProcessMonitorDetails(int r3302Id, const TR3302EventDetails &details)
{
    // The whole batch under the lock: a full-state document never shows
    // half of it.
    std::lock_guard guard(FOps.CacheLock());
    TR3302EventDetails removed, added;
    FOps.Cache().CheckCache(r3302Id, details, removed, added);
    FOps.AssignKeys(added);
    TCvEvents current;
    FOps.ConvertDetailsToEvents(details, current);
    std::vector<std::string> lines;
    const auto logLines = [&](const char *mark) {
        for (const std::string &line : lines)
            KroLog(std::string("[TCvAlarmMgrMonitorThreadLithium][ProcessMonitorDetails][") + mark + "]" + line,
                   kltDebug);
    };
    if (removed.Count() > 0) {
        TCvEvents gone;
        FOps.ConvertDetailsToEvents(removed, gone);
        FOps.RemoveOldEvents(gone);
        FOps.EventsToJson(AlarmGone, gone, lines);
        logLines("+");
    }
    TCvEvents newEvents;
    if (added.Count() > 0) {
        FOps.ConvertDetailsToEvents(added, newEvents);
        FOps.AddNewEvents(newEvents);
        FOps.EventsToJson(AlarmPresent, newEvents, lines);
        FOps.ProcessTriggers(r3302Id, added);
        logLines("-");
    }
    FOps.ProcessDashboard(r3302Id, newEvents, current);
    FOps.CheckMaintenanceStatus(r3302Id, details, false);
    if (!lines.empty())
        FOps.SendMessage(lines);
}

void TCvAlarmMgrMonitorThreadLithium::CheckDisconnectedAndDeletedSites()
{
    // A zero time point means no check has run yet, so the first pass checks at once. Later checks
    // need 61 whole seconds; the time is set before the database is read, so a failed check also
    // waits that long.
    if (FLastDeletedCheck != system_clock::time_point{} && WholeSecondsSince(FLastDeletedCheck) < DeletedCheckSeconds)
        return;
    FLastDeletedCheck = KroClockNow();
    TCvR3300s records;
    FEngine->Sites().GetR3300sFromDB(records, true);
    TConnectionInfoes settings;
    FEngine->Connections().GetConnectionInfos(settings);
    std::vector<std::string> lines;
    for (const TCvR3300 *record : records.Records()) {
        if (MonitorTypeOf(*record, settings) != R3302MonitorType ||
            !IsWebSocketSite(*record, FOps.Options().WebSocketAllowed))
            continue;
        const TConnectionInfo *info = SettingsOf(*record, settings);
        // A controller without connection settings does not count as disabled; only settings that
        // are present and switched off do.
        const bool disabled = info && !info->GetEnabled();
        if (!record->GetDeleted() && !disabled)
            continue;
        // Taken per controller, not for the whole scan, so other threads can reach the cache
        // between two sites. A site whose alarms were closed by an earlier check has nothing
        // cached and is skipped below.
        std::lock_guard guard(FOps.CacheLock());
        TR3302EventDetails removed;
        FOps.Cache().RemoveMonitorFromList(record->GetR3300ID(), removed);
        if (removed.Count() == 0)
            continue;
        TCvEvents gone;
        FOps.ConvertDetailsToEvents(removed, gone);
        FOps.RemoveOldEvents(gone);
        FOps.EventsToJson(AlarmGone, gone, lines);
    }
    if (!lines.empty())
        FOps.SendMessage(lines);
}

} // namespace server
