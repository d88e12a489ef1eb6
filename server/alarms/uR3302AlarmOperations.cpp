#include "server/alarms/uR3302AlarmOperations.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroLog.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uSiteStatus.h"
#include "server/alarms/uAlarmDocument.h"
#include "server/alarms/uAlarmThreadSupport.h"
#include "model/rules/uCvEventUtils.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerServices.h"
#include "server/state/uStatusCache.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

namespace server {

namespace {

const std::string ActiveMode = "A  ";
const std::string HistoryMode = "H  ";
constexpr int R3302MonitorType = 2;
constexpr double NoValue = -1000000;

// Status-cache types.
constexpr int StringStatus = 2;
constexpr int ControllerStatus = 3;
constexpr int MaintenanceStatus = 4;

// Definitions of the string-state changes and of the maintenance alarms.
constexpr int StringIdle = 1;
constexpr int StringFloat = 2;
constexpr int StringCharge = 3;
constexpr int StringDischarge = 4;
constexpr int DiskAlarm = 102;
constexpr int CpuAlarm = 103;

// Memory kinds of a string download.
constexpr int ChargeMemories = 0;
constexpr int DischargeMemories = 1;

TCvEvR3302 &AddR3302Event(TCvEvents &events)
{
    return static_cast<TCvEvR3302 &>(*events.Add(&TCvEvR3302::StaticClass()));
}

bool Has(const TCvEvents &events, int r3302Id, int stringNumber, bool controllerLevel, int severity)
{
    for (const TCvEvent *event : events.Records()) {
        if (event->GetR3300ID() != r3302Id || event->GetSeverity() != severity)
            continue;
        const int group = event->GetEventGroup();
        if (controllerLevel ? (group == 4 || group == 6)
                            : (event->GetStringNumber() == stringNumber && (group == 1 || group == 2 || group == 7)))
            return true;
    }
    return false;
}

} // namespace

// The controller's settings record, or none.
const TConnectionInfo *SettingsOf(const TCvR3300 &record, const TConnectionInfoes &settings)
{
    for (const TConnectionInfo *info : settings.Records())
        if (info->GetConnectionInfoID() == record.GetConnectionInfoID())
            return info;
    return nullptr;
}

// The model by the settings record, as the registry answers it; -1 without one.
int MonitorTypeOf(const TCvR3300 &record, const TConnectionInfoes &settings)
{
    const TConnectionInfo *info = SettingsOf(record, settings);
    return info ? info->GetMonitorType() : -1;
}

TR3302AlarmOperations::TR3302AlarmOperations(const TServerServices &services, TR3302AlarmOptions options,
                                             TPositionLookup lookup, bool deviceNames)
    : FServices(services), FOptions(std::move(options)), FLookup(std::move(lookup)), FDeviceNames(deviceNames)
{
}

void TR3302AlarmOperations::LogAlarms(const std::string &text) const
{
    if (FOptions.LogR3302Alarms)
        KroLog(text, kltDebug);
}

void TR3302AlarmOperations::AssignKeys(TR3302EventDetails &added)
{
    for (TR3302EventDetail *detail : added.Records()) {
        {
            TItemUpdate bracket(*detail);
            detail->SetR3302EventDetailID(FEngine->Catalogue().NewPrimaryKey(&TCvEvent::StaticClass(), 1));
        }
        FCache.InjectDetail(*detail);
    }
}

TR3302Position TR3302AlarmOperations::Position(const TR3302EventDetail &detail,
                                               const TR3302AlarmDefinitions &definitions) const
{
    const int definition = detail.GetAlarmDefinitionId();
    return FLookup(detail.GetR3302ID(), detail.GetScopeHierarchyId(), definitions.GetVeltoAlarmType(definition),
                   definition);
}

void TR3302AlarmOperations::Convert(const TR3302EventDetail &detail, TCvEvR3302 &event,
                                    const TR3302AlarmDefinitions &definitions) const
{
    AssignR3302EventDetail(event, detail, definitions);
    const TR3302Position position = Position(detail, definitions);
    std::string value;
    if (detail.GetMinValue() != NoValue)
        value += FloatToString(2, detail.GetMinValue());
    if (detail.GetMinValue() != NoValue && detail.GetMaxValue() != NoValue)
        value += " to ";
    if (detail.GetMaxValue() != NoValue)
        value += FloatToString(2, detail.GetMaxValue());
    const double apart = std::abs(detail.GetTRPSignalStartAt().Value - detail.GetTRPWarningStartedAt().Value);
    const auto seconds = static_cast<long long>(std::floor(apart * 86400.0 + 1e-6));

    TItemUpdate bracket(event);
    event.SetEventID(detail.GetR3302EventDetailID());
    event.SetValue(value.substr(0, 16));
    event.SetStringNumber(position.StringNumber);
    event.SetMonoblockNumber(position.MonoblockNumber);
    event.SetDeviceName(position.DeviceName);
    event.SetPendingStart(TDateTime(Now().Value + static_cast<double>(seconds) / 86400.0));
}

void TR3302AlarmOperations::DetailToEvent(const TR3302EventDetail &detail, TCvEvR3302 &event) const
{
    Convert(detail, event, FAlarmDefinitions);
}

void TR3302AlarmOperations::ConvertDetailsToEvents(const TR3302EventDetails &details, TCvEvents &events) const
{
    for (const TR3302EventDetail *detail : details.Records()) {
        TCvEvR3302 &event = AddR3302Event(events);
        event.EndUpdate();
        DetailToEvent(*detail, event);
    }
}

void TR3302AlarmOperations::AddNewEvents(TCvEvents &events, const std::function<void(const TCvEvent &)> &stored)
{
    for (TCvEvent *event : events.Records()) {
        try {
            {
                TItemUpdate bracket(*event);
                event->SetLocalTime(Now());
                event->SetCurrentEventStateMode(ActiveMode);
            }
            LogAlarms("[R3302][New TCvR3302Ev]" + EventToString(*event));
            FEngine->Events().SaveEventWithoutProcessing(*event);
            FEngine->Events().RemoteNotifyEvent(*event, false);
            if (stored)
                stored(*event);
        } catch (const std::exception &e) {
            KroLog("[R3302Alarms][AddNewEvent]Failed to add event:" + EventToString(*event) +
                       " Exception:" + e.what(),
                   kltDebug);
        }
    }
}

void TR3302AlarmOperations::RemoveOldEvents(const TCvEvents &events,
                                            const std::function<void(const TCvEvent &)> &closed)
{
    if (events.Count() == 0)
        return;
    std::vector<int> controllers;
    for (const TCvEvent *event : events.Records())
        if (std::find(controllers.begin(), controllers.end(), event->GetR3300ID()) == controllers.end())
            controllers.push_back(event->GetR3300ID());
    TIntegerList keys;
    for (const int r3302Id : controllers) {
        TIntegerList some;
        FEngine->Events().GetEventKeysForEventState(r3302Id, -2, some, R3302MonitorType, ActiveMode);
        for (int i = 0; i < some.Count(); ++i)
            keys.Add(some.Get(i));
    }
    TCvEvents stored;
    FEngine->Events().GetEventsByID(keys, stored, true);
    for (const TCvEvent *event : events.Records()) {
        const auto &alarm = static_cast<const TCvEvR3302 &>(*event);
        TCvEvR3302 *found = nullptr;
        for (TCvEvent *candidate : stored.Records()) {
            auto *twin = dynamic_cast<TCvEvR3302 *>(candidate);
            if (twin && twin->GetR3300ID() == alarm.GetR3300ID() && twin->GetEventTime() == alarm.GetEventTime() &&
                twin->GetMonitorType() == alarm.GetMonitorType() &&
                twin->GetAlarmDefinitionId() == alarm.GetAlarmDefinitionId() &&
                twin->GetScopeHierarchyId() == alarm.GetScopeHierarchyId())
                found = twin;
        }
        if (!found) {
            LogAlarms("[R3302Alarms][ERROR]:Count not find database event for:" + EventToString(alarm));
            continue;
        }
        LogAlarms("[R3302Alarms][MonitorEvent]" + EventToString(alarm));
        LogAlarms("[R3302Alarms][DatabaseEevent]" + EventToString(*found));
        try {
            {
                TItemUpdate bracket(*found);
                found->SetCurrentEventStateMode(HistoryMode);
                found->SetVeltoLowerTime(Now());
            }
            FEngine->Events().SaveEventWithoutProcessing(*found);
            if (closed)
                closed(*found);
        } catch (const std::exception &e) {
            KroLog("[R3302Alarms][RemoveEvents]Exception removing event:" + EventToString(*found) +
                       " Exception:" + e.what(),
                   kltDebug);
        }
    }
}

void TR3302AlarmOperations::ProcessDashboard(int r3302Id, const TCvEvents &newEvents, const TCvEvents &currentEvents)
{
    TStatusCache &statuses = FServices.StatusCache();
    const auto apply = [&](int stringNumber, int type, bool controllerLevel, const std::string &label) {
        const std::unique_ptr<TSiteStatus> entry = TSiteStatus::Create();
        const std::string old =
            statuses.GetItem(r3302Id, stringNumber, type, entry.get()) ? entry->GetStatus() : std::string("Unknown");
        const bool newAlarm = Has(newEvents, r3302Id, stringNumber, controllerLevel, 1);
        const bool newWarning = Has(newEvents, r3302Id, stringNumber, controllerLevel, 2);
        const std::string prefix = "[R3302Alarms][ProcessDashboard]" + label;
        if (old == "Alarm" && newAlarm) {
            statuses.UpdateStatusItem(r3302Id, stringNumber, type, "Alarm");
            LogAlarms(prefix + (controllerLevel ? "Monitor reentered alarm" : " reentered alarm"));
            return;
        }
        if (old == "Warning" && newWarning) {
            statuses.UpdateStatusItem(r3302Id, stringNumber, type, "Warning");
            LogAlarms(prefix + (controllerLevel ? "Monitor reentered warning" : " reentered warning"));
            return;
        }
        const std::string now = Has(currentEvents, r3302Id, stringNumber, controllerLevel, 1)   ? "Alarm"
                                : Has(currentEvents, r3302Id, stringNumber, controllerLevel, 2) ? "Warning"
                                                                                                : "Okay";
        if (now == old)
            return;
        statuses.UpdateStatusItem(r3302Id, stringNumber, type, now);
        LogAlarms(prefix + (controllerLevel ? "Monitor was:" : " was:") + old + " changed to:" + now);
    };
    apply(0, ControllerStatus, true, "");
    TIntegerList strings, blockRanges;
    FEngine->DeviceInputs().GetStringsAndMonoblockForSite(r3302Id, strings, blockRanges);
    for (int i = 0; i < strings.Count(); ++i)
        apply(strings.Get(i), StringStatus, false, "String:" + std::to_string(strings.Get(i)));
}

void TR3302AlarmOperations::DownloadString(int r3302Id, int stringNumber, int kind)
{
    TIntegerList kinds;
    kinds.Add(kind);
    FEngine->Commands().ForceSiteMemoryDownloadForR3302(r3302Id, stringNumber, kinds, FOptions.DeleteMemories);
}

void TR3302AlarmOperations::ProcessTriggers(int r3302Id, const TR3302EventDetails &added)
{
    for (const TR3302EventDetail *detail : added.Records()) {
        if (detail->GetR3302ID() != r3302Id)
            continue;
        const int definition = detail->GetAlarmDefinitionId();
        const int stringNumber = Position(*detail, FAlarmDefinitions).StringNumber;
        const char *message = nullptr;
        const char *name = nullptr;
        switch (definition) {
        case StringCharge:
            if (!FOptions.LaptopMode)
                DownloadString(r3302Id, stringNumber, DischargeMemories);
            message = "MLEVENT_CHARGE_EVENT";
            name = "R3302_ALARM_STRING_CHARGE";
            break;
        case StringFloat:
            if (!FOptions.LaptopMode)
                DownloadString(r3302Id, stringNumber, ChargeMemories);
            message = "MLEVENT_FLOAT_EVENT";
            name = "R3302_ALARM_STRING_FLOAT";
            break;
        case StringDischarge:
            message = "MLEVENT_DISCHARGE_EVENT";
            name = "R3302_ALARM_STRING_DISCHARGE";
            break;
        case StringIdle:
            message = "MLEVENT_IDLE_EVENT";
            name = "R3302_ALARM_STRING_IDLE";
            break;
        default:
            continue;
        }
        TCVLocalMessage::SendMessage(message, std::to_string(r3302Id));
        if (FOptions.LogMemories)
            KroLog(std::string("[R3302Alarms]") + name + " occured.", kltDebug);
    }
}

std::string TR3302AlarmOperations::CheckMaintenanceAlarmTypes(const TR3302EventDetails &details, bool belowFirmware)
{
    for (const TR3302EventDetail *detail : details.Records()) {
        if (detail->GetAlarmDefinitionId() == CpuAlarm)
            return "CPU";
        if (detail->GetAlarmDefinitionId() == DiskAlarm)
            return "Disk";
    }
    return belowFirmware ? "Firmware" : "Okay";
}

void TR3302AlarmOperations::CheckMaintenanceStatus(int r3302Id, const TR3302EventDetails &details, bool belowFirmware)
{
    const auto [entry, first] = FLastVersionChecks.try_emplace(r3302Id, KroClockNow());
    if (WholeSecondsSince(entry->second) < FOptions.VersionCheckSeconds)
        return;
    try {
        FServices.StatusCache().UpdateStatusItem(r3302Id, 0, MaintenanceStatus,
                                                 CheckMaintenanceAlarmTypes(details, belowFirmware));
    } catch (...) {
        entry->second = KroClockNow();
        throw;
    }
    entry->second = KroClockNow();
}

std::string TR3302AlarmOperations::EventToJson(int action, const TCvEvent &event) const
{
    return R3302EventToJson(action, event, FDeviceNames ? event.GetDeviceName() : std::string("not supported"));
}

void TR3302AlarmOperations::EventsToJson(int action, const TCvEvents &events, std::vector<std::string> &lines) const
{
    for (const TCvEvent *event : events.Records())
        lines.push_back(EventToJson(action, *event));
}

void TR3302AlarmOperations::SendMessage(const std::vector<std::string> &lines)
{
    TCVLocalMessage::SendMessage(PushClientInitMessage, AlarmDocument(lines));
}

void TR3302AlarmOperations::GetCurrentAlarms(int r3302Id, TCvEvents &events)
{
    TR3302EventDetails details;
    std::lock_guard guard(FCacheCS);
    FCache.GetMonitorCopy(r3302Id, details);
    for (const TR3302EventDetail *detail : details.Records()) {
        TCvEvR3302 &event = AddR3302Event(events);
        event.EndUpdate();
        Convert(*detail, event, R3302AlarmDefinitions());
        TItemUpdate bracket(event);
        event.SetCurrentEventStateMode(ActiveMode);
    }
}

void TR3302AlarmOperations::SendCache()
{
    TR3302EventDetails details;
    std::vector<std::string> lines;
    {
        std::lock_guard guard(FCacheCS);
        FCache.GetCacheCopy(details);
        for (const TR3302EventDetail *detail : details.Records()) {
            TCvEvents events;
            TCvEvR3302 &event = AddR3302Event(events);
            event.EndUpdate();
            Convert(*detail, event, R3302AlarmDefinitions());
            lines.push_back(EventToJson(AlarmPresent, event));
        }
    }
    SendMessage(lines);
}

std::string TR3302AlarmOperations::EventToString(const TCvEvent &event) const
{
    const auto time = [](TDateTime value) { return FormatDateTime("dd/mm/yyyy hh:nn:ss", value); };
    std::string text = " Timestamp:" + time(event.GetEventTime()) + " Local:" + time(event.GetLocalTime()) +
                       " Group:" + std::to_string(event.GetEventGroup());
    if (const auto *alarm = dynamic_cast<const TCvEvR3302 *>(&event))
        text += " Def:" + std::to_string(alarm->GetAlarmDefinitionId()) + " Str:" +
                std::to_string(alarm->GetStringNumber()) + " MB:" + std::to_string(alarm->GetMonoblockNumber()) +
                " SHID:" + std::to_string(alarm->GetScopeHierarchyId());
    return text;
}

} // namespace server
