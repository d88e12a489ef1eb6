/*
 * Polls R3300 controllers in two stages: a status answer lists the raised alarm indexes, and each
 * index not yet known gets a job that reads its detail. Jobs are only queued here; their answers
 * are picked up from the shared status and detail caches in a later step. Two memories link the
 * steps: FStatusMemory holds the indexes already asked about, FCache the details with their active
 * events. Taking an index out of FStatusMemory makes the next status answer that lists it request
 * the detail again. Stored events move between active, pending and history, and changed sets are
 * copied to FCurrentAlarms under a lock.
 */
#include "server/alarms/uCvAlarmMgrMonitorThreadR3300.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroStrings.h"
#include "server/alarms/uAlarmThreadSupport.h"
#include "server/alarms/uAutoClearSchedule.h"
#include "server/alarms/uR3300ShelveEvents.h"
#include "server/controllers/r3300/uCvR3300ConnectionMgr.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerServices.h"
#include "server/state/uStatusCache.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace server {

using namespace std::chrono;

namespace {

// The blanks belong to the values: both modes are three characters long and go to the event
// queries in that form.
const std::string ActiveMode = "A  ";
const std::string PendingMode = "P  ";

// A controller's next status job follows at least this many whole seconds
// after its last one.
constexpr long StatusRequestSeconds = 4;
// At most 4 s << 5 = 128 s between the status reads of a controller that
// does not answer.
constexpr int BackOffSteps = 5;
// String alarms are cleared at most once in more than this many seconds.
constexpr long ImmediateClearSeconds = 4;

// Alarm indexes of the string-state changes.
constexpr int StringDischargeIndex = 12;
constexpr int StringChargeIndex = 20;
constexpr int StringFloatIndex = 21;
constexpr int StringIdleIndex = 30;

// Memory-download types.
constexpr int ChargeMemory = 0;
constexpr int DischargeMemory = 1;

TIntegerList ListOf(const std::string &commaText)
{
    TIntegerList list;
    list.SetCommaDelimited(commaText);
    return list;
}

// The values of `of` that `in` lacks, in the order of `of`.
TIntegerList Missing(const TIntegerList &of, const TIntegerList &in)
{
    TIntegerList missing;
    // With `of` = 12,20 and `in` = 3,12 the result is 20. ProcessStatus calls this twice with the
    // arguments swapped, to get the added and the removed indexes.
    for (int i = 0; i < of.Count(); ++i)
        if (in.IndexOf(of.Get(i)) < 0)
            missing.Add(of.Get(i));
    return missing;
}

// A pool that throws counts as a connection that is up, so RequestR3300Alarms still queues its
// status job instead of leaving the controller unread.
bool ConnectionDown(const TServerServices &services, int r3300Id)
{
    try {
        return services.R3300Pool().ConnectionDown(r3300Id);
    } catch (const std::exception &) {
        return false;
    }
}

// Copies of the registry's controllers, taken under its lock.
void CopyRegistry(const TServerServices &services, TCvR3300s &copies)
{
    // The list object holds the registry until this function returns. Callers then work on their
    // copies without blocking others, and must expect that a controller may have changed or been
    // deleted since.
    const TCvR3300List registry(services.Controllers());
    for (const TCvR3300 *controller : registry->Records())
        AppendCopy(*controller, copies);
}

} // namespace

// The exporter and the pending timeout read FOptions, not the parameter, which has been moved from
// by then. The immediate-clear time starts at construction, so the first clear waits out a full
// window.
TCvAlarmMgrMonitorThreadR3300::TCvAlarmMgrMonitorThreadR3300(const TServerServices &services,
                                                             TCvAlarmMgrWorkerThreadJobs &jobs,
                                                             TAlarmMonitorTimeCache &clockCache,
                                                             TAlarmStatusRegisterCache &statusCache,
                                                             TAlarmDetailRegisterCache &detailCache,
                                                             const std::atomic<bool> &logging,
                                                             TCvAlarmMgrR3300Options options)
    : FServices(services), FOptions(std::move(options)), FLogging(logging), FJobs(jobs), FClockCache(clockCache),
      FStatusCache(statusCache), FDetailCache(detailCache), FEventExporter(FOptions.ExportFolder),
      FDashboard(logging), FPendingTimeout(FOptions.PendingInterval, logging), FLastImmediateCheck(KroClockNow()),
      FThread("AlarmMgrR3300", [this](TKroThread &) { Execute(); })
{
}

TCvAlarmMgrMonitorThreadR3300::~TCvAlarmMgrMonitorThreadR3300() = default;

// Only queues the request; ProcessClearRequests carries it out at the end of a step. That method
// keeps the list locked while it works, so a call made meanwhile waits for it.
void TCvAlarmMgrMonitorThreadR3300::ClearAlarm(int eventId)
{
    FClearEvents.Lock()->push_back(std::to_string(eventId));
}

void TCvAlarmMgrMonitorThreadR3300::PendDashboardEvents(int r3300Id)
{
    FDashboard.PendDashboardEvents(r3300Id);
}

