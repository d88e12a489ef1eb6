#pragma once

#include "model/events/uR3302AlarmDefinitions.h"
#include "reports/pellinor/uAlarmHistoryRecords.h"
#include "model/rules/uR3300AlarmDefinitions.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace model {
class TCvEvent;
class TDeviceInputs;
class TStringDetails;
} // namespace model

using namespace model;

namespace reports {

// Which time of an event selects and dates it.
enum class TEventTimeColumn : int { LocalTime = 0, MonitorTime = 1, EventTime = 2 };

struct TAlarmHistoryOptions {
    // The time column's number as the parameter file gives it; any value
    // other than 1 and 2 dates by local time, as the event query selects.
    int TimestampColumn = 1;
    // String state changes count as battery alarms.
    bool IncludeStringState = false;
};

// The system alarm types whose alarms the report lists as battery alarms,
// in their order (string state first when included), and those it counts
// as the battery monitoring system's health.
std::vector<int> BatteryAlarmTypes(bool includeStringState);
std::vector<int> SystemHealthAlarmTypes();

// The controller models an event names (TCvEvent::MonitorType).
inline constexpr int UnknownMonitorType = -1;
inline constexpr int R3300MonitorType = 1;
inline constexpr int R3302MonitorType = 2;

// A site's alarm history: files each event of the period as a battery
// alarm, a system-health alarm or neither, counts each string's alarms by
// severity and, once complete, the system-health alarms by the controller's
// own alarm types. One thread: it holds alarm tables, whose lookups
// remember their last find.
class TAlarmHistory {
public:
    // The controller's device inputs and string details are read here and
    // not kept.
    TAlarmHistory(TAlarmHistoryOptions options, const TDeviceInputs &inputs, const TStringDetails &strings);
    TAlarmHistory(const TAlarmHistory &) = delete;
    TAlarmHistory &operator=(const TAlarmHistory &) = delete;

    // Files one event, in the order the events were loaded; the history's
    // controller model becomes the event's.
    void AddEvent(const TCvEvent &event);
    // After the last event: the summaries by string number, the battery
    // alarms by time (equal times keep their filing order), and one
    // system-health row per alarm type of the model with its count.
    void Complete();

    int MonitorType() const { return FMonitorType; }
    const TAlarmHistoryDetails &BatteryAlarms() const { return FBatteryAlarms; }
    const TAlarmHistoryDetails &SystemAlarms() const { return FSystemAlarms; }
    const TAlarmHistorySummaries &Summaries() const { return FSummaries; }
    const TSystemAlarmHistorySummaries &SystemSummaries() const { return FSystemSummaries; }

private:
    void AddDetail(TAlarmHistoryDetails &list, const TCvEvent &event, bool withSeverity);
    void CountForString(const TCvEvent &event);
    void MakeSystemSummaries();

    // Constant after construction.
    const TAlarmHistoryOptions FOptions;
    const std::vector<int> FBatteryTypes;
    const std::vector<int> FSystemTypes;
    // The name of the last input at each string and monoblock number.
    std::map<std::pair<int, int>, std::string> FDeviceNames;
    // The name of the last detail of each string number.
    std::map<int, std::string> FStringNames;
    const TR3300AlarmDefinitions FR3300Definitions;
    const TR3302AlarmDefinitions FR3302Definitions;

    int FMonitorType = UnknownMonitorType;
    TAlarmHistoryDetails FBatteryAlarms;
    TAlarmHistoryDetails FSystemAlarms;
    TAlarmHistorySummaries FSummaries;
    TSystemAlarmHistorySummaries FSystemSummaries;
};

} // namespace reports
