#pragma once

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroDateTime.h"
#include "model/measurements/uDashboardStatus.h"
#include "model/sites/uSiteStatus.h"

#include <string>

namespace model {
class TCvR3300;
} // namespace model

using namespace kroshare;
using namespace model;

// The status entry kinds of the server's status cache (TSiteStatus::AlarmType).
inline constexpr int SiteStatusSystem = 1;
inline constexpr int SiteStatusString = 2;
inline constexpr int SiteStatusSystemAlarm = 3;
inline constexpr int SiteStatusMaintenance = 4;

// The dashboard header's counts over the registered systems. Only online
// systems count as alarmed or by their strings; each online system counts
// in at most one of Updating, Alarm, Warning and Okay.
struct TDashboardStatistics {
    int Total = 0;
    int Online = 0;
    int Offline = 0;
    int Disabled = 0;
    int SystemAlarms = 0;
    int Updating = 0;
    int Alarm = 0;
    int Warning = 0;
    int Okay = 0;

    bool operator==(const TDashboardStatistics &) const = default;
};

// The dashboard's status model: one TDashboardStatus per registered system
// (keyed by the controller key) with a TDashboardStringStatus per string
// (keyed by the string number), filled from the server's status entries.
// Entries are matched by controller, kind and string, never by their packed
// key, which the server repeats for controllers 65,536 apart. Operations on
// a key that is not registered change nothing.
//
// Window thread only (the dashboard applies its answers there).
class TDashboardBroker {
public:
    TDashboardBroker();

    // Adds the system once, with every listed string "Unknown" as of now;
    // a registered key keeps what it has.
    void RegisterR3300(const TCvR3300 &r3300, const TIntegerList &stringNumbers);
    void UnregisterR3300(int r3300Id);

    void UpdateString(int r3300Id, int stringNumber, TDateTime changed, const std::string &status);
    void UpdateSystemStatus(int r3300Id, const std::string &status);
    void UpdateMonitorAlarmStatus(int r3300Id, const std::string &status, TDateTime changed);
    void UpdateMaintenanceStatus(int r3300Id, const std::string &status);
    // One status entry, by its kind; other kinds are ignored.
    void UpdateData(const TSiteStatus &entry);
    // Every entry in list order.
    void UpdateDatas(const TSiteStatuses &entries);

    // Copies the system's record with its strings into `status`; false for
    // a key that is not registered.
    bool GetStatus(int r3300Id, TDashboardStatus &status) const;
    TDashboardStatistics CalculateStatistics() const;

    // The highest string number seen in any system; never decreases.
    int HighestStringNumber() const { return FHighestStringNumber; }
    bool Registered(int r3300Id) const { return Find(r3300Id) != nullptr; }

private:
    TDashboardStatus *Find(int r3300Id) const;
    void RaiseHighestStringNumber(int stringNumber);

    int FHighestStringNumber = 0;
    TDashboardStatuses FStatus;
};