void TCvAlarmMgrMonitorThreadR3300::ProcessDashboardResults(const TReadingStatusResults &results)
{
    FDashboard.ProcessDashboardResults(results);
}

// Appends copies to `events` and leaves it as it was when nothing is recorded for the controller.
// The lock is held while copying, because RefreshCurrentAlarms replaces, and so destroys, the set
// being read.
void TCvAlarmMgrMonitorThreadR3300::GetCurrentAlarms(int r3300Id, TCvEvents &events)
{
    std::lock_guard guard(FCurrentAlarmsLock);
    const auto found = FCurrentAlarms.find(r3300Id);
    if (found == FCurrentAlarms.end())
        return;
    for (const TCvEvent *event : found->second->Records())
        AppendCopy(*event, events);
}

void TCvAlarmMgrMonitorThreadR3300::LogAlarmInfo(const std::string &text) const
{
    if (FLogging.load())
        KroLog("[Alarms]" + text, kltDebug);
}

std::string TCvAlarmMgrMonitorThreadR3300::DetailToString(const TMonitorAlarmDetail &detail)
{
    const int index = detail.GetAlarmIndex();
    return "R3300ID=" + std::to_string(detail.GetR3300ID()) + ", Index=" + std::to_string(index) +
           ", Status=" + detail.GetAlarmStatus() + ", Type=" + std::to_string(detail.GetCategory()) +
           ", Timestamp=" + FormatDateTime("dd/mm/yyyy hh:nn:ss", detail.GetdtDateTime()) +
           ", |||Chain=" + std::to_string(detail.GetChainNum()) + ", Location=" + std::to_string(detail.GetLocation()) +
           ", MB1=" + std::to_string(detail.GetMBNum1()) + ", MB2=" + std::to_string(detail.GetMBNum2()) + "(" +
           EventTypeIDToName(TCvR3kEventAdaptor::GetEventTypeIDByR3kID(index)) + ")";
}

// The index is used directly as the array position, so the range check must come first. An index
// outside 1 to AlarmRegisterCount gives acmIgnore, which neither the immediate nor the scheduled
// clear acts on.
TAutoClearMethod TCvAlarmMgrMonitorThreadR3300::MethodOf(int alarmIndex) const
{
    if (alarmIndex < 1 || alarmIndex > TServerParameters::AlarmRegisterCount)
        return acmIgnore;
    return FOptions.Methods[static_cast<std::size_t>(alarmIndex)];
}

// The engine lives on this thread's stack and FEngine points to it only while the loop runs, so
// methods that use FEngine must be called from here. FSteps also counts a step that failed.
void TCvAlarmMgrMonitorThreadR3300::Execute()
{
    TKroItemAccessLock access(true);
    TVeltoServerEngine engine(FServices);
    FEngine = &engine;
    do {
        // A failing step ends; the next one visits the next controller.
        try {
            Process();
        } catch (const std::exception &) {
        }
        ++FSteps;
    } while (FThread.Sleep(FOptions.StepSleep));
    FEngine = nullptr;
}

void TCvAlarmMgrMonitorThreadR3300::Process()
{
    if (FFirstRun) {
        // Once, also when shelving fails.
        FFirstRun = false;
        ShelveEvents(*FEngine);
        if (FLogging.load())
            for (int index = 1; index <= 95; ++index)
                LogAlarmInfo("[Method]Type " + std::to_string(index) + "=" + std::to_string(MethodOf(index)));
    }
    // Every controller each step: what is due is queued and the answers that
    // came in are taken, so a round costs the work there is, not a step per
    // controller, and an answer waits at most one step.
    FillMonitorList();
    if (FMonitorList.IsEmpty())
        FThread.Sleep(FOptions.IdleSleep);
    // Each step begins one controller further on: what goes to the first
    // controller visited (the immediate-clear window) comes to each in turn.
    int at = FMonitorList.IsEmpty() ? 0 : static_cast<int>(FFirstOfStep++ % FMonitorList.Count());
    // Extracting moves the following controllers up, so `at` stays where it is and already names
    // the next one; past the end it wraps to 0. With A, B, C and a start at 1 the visits are B, C,
    // A. A stop request ends the visits, but the closing calls after the loop still run once.
    while (!FMonitorList.IsEmpty() && !FThread.StopRequested()) {
        if (at >= FMonitorList.Count())
            at = 0;
        FCurrentR3300ID.reset(static_cast<TCvR3300 *>(FMonitorList.Extract(FMonitorList.GetItem(at)).release()));
        const auto started = steady_clock::now();
        // A failing controller ends its own part of the step only.
        try {
            ProcessController(*FCurrentR3300ID);
        } catch (const std::exception &) {
        }
        if (FOptions.LogAlarmPerformance)
            KroLog("[R3300Alarm]Monitor:" + std::to_string(FCurrentR3300ID->GetR3300ID()) + " duration:" +
                       std::to_string(duration_cast<milliseconds>(steady_clock::now() - started).count()) + "ms",
                   kltDebug);
    }
    FCurrentR3300ID.reset();
    // Also without any R3300: the cached alarms of the last one deleted
    // close, and clear requests of its events are carried out.
    CheckDeletedSites();
    CheckAutoClear();
    ProcessClearRequests();
    RefreshCurrentAlarms();
}

