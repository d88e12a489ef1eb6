/*
 * Turns a site's events into the data of the alarm history report: battery alarm details, severity
 * counts per string and counts per system health alarm. The constructor fixes the alarm types and
 * indexes device and string names. AddEvent then takes the events one by one, files each by its
 * alarm type and counts it for its string. Complete comes after the last event, since it sorts the
 * lists and counts the system alarms collected until then. The monitor type remembered from the
 * events decides which definitions supply the health rows.
 */
#include "reports/pellinor/uAlarmHistory.h"

#include "KroShare/uIntegerList.h"
#include "model/events/uCvEvR3302.h"
#include "model/events/uCvEvent.h"
#include "model/inputs/uDeviceInput.h"
#include "model/topology/uStringDetail.h"

#include <algorithm>

using namespace kroshare;
using namespace model;

namespace reports {

namespace {

constexpr int StringStateAlarmType = 1;

// "Unknown", "Critical", "Warning" and "Info" for 0 to 3; none for others.
std::string SeverityText(int severity)
{
    switch (severity) {
    case 0: return "Unknown";
    case 1: return "Critical";
    case 2: return "Warning";
    case 3: return "Info";
    default: return {};
    }
}

bool Contains(const std::vector<int> &types, int type)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

// Any column value other than the two named ones falls back to local time, so an unexpected
// setting still gives a time.
TDateTime TimeOf(const TCvEvent &event, int column)
{
    switch (static_cast<TEventTimeColumn>(column)) {
    case TEventTimeColumn::MonitorTime: return event.GetMonitorTime();
    case TEventTimeColumn::EventTime: return event.GetEventTime();
    default: return event.GetLocalTime();
    }
}

} // namespace

std::vector<int> BatteryAlarmTypes(bool includeStringState)
{
    std::vector<int> types{2, 3, 4, 6, 7, 8, 9, 10, 12, 13, 14, 42, 16, 17, 18, 19, 41};
    if (includeStringState)
        types.insert(types.begin(), StringStateAlarmType);
    return types;
}

// The order matters: MakeSystemSummaries walks this list, so the rows of type 40 come before those
// of 20 and 30.
std::vector<int> SystemHealthAlarmTypes()
{
    return {40, 20, 30};
}

TAlarmHistory::TAlarmHistory(TAlarmHistoryOptions options, const TDeviceInputs &inputs,
                             const TStringDetails &strings)
    : FOptions(options), FBatteryTypes(BatteryAlarmTypes(options.IncludeStringState)),
      FSystemTypes(SystemHealthAlarmTypes())
{
    // Keyed by string and block together, as block numbers repeat from string to string. If a pair
    // occurs twice, the later record's name stays.
    for (const TDeviceInput *input : inputs.Records())
        FDeviceNames[{input->GetMBStringNum(), input->GetMBNum()}] = input->GetDeviceName();
    for (const TStringDetail *detail : strings.Records())
        FStringNames[detail->GetStringNumber()] = detail->GetStringName();
    // Both lists are searched with GetItemByPrimaryKey, once per event on a string and once per
    // system alarm.
    FSummaries.SetKeepPrimaryIndex(true);
    FSystemSummaries.SetKeepPrimaryIndex(true);
}

void TAlarmHistory::AddEvent(const TCvEvent &event)
{
    // The latest event's type stands for the whole site, so one object is meant for the events of
    // one site.
    FMonitorType = event.GetMonitorType();
    if (Contains(FSystemTypes, event.GetVeltoAlarmTypeId()))
        AddDetail(FSystemAlarms, event, false);
    // The two type lists have no value in common, so an event lands in at most one of them. It may
    // land in neither and still count for its string below.
    if (Contains(FBatteryTypes, event.GetVeltoAlarmTypeId()))
        AddDetail(FBatteryAlarms, event, true);
    CountForString(event);
}

void TAlarmHistory::AddDetail(TAlarmHistoryDetails &list, const TCvEvent &event, bool withSeverity)
{
    std::string description;
    int monitorAlarmType = -1;
    // An R3302 event is recognised by its class and described by its alarm definition, an R3300
    // event by its monitor type and event type. Anything else keeps an empty description and -1.
    if (const auto *r3302 = dynamic_cast<const TCvEvR3302 *>(&event)) {
        description = FR3302Definitions.GetAlarmDetail(r3302->GetAlarmDefinitionId());
        monitorAlarmType = r3302->GetAlarmDefinitionId();
    } else if (event.GetMonitorType() == R3300MonitorType) {
        description = EventTypeIDToName(event.GetEventTypeID());
        monitorAlarmType = event.GetEventTypeID();
    }
    const auto device = FDeviceNames.find({event.GetStringNumber(), event.GetMonoblockNumber()});

    TAlarmHistoryDetail &detail = *list.Add();
    detail.SetTime(TimeOf(event, FOptions.TimestampColumn));
    detail.SetDescription(description);
    detail.SetStringNumber(event.GetStringNumber());
    detail.SetMonoblockNumber(event.GetMonoblockNumber());
    detail.SetDeviceName(device == FDeviceNames.end() ? std::string() : device->second);
    detail.SetSource(event.GetEventSource());
    detail.SetGroup(event.GetEventGroup());
    detail.SetVeltoAlarmType(event.GetVeltoAlarmTypeId());
    detail.SetMonitorAlarmType(monitorAlarmType);
    detail.SetValue(event.GetValue());
    if (withSeverity)
        detail.SetSeverity(SeverityText(event.GetSeverity()));
    detail.EndUpdate();
}

// Every event on a string counts, whatever its type.
void TAlarmHistory::CountForString(const TCvEvent &event)
{
    const int number = event.GetStringNumber();
    // Events without a string, such as the controller's own alarms, get no summary row.
    if (number <= 0)
        return;
    TAlarmHistorySummary *summary = FSummaries.GetItemByPrimaryKey(number);
    if (!summary) {
        summary = FSummaries.Add();
        summary->SetAlarmHistorySummaryID(number);
        summary->SetStringNumber(number);
        const auto name = FStringNames.find(number);
        summary->SetStringName(name == FStringNames.end() ? std::string() : name->second);
        summary->EndUpdate();
    }
    TItemUpdate bracket(*summary);
    // Severity 0 changes no count, but the row has been made by now, so a string with nothing but
    // such events appears with zeros.
    switch (event.GetSeverity()) {
    case 1: summary->SetAlarms(summary->GetAlarms() + 1); break;
    case 2: summary->SetWarnings(summary->GetWarnings() + 1); break;
    case 3: summary->SetInfoes(summary->GetInfoes() + 1); break;
    default: break;
    }
}

void TAlarmHistory::Complete()
{
    FSummaries.SetSortFields("StringNumber");
    FSummaries.Sort();
    FBatteryAlarms.SetSortFields("Time");
    FBatteryAlarms.Sort();
    // The rows must exist before the loop below can count into them. They are rebuilt from empty,
    // so a second call does not double the totals.
    MakeSystemSummaries();
    // An alarm whose monitor alarm type has no row is passed over. Two alarms of event type 10
    // bring row 10 to a total of 2.
    for (const TAlarmHistoryDetail *alarm : FSystemAlarms.Records())
        if (TSystemAlarmHistorySummary *row = FSystemSummaries.GetItemByPrimaryKey(alarm->GetMonitorAlarmType())) {
            TItemUpdate bracket(*row);
            row->SetTotal(row->GetTotal() + 1);
        }
}

void TAlarmHistory::MakeSystemSummaries()
{
    FSystemSummaries.Clear();
    // Without an event of a known monitor type there are no definitions to choose from, and the
    // table stays empty.
    if (FMonitorType != R3300MonitorType && FMonitorType != R3302MonitorType)
        return;
    for (const int systemType : FSystemTypes) {
        TIntegerList ids;
        if (FMonitorType == R3300MonitorType)
            FR3300Definitions.ListAlarmTypes(systemType, ids);
        else
            FR3302Definitions.ListAlarmTypes(systemType, ids);
        // One row per definition, whether or not such an alarm occurred, so that the report can
        // show a count of 0.
        for (int i = 0; i < ids.Count(); ++i) {
            const int id = ids.Get(i);
            TSystemAlarmHistorySummary &row = *FSystemSummaries.Add();
            row.SetSystemAlarmHistorySummaryID(id);
            row.SetAlarmType(id);
            row.SetAlarmTypeDesc(FMonitorType == R3300MonitorType ? FR3300Definitions.GetDescription(id)
                                                                  : FR3302Definitions.GetDescription(id));
            row.EndUpdate();
        }
    }
}

} // namespace reports