// The order matters. The status is handled before the details, so a detail whose index has left
// the status is dropped before new answers are compared. New and closed alarms are stored before
// the dashboard and the pending timeout look at events. An exception skips the rest for this
// controller; Process then goes on with the next one. A controller with its connection disabled
// gets no jobs and only has its alarms closed.
void TCvAlarmMgrMonitorThreadR3300::ProcessController(const TCvR3300 &controller)
{
    const int r3300Id = controller.GetR3300ID();
    if (controller.GetConnectionEnabled()) {
        RequestR3300Alarms(r3300Id);
        CheckImmediateClear(r3300Id);
        TAlarmStatusRegisters registers;
        FStatusCache.ExtractStatus(r3300Id, registers);
        ProcessStatus(r3300Id, registers);
        TMonitorAlarmDetails details, closed, added;
        FDetailCache.ExtractDetails(r3300Id, details);
        ProcessDetails(details, closed, added);
        ProcessR3300Alarms(added, closed, controller);
        CheckDownloads(details, r3300Id);
        DispatchMessages(details, r3300Id);
        FPublisher.DispatchAlarmMessages();
        FPublisher.CheckDispatchEventCache(*FEngine);
        FDashboard.ProcessR3300Dashboard(r3300Id, *FEngine, FPublisher, Exporter(controller));
        std::vector<int> indexes;
        // Read from the cache after ProcessR3300Alarms, so alarms that were closed or could not be
        // stored in this step are no longer among the indexes.
        for (const TMonitorAlarmDetail *detail : FCache.DetailsOf(r3300Id))
            indexes.push_back(detail->GetAlarmIndex());
        CheckForDashboardSystemAlarms(r3300Id, indexes, FServices.StatusCache());
        FPendingTimeout.TimeoutPendingAlarms(r3300Id, 1, *FEngine, FPublisher, Exporter(controller));
    } else {
        RemoveAlarms(r3300Id);
        FPendingTimeout.TimeoutPendingAlarms(r3300Id, -2, *FEngine, FPublisher, Exporter(controller));
    }
}

// Rebuilt from the registry at each step, so added, deleted or reconfigured controllers take
// effect without a restart. The list holds its own copies, with the connection flag set to what
// the manager reports now, and ProcessController branches on that flag.
void TCvAlarmMgrMonitorThreadR3300::FillMonitorList()
{
    FMonitorList.Clear();
    TCvR3300s registry;
    CopyRegistry(FServices, registry);
    TCvR3300Mgr &manager = FServices.Controllers();
    for (const TCvR3300 *controller : registry.Records()) {
        const int r3300Id = controller->GetR3300ID();
        // Asked before the type: a controller deleted since the copy was
        // taken is then left out rather than taken for a disabled one.
        const bool enabled = manager.IsCommsEnabled(r3300Id);
        if (controller->GetDeleted() || manager.GetMonitorType(r3300Id) != 1 || controller->GetConfigUpdating())
            continue;
        TCvR3300 &copy = *FMonitorList.Add();
        copy.Assign(*controller);
        copy.SetConnectionEnabled(enabled);
        copy.EndUpdate();
    }
}

// The first sight of a controller only records the time, so its first status job comes at least
// four seconds later. The gap is 4 s shifted left by the failures: none gives 4 s, three give 32
// s, and nine are capped at five and give 128 s. While a job the check below finds is still
// waiting, no other is added.
void TCvAlarmMgrMonitorThreadR3300::RequestR3300Alarms(int r3300Id)
{
    const auto now = KroClockNow();
    auto &last = FLastRequests.try_emplace(r3300Id, now).first->second;
    // A controller that failed to answer is asked again after a gap that
    // doubles with each failure in a row, up to BackOffSteps doublings.
    const int failures = std::min(FJobs.FailuresInARow(r3300Id), BackOffSteps);
    if (WholeSecondsSince(last) < (StatusRequestSeconds << failures) || FJobs.JobForMonitorExists(r3300Id, -2))
        return;
    // A connection the pool knows to be down is left to its reconnects: a
    // job would only hold a worker until its wait for the link ends.
    if (ConnectionDown(FServices, r3300Id))
        return;
    FJobs.AddJobByDetails(ALARM_JOB_R3300_STATUS, 0, r3300Id, ALARM_JOB_PRIORITY_HIGH);
    // Set only when a job was queued. The returns above leave the old time, so a controller whose
    // link comes back is asked at the next step, not after another full gap.
    last = now;
}

// Compares each status answer with the indexes remembered for the controller. With 3,12 remembered
// and 12,20 reported, 3 leaves the detail cache, the detail of 20 is requested, and 12 causes no
// work. Without an answer in this step the loop does not run and the memory stays as it is, so
// silence is not taken as the end of the alarms.
void TCvAlarmMgrMonitorThreadR3300::ProcessStatus(int r3300Id, const TAlarmStatusRegisters &registers)
{
    TAlarmStatusRegister *entry = nullptr;
    for (TAlarmStatusRegister *known : FStatusMemory.Records())
        if (known->GetR3300ID() == r3300Id)
            entry = known;
    if (!entry) {
        entry = FStatusMemory.Add();
        entry->SetPrimaryKey(r3300Id);
        entry->SetR3300ID(r3300Id);
        entry->SetMonitorType(1);
        entry->EndUpdate();
    }
    const TIntegerList cached = ListOf(entry->GetAlarmStatus());
    for (const TAlarmStatusRegister *reg : registers.Records()) {
        const TIntegerList reported = ListOf(reg->GetAlarmStatus());
        const TIntegerList added = Missing(reported, cached);
        const TIntegerList removed = Missing(cached, reported);
        LogAlarmInfo("[Status]Cache Registers:" + cached.GetCommaDelimited());
        LogAlarmInfo("[Status]Monitor Registers:" + reported.GetCommaDelimited());
        LogAlarmInfo("[Status]New Registers:" + added.GetCommaDelimited());
        LogAlarmInfo("[Status]Removed Registers:" + removed.GetCommaDelimited());
        // The stored event of an alarm that leaves the status block stays
        // active until it is cleared.
        for (int i = 0; i < removed.Count(); ++i) {
            FCache.RemoveDetail(r3300Id, removed.Get(i));
            LogAlarmInfo("Remove from detail cache:" + std::to_string(removed.Get(i)));
        }
        for (int i = 0; i < added.Count(); ++i) {
            LogAlarmInfo("[Status]Request detail for monitor:" + std::to_string(r3300Id) +
                         " type:" + std::to_string(added.Get(i)));
            // Ahead of the status reads: the new alarm's event follows its
            // status answer within a step or two, whatever the fleet's size.
            FJobs.AddJobByDetails(ALARM_JOB_R3300_DETAILS, added.Get(i), r3300Id, ALARM_JOB_PRIORITY_MEDUIM);
        }
        // The indexes are remembered before their details have arrived. This is what keeps each
        // further status answer from queuing the same detail job again; RemoveFromStatusCache
        // undoes it for an alarm that has to be read anew.
        TItemUpdate bracket(*entry);
        entry->SetAlarmStatus(reported.GetCommaDelimited());
    }
}

// Sorts the answers. A status other than "A" closes the alarm; a detail not cached yet is new; an
// identical one needs nothing. For a changed detail the cached one goes to `closed`, since the
// stored event was made from its values. ProcessRemovedAlarm then clears the index from both
// memories, so the next status answer that lists it has the detail read again and raised as new. A
// failing detail is logged and the others continue.
void TCvAlarmMgrMonitorThreadR3300::ProcessDetails(const TMonitorAlarmDetails &details, TMonitorAlarmDetails &closed,
                                                   TMonitorAlarmDetails &added)
{
    for (const TMonitorAlarmDetail *detail : details.Records()) {
        try {
            if (detail->GetAlarmStatus() != "A") {
                AppendCopy(*detail, closed);
                LogAlarmInfo("[Database][C(Not Active)]" + DetailToString(*detail));
                continue;
            }
            const TCvAlarmMgrMonitorThreadCache::TUpdate update = FCache.UpdateDetail(*detail);
            if (update.New) {
                AppendCopy(*update.Added, added);
                LogAlarmInfo("[Database][+]" + DetailToString(*detail));
            } else if (update.Changed) {
                AppendCopy(*update.Old, closed);
                LogAlarmInfo("[Database][C]" + DetailToString(*detail));
            }
        } catch (const std::exception &) {
            LogAlarmInfo("Error processing detail:" + std::to_string(detail->GetAlarmIndex()));
        }
    }
}

void TCvAlarmMgrMonitorThreadR3300::ProcessR3300Alarms(const TMonitorAlarmDetails &added,
                                                       const TMonitorAlarmDetails &closed, const TCvR3300 &controller)
{
    for (const TMonitorAlarmDetail *detail : added.Records()) {
        ProcessNewAlarm(*detail, controller);
        LogAlarmInfo("[New]" + DetailToString(*detail));
    }
    for (const TMonitorAlarmDetail *detail : closed.Records()) {
        ProcessRemovedAlarm(*detail, controller);
        LogAlarmInfo("[Changed]" + DetailToString(*detail));
    }
}

// A matching pending event is reactivated in place of storing a second one for the same alarm;
// only without such a twin is a new active event stored. The cache entry made by UpdateDetail is
// kept only if the store succeeded, since a cached detail without a stored event would look
// already handled at the next answer.
void TCvAlarmMgrMonitorThreadR3300::ProcessNewAlarm(const TMonitorAlarmDetail &detail, const TCvR3300 &controller)
{
    const int r3300Id = controller.GetR3300ID();
    const int index = detail.GetAlarmIndex();
    std::unique_ptr<TCvEvent> event;
    try {
        event = CreateEventFromDetail(detail, FOptions.Methods);
    } catch (const std::exception &e) {
        LogAlarmInfo("[New]Failed:" + std::string(e.what()));
        return;
    }
    bool saved = false;
    try {
        if (std::unique_ptr<TCvEvent> twin =
                GetEventFromDatabase(*FEngine, *event, PendingMode, FOptions.EventTypeIgnore)) {
            event = std::move(twin);
            saved = SaveMonitorAlarmAsReactivated(*FEngine, *event);
        } else {
            saved = SaveMonitorAlarmAsActive(*FEngine, *event);
            // Sent for a newly stored event, not for a reactivated one. `saved` is already set, so
            // an exception here is logged but does not make the stored alarm count as failed.
            if (saved)
                FEngine->Events().RemoteNotifyEvent(*event, false);
        }
    } catch (const std::exception &e) {
        LogAlarmInfo("[New]Failed:" + std::string(e.what()));
    }
    if (!saved) {
        // Forgotten, so that the next status answer that lists the alarm
        // reads its detail and raises it again.
        FCache.RemoveDetail(r3300Id, index);
        RemoveFromStatusCache(r3300Id, index);
        LogAlarmInfo("[New]Failed:not stored, read again at the next status answer:" + std::to_string(index));
        return;
    }
    try {
        // From here on the event is stored, so a failure in recording, exporting or publishing is
        // only logged. Undoing the cache entry would have the same alarm raised a second time.
        FCache.SetEvent(r3300Id, index, *event);
        if (FOptions.ExportEvents)
            ExportEvent(*event, controller);
        FPublisher.Add(AlarmPresent, *event);
    } catch (const std::exception &e) {
        LogAlarmInfo("[New]Failed:" + std::string(e.what()));
    }
}

// The detail is converted to an event only to search with: the stored active event that matches it
// is the one moved to history, exported and published. If there is none, for instance because it
// is already pending, nothing is published but the memories are still cleared. If an exception
// occurs before that, both keep their entries.
void TCvAlarmMgrMonitorThreadR3300::ProcessRemovedAlarm(const TMonitorAlarmDetail &detail, const TCvR3300 &controller)
{
    const int r3300Id = controller.GetR3300ID();
    const int index = detail.GetAlarmIndex();
    try {
        const std::unique_ptr<TCvEvent> converted = CreateEventFromDetail(detail, FOptions.Methods);
        if (std::unique_ptr<TCvEvent> event =
                GetEventFromDatabase(*FEngine, *converted, ActiveMode, FOptions.EventTypeIgnore)) {
            SaveAlarmAsHistory(*FEngine, *event);
            if (FOptions.ExportEvents)
                ExportEvent(*event, controller);
            FPublisher.Add(AlarmGone, *event);
        }
        RemoveFromStatusCache(r3300Id, index);
        FCache.RemoveDetail(r3300Id, index);
    } catch (const std::exception &e) {
        LogAlarmInfo("[Alarms]Failed to remove alarm:" + std::to_string(index) + " for monitor:" +
                     std::to_string(r3300Id) + ". " + e.what());
    }
}

// Takes one index out of the controller's remembered status: 12 out of 3,12,20 leaves 3,20. If the
// controller still reports 12, ProcessStatus sees it as added and requests its detail. An index
// that is not listed changes nothing.
void TCvAlarmMgrMonitorThreadR3300::RemoveFromStatusCache(int r3300Id, int alarmIndex)
{
    LogAlarmInfo("[StatusCache]Remove alarm:" + std::to_string(alarmIndex) + " for monitor:" + std::to_string(r3300Id));
    for (TAlarmStatusRegister *entry : FStatusMemory.Records()) {
        if (entry->GetR3300ID() != r3300Id)
            continue;
        LogAlarmInfo("[StatusCache]Before Remove:" + entry->GetAlarmStatus());
        TIntegerList indexes = ListOf(entry->GetAlarmStatus());
        if (const int at = indexes.IndexOf(alarmIndex); at >= 0) {
            TIntegerList kept;
            for (int i = 0; i < indexes.Count(); ++i)
                if (i != at)
                    kept.Add(indexes.Get(i));
            indexes = kept;
        }
        TItemUpdate bracket(*entry);
        entry->SetAlarmStatus(indexes.GetCommaDelimited());
        LogAlarmInfo("[StatusCache]After Remove:" + entry->GetAlarmStatus());
        return;
    }
}

// Both memories must be emptied together. With only the details dropped, the remembered indexes
// would still count as known and no detail would be requested when the controller reports them
// again.
void TCvAlarmMgrMonitorThreadR3300::ForgetMonitor(int r3300Id)
{
    TMonitorAlarmDetails dropped;
    FCache.RemoveDetailsForMonitor(r3300Id, dropped);
    // Runs backwards, so that a deletion does not shift entries that are still to be visited.
    for (int i = FStatusMemory.Count() - 1; i >= 0; --i)
        if (FStatusMemory.GetItem(i)->GetR3300ID() == r3300Id)
            FStatusMemory.Delete(i);
}

// Works from the details that arrived in this step, not from the cache, so an alarm that merely
// stays raised does not start another download. In laptop mode no download is forced, but the
// message is still sent.
void TCvAlarmMgrMonitorThreadR3300::CheckDownloads(const TMonitorAlarmDetails &details, int r3300Id)
{
    for (const TMonitorAlarmDetail *detail : details.Records()) {
        const int index = detail->GetAlarmIndex();
        if (index != StringChargeIndex && index != StringFloatIndex)
            continue;
        const bool charge = index == StringChargeIndex;
        if (!FOptions.LaptopMode) {
            // A string gone into charge has ended its discharge, one gone
            // into float its charge.
            TIntegerList types;
            types.Add(charge ? DischargeMemory : ChargeMemory);
            FEngine->Commands().ForceSiteMemoryDownloadForAllStrings(r3300Id, types, FOptions.DeleteMemories);
        }
        TCVLocalMessage::SendMessage(charge ? "MLEVENT_CHARGE_EVENT" : "MLEVENT_FLOAT_EVENT", std::to_string(r3300Id));
        LogAlarmInfo(charge ? "[R3302Alarms]R3302_ALARM_STRING_CHARGE occured."
                            : "[R3302Alarms]R3302_ALARM_STRING_FLOAT occured.");
    }
}

// Maps the four string-state indexes to their local messages, each carrying the controller's ID as
// text. Other alarm indexes send nothing.
void TCvAlarmMgrMonitorThreadR3300::DispatchMessages(const TMonitorAlarmDetails &details, int r3300Id)
{
    for (const TMonitorAlarmDetail *detail : details.Records()) {
        const char *message = nullptr;
        switch (detail->GetAlarmIndex()) {
        case StringChargeIndex:
            message = "MLEVENT_CHARGE_EVENT";
            break;
        case StringFloatIndex:
            message = "MLEVENT_FLOAT_EVENT";
            break;
        case StringDischargeIndex:
            message = "MLEVENT_DISCHARGE_EVENT";
            break;
        case StringIdleIndex:
            message = "MLEVENT_IDLE_EVENT";
            break;
        default:
            continue;
        }
        TCVLocalMessage::SendMessage(message, std::to_string(r3300Id));
    }
}

void TCvAlarmMgrMonitorThreadR3300::ExportEvent(const TCvEvent &event, const TCvR3300 &controller)
{
    try {
        FEventExporter.ExportEvent(event, controller);
    } catch (const std::exception &e) {
        KroLog("[R3302Alarms][AddNewEvent]Failed to export event:" + std::to_string(event.GetEventID()) +
                   " Exception:" + e.what(),
               kltDebug);
    }
}

// The returned function holds a reference to `controller` and to this object, so it must not be
// kept beyond the call it is passed to. It checks ExportEvents itself, so callers can hand it on
// without asking.
std::function<void(const TCvEvent &)> TCvAlarmMgrMonitorThreadR3300::Exporter(const TCvR3300 &controller)
{
    return [this, &controller](const TCvEvent &event) {
        if (FOptions.ExportEvents)
            ExportEvent(event, controller);
    };
}

// Returns whether a matching active event was stored, and leaves `event` untouched when there was
// none. Otherwise `event` takes over the stored event's contents, which gives the caller the real
// record and not one built from a detail. The cache and the dashboard let go of the event only
// once the pending state is saved. `controller` may be null; the export is then left out.
bool TCvAlarmMgrMonitorThreadR3300::ChangeDatabaseAlarmToPending(const TCvR3300 *controller, TCvEvent &event)
{
    const std::unique_ptr<TCvEvent> twin =
        GetEventFromDatabase(*FEngine, event, ActiveMode, FOptions.EventTypeIgnore);
    if (!twin)
        return false;
    if (SaveMonitorAlarmAsPending(*FEngine, *twin, FOptions.PendingDuration)) {
        FCache.ForgetEvent(twin->GetEventID());
        FDashboard.EventLeftActive(twin->GetEventID());
    }
    {
        TItemUpdate bracket(event);
        event.Assign(*twin);
    }
    if (FOptions.ExportEvents && controller)
        ExportEvent(event, *controller);
    return true;
}

// The clear job for the controller is queued only when an active event was found. The index leaves
// the remembered status in either case, so the next status answer decides whether the alarm is
// still there.
void TCvAlarmMgrMonitorThreadR3300::PerformMonitorClearFromDatabase(const TCvR3300 *controller,
                                                                    const TMonitorAlarmDetail &detail)
{
    const int r3300Id = detail.GetR3300ID();
    const int index = detail.GetAlarmIndex();
    const std::unique_ptr<TCvEvent> event = CreateEventFromDetail(detail, FOptions.Methods);
    if (ChangeDatabaseAlarmToPending(controller, *event)) {
        FJobs.AddJobByDetails(ALARM_JOB_R3300_CLEAR, index, r3300Id, ALARM_JOB_PRIORITY_MEDUIM);
        LogAlarmInfo("[Active->Pending]" + DetailToString(detail));
    } else {
        LogAlarmInfo("[Active->Pending][Detail missing from database]" + DetailToString(detail));
    }
    // The cached detail stays: the clear write ends the alarm's bit, so the
    // index leaves the status; an alarm still raised is read again.
    RemoveFromStatusCache(r3300Id, index);
}

void TCvAlarmMgrMonitorThreadR3300::ProcessClearRequests()
{
    // The lock is kept to the end, so a request that comes in while this runs waits and is handled
    // in a later step, not lost with the list handled here.
    auto list = FClearEvents.Lock();
    if (list->empty())
        return;
    // Declared after the lock and so destroyed before it: its work on the list ends while the list
    // is still locked, also when an exception leaves the block.
    const TEmptiedOnExit emptied(*list);
    try {
        TCvR3300s controllers;
        CopyRegistry(FServices, controllers);
        TIntegerList keys;
        for (const std::string &text : *list)
            keys.Add(std::stoi(text));
        TCvEvents events;
        FEngine->Events().GetEventsByID(keys, events, true);
        for (TCvEvent *event : events.Records()) {
            const int r3300Id = event->GetR3300ID();
            // Stays null when the registry no longer has the event's controller. The event is
            // still set to pending and published then, but not exported.
            const TCvR3300 *controller = nullptr;
            for (const TCvR3300 *known : controllers.Records())
                if (known->GetR3300ID() == r3300Id)
                    controller = known;
            ChangeDatabaseAlarmToPending(controller, *event);
            int index = -1;
            // An event type without an alarm index must not end the whole run: the index stays -1,
            // no clear job is queued for it, and the event is still published.
            try {
                index = TCvR3kEventAdaptor::GetAlarmIDbyEventType(event);
            } catch (const std::exception &) {
            }
            LogAlarmInfo("Clear request for monitor:" + std::to_string(r3300Id) + " type:" + std::to_string(index));
            // Also for an event that was not active: the controller may
            // still hold the alarm.
            if (index != -1)
                FJobs.AddJobByDetails(ALARM_JOB_R3300_CLEAR, index, r3300Id, ALARM_JOB_PRIORITY_MEDUIM);
            FPublisher.Add(AlarmPresent, *event);
        }
    } catch (const std::exception &e) {
        LogAlarmInfo("[Alarms]CheckSitesComms failed:" + std::string(e.what()));
    }
}

// FLastImmediateCheck is shared by all controllers. Once five whole seconds have passed, the first
// controller visited takes the window, and the others return until it opens again. Process begins
// each step one controller further on, so the same one does not take it each time. Only alarms
// with the method acmString are cleared here; AutoClear handles other methods on its schedule.
void TCvAlarmMgrMonitorThreadR3300::CheckImmediateClear(int r3300Id)
{
    try {
        if (WholeSecondsSince(FLastImmediateCheck) <= ImmediateClearSeconds)
            return;
        FLastImmediateCheck = KroClockNow();
        TMonitorAlarmDetails details;
        // Copied first, because the pointers from DetailsOf are valid only until the cache
        // changes, and clearing an alarm makes the cache forget its event.
        for (const TMonitorAlarmDetail *detail : FCache.DetailsOf(r3300Id))
            AppendCopy(*detail, details);
        std::vector<std::string> cleared;
        for (const TMonitorAlarmDetail *detail : details.Records()) {
            if (MethodOf(detail->GetAlarmIndex()) == acmString) {
                PerformMonitorClearFromDatabase(FCurrentR3300ID.get(), *detail);
                cleared.push_back(std::to_string(detail->GetAlarmIndex()));
            }
            if (!cleared.empty())
                LogAlarmInfo("[Alarms][ImmediateClear]R3300ID=" + std::to_string(r3300Id) +
                             ", Indexes=" + WriteCommaText(cleared));
        }
    } catch (const std::exception &e) {
        LogAlarmInfo("[Alarms]CheckAutoClear CheckImmediateClear:" + std::string(e.what()));
    }
}

// The next time is calculated before any clearing starts, so a run that fails waits for the next
// scheduled time and is not repeated at each step. Controllers whose communication is disabled are
// left out, and laptop mode has no scheduled clear at all.
void TCvAlarmMgrMonitorThreadR3300::CheckAutoClear()
{
    if (FOptions.LaptopMode)
        return;
    try {
        const TDateTime now = Now();
        if (!(now > FNextClearTime))
            return;
        FNextClearTime = CalculateNextAutoClearTime(now, FOptions.MonitorSchedule, FOptions.ScheduleTimeOfDay,
                                                    FOptions.ScheduleDayOfWeek);
        TCvR3300s controllers;
        CopyRegistry(FServices, controllers);
        for (const TCvR3300 *controller : controllers.Records())
            if (FServices.Controllers().IsCommsEnabled(controller->GetR3300ID()))
                AutoClear(*controller);
    } catch (const std::exception &e) {
        LogAlarmInfo("[Alarms]CheckAutoClear failed:" + std::string(e.what()));
    }
}

// Clears the cached alarms whose method is acmNormal or acmInput. The controller is passed in
// explicitly, as FCurrentR3300ID has been reset by the time this runs. Details are copied first
// for the same reason as in CheckImmediateClear.
void TCvAlarmMgrMonitorThreadR3300::AutoClear(const TCvR3300 &controller)
{
    const int r3300Id = controller.GetR3300ID();
    TMonitorAlarmDetails details;
    for (const TMonitorAlarmDetail *detail : FCache.DetailsOf(r3300Id))
        AppendCopy(*detail, details);
    int count = 0;
    for (const TMonitorAlarmDetail *detail : details.Records()) {
        const TAutoClearMethod method = MethodOf(detail->GetAlarmIndex());
        if (method != acmNormal && method != acmInput)
            continue;
        LogAlarmInfo("[AutoClear]Clearing alarm:" + DetailToString(*detail));
        PerformMonitorClearFromDatabase(&controller, *detail);
        ++count;
    }
    LogAlarmInfo("[AutoClear]Cleared:" + std::to_string(count) + " alarms for monitor:" + std::to_string(r3300Id));
}

// Forgetting happens at every step, closing stored events only when the interval has passed. The
// interval is shared by all disabled controllers, so one check closes a batch for the one that
// reaches it first.
void TCvAlarmMgrMonitorThreadR3300::RemoveAlarms(int r3300Id)
{
    // Its alarms are closed below, in batches: what it reports once it is
    // enabled again must be read afresh and stored.
    ForgetMonitor(r3300Id);
    if (WholeSecondsSince(FLastRemoveAllCheck) <= FOptions.CheckRemoveAlarmsInterval)
        return;
    FLastRemoveAllCheck = KroClockNow();
    TIntegerList keys;
    FEngine->Events().GetEventKeysForEventState(r3300Id, -2, keys, 1, ActiveMode);
    TIntegerList batch;
    // The batch keeps a controller with many stored alarms from holding up the step. A
    // CheckRemoveProcessCount of 10 closes at most 11 events; with 25 active ones the remaining 14
    // are left to later checks.
    for (int i = 0; i < std::min(keys.Count(), FOptions.CheckRemoveProcessCount + 1); ++i)
        batch.Add(keys.Get(i));
    TCvEvents events;
    FEngine->Events().GetEventsByID(batch, events, true);
    for (TCvEvent *event : events.Records()) {
        SaveAlarmAsHistory(*FEngine, *event);
        FPublisher.Add(AlarmGone, *event);
    }
}

// FillMonitorList leaves deleted controllers out, so ProcessController does not get to close their
// alarms; this does, from the database records. The details are moved out of the cache first and
// then closed one by one, so a later check finds nothing cached for the same controller and costs
// only the lookup.
void TCvAlarmMgrMonitorThreadR3300::CheckDeletedSites()
{
    try {
        if (WholeSecondsSince(FLastDeletedCheck) <= FOptions.CheckDeletedSitesInterval)
            return;
        FLastDeletedCheck = KroClockNow();
        TCvR3300s records;
        FEngine->Sites().GetR3300sFromDB(records, true);
        for (const TCvR3300 *record : records.Records()) {
            if (!record->GetDeleted())
                continue;
            TMonitorAlarmDetails removed;
            FCache.RemoveDetailsForMonitor(record->GetR3300ID(), removed);
            for (const TMonitorAlarmDetail *detail : removed.Records())
                ProcessRemovedAlarm(*detail, *record);
        }
    } catch (const std::exception &e) {
        LogAlarmInfo("[Alarms]CheckSitesComms failed:" + std::string(e.what()));
    }
}

// Rebuilds only the sets whose held events changed. Each set is built without the lock and swapped
// in under it, so GetCurrentAlarms waits briefly and does not see a half-built set. A controller
// whose last event is gone gets an empty set, which replaces its old alarms.
void TCvAlarmMgrMonitorThreadR3300::RefreshCurrentAlarms()
{
    for (const int r3300Id : FCache.TakeChangedMonitors()) {
        auto current = std::make_unique<TCvEvents>();
        for (const TMonitorAlarmDetail *detail : FCache.DetailsOf(r3300Id)) {
            const TCvEvent *held = FCache.EventOf(*detail);
            if (!held)
                continue;
            // Created with the held event's own class, so the copy has the same type as the event
            // it takes its contents from.
            TCvEvent &copy = static_cast<TCvEvent &>(*current->Add(held->ItemClass()));
            copy.Assign(*held);
            const TCvEventStates &states = copy.GetEventStates();
            // Must be read before Clear, since `states` refers to the very list that Clear
            // empties. The copy ends up with one active state that carries the time of the last
            // stored state, or the event's local time when it has no states.
            const TDateTime raised = states.IsEmpty() ? copy.GetLocalTime() : states.GetLast()->GetStateTime();
            copy.GetEventStates().Clear();
            copy.AppendState(ActiveMode, raised);
            copy.EndUpdate();
        }
        std::lock_guard guard(FCurrentAlarmsLock);
        FCurrentAlarms[r3300Id] = std::move(current);
    }
}

} // namespace server
