#pragma once

#include "model/events/uCvEvR3302.h"
#include "model/events/uR3302AlarmDefinitions.h"
#include "model/events/uR3302EventDetail.h"
#include "server/alarms/uCvAlarmMgrR3302ThreadCache.h"
#include "server/settings/uServerNamespace.h"

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace model {
class TConnectionInfo;
class TConnectionInfoes;
class TCvR3300;
} // namespace model

namespace kroshare {
class TIntegerList;
} // namespace kroshare

namespace server {

class TServerServices;
class TVeltoServerEngine;

// What the R3302 alarm threads work with, fixed when they are made.
struct TR3302AlarmOptions {
    // [LOG] LogR3302Alarms, LogMemories, LogAlarmPerformance.
    bool LogR3302Alarms = false;
    bool LogMemories = false;
    bool LogAlarmPerformance = false;
    // [SERVER] LAPTOP_MODE: no string-state downloads; disabled controllers
    // are archived by the polling thread.
    bool LaptopMode = false;
    // [MONITOR] DELETE_MEMORIES, for the string-state downloads.
    bool DeleteMemories = true;
    // [R3302_ALARMS] R3302_ALARMS_CHECK_VERSION_POLLING_INTERVAL, in seconds.
    int VersionCheckSeconds = 60;
    // [MONITOR] MINIMUM_R3302_MAINTENANCE_VERSION (polling thread only).
    std::string MinimumMaintenanceVersion = "2.3.1";
    // [COMMUNICATIONS] ALARM_WEBSOCKET_ALLOWED: websocket-capable
    // controllers belong to the websocket thread.
    bool WebSocketAllowed = true;
    // [FILE EXPORT] ALARMS and the downloads-export folder (polling thread).
    bool ExportEvents = false;
    std::string ExportFolder;
    // The pause after each step, and the wait of a polling step that finds
    // no controller.
    std::chrono::milliseconds StepSleep{50};
    std::chrono::milliseconds IdleSleep{4000};
};

// The controller's settings record among `settings`, or none.
const TConnectionInfo *SettingsOf(const TCvR3300 &record, const TConnectionInfoes &settings);
// The controller's model by its settings record, as the registry answers
// it; -1 without one.
int MonitorTypeOf(const TCvR3300 &record, const TConnectionInfoes &settings);

// Where an alarm's scope item sits: string and monoblock (-1 unknown) and
// the device's name.
struct TR3302Position {
    int StringNumber = -1;
    int MonoblockNumber = -1;
    std::string DeviceName;
};

// The work both R3302 alarm threads do in the same way on their alarm cache:
// comparing a report with it, keying and storing new alarms, closing the
// stored events of alarms that are gone, the dashboard and maintenance
// status texts, the string-state messages with their downloads, and the
// pushed alarm document.
//
// Thread-safe only as stated: the cache is guarded by CacheLock(), which the
// owning thread holds around every use of it; GetCurrentAlarms may come from
// any thread. Everything else belongs to the owning thread.
class TR3302AlarmOperations {
public:
    // Finds an alarm's position for a controller, scope item, system alarm
    // type and definition; must be callable from any thread.
    using TPositionLookup = std::function<TR3302Position(int r3302Id, int shid, int alarmType, int definition)>;

    // `deviceNames`: position 10 of a pushed element holds the device name;
    // otherwise "not supported". The services must outlive the object.
    TR3302AlarmOperations(const TServerServices &services, TR3302AlarmOptions options, TPositionLookup lookup,
                          bool deviceNames);

    const TR3302AlarmOptions &Options() const { return FOptions; }
    // The owning thread's engine while it runs; none outside.
    void SetEngine(TVeltoServerEngine *engine) { FEngine = engine; }

    std::mutex &CacheLock() { return FCacheCS; }
    // Guarded by CacheLock().
    TCvAlarmMgrR3302ThreadCache &Cache() { return FCache; }

    // Gives each new detail a fresh event key and caches it; the event
    // stored for it later carries the same key.
    void AssignKeys(TR3302EventDetails &added);
    void DetailToEvent(const TR3302EventDetail &detail, TCvEvR3302 &event) const;
    void ConvertDetailsToEvents(const TR3302EventDetails &details, TCvEvents &events) const;
    // Stores each event as active and offers it to the e-mail notification;
    // a failing event is logged and the next one follows. `stored` sees each
    // event stored.
    void AddNewEvents(TCvEvents &events, const std::function<void(const TCvEvent &)> &stored = {});
    // Closes the stored active event identical to each converted one.
    // `closed` sees each stored event closed.
    void RemoveOldEvents(const TCvEvents &events, const std::function<void(const TCvEvent &)> &closed = {});
    // The controller's and its strings' alarm status texts.
    void ProcessDashboard(int r3302Id, const TCvEvents &newEvents, const TCvEvents &currentEvents);
    // The string-state messages (and downloads) of the controller's new
    // details.
    void ProcessTriggers(int r3302Id, const TR3302EventDetails &added);
    // Writes the maintenance text once its interval has passed;
    // `belowFirmware` makes a report without CPU or disk alarm "Firmware".
    void CheckMaintenanceStatus(int r3302Id, const TR3302EventDetails &details, bool belowFirmware);
    static std::string CheckMaintenanceAlarmTypes(const TR3302EventDetails &details, bool belowFirmware);

    std::string EventToJson(int action, const TCvEvent &event) const;
    void EventsToJson(int action, const TCvEvents &events, std::vector<std::string> &lines) const;
    // Publishes {"alarms":[lines]} to the clients.
    static void SendMessage(const std::vector<std::string> &lines);

    // Under CacheLock(): the controller's cached alarms converted on the
    // calling thread, appended to `events`.
    void GetCurrentAlarms(int r3302Id, TCvEvents &events);
    // Under CacheLock(): one document with every cached alarm, also when
    // there is none.
    void SendCache();

    std::string EventToString(const TCvEvent &event) const;
    void LogAlarms(const std::string &text) const;

private:
    TR3302Position Position(const TR3302EventDetail &detail, const TR3302AlarmDefinitions &definitions) const;
    void Convert(const TR3302EventDetail &detail, TCvEvR3302 &event, const TR3302AlarmDefinitions &definitions) const;
    void DownloadString(int r3302Id, int stringNumber, int kind);

    // Constant after construction.
    const TServerServices &FServices;
    const TR3302AlarmOptions FOptions;
    const TPositionLookup FLookup;
    const bool FDeviceNames;

    std::mutex FCacheCS;
    TCvAlarmMgrR3302ThreadCache FCache; // guarded by FCacheCS

    // The owning thread's.
    TR3302AlarmDefinitions FAlarmDefinitions;
    std::map<int, std::chrono::system_clock::time_point> FLastVersionChecks; // of the foundation's clock
    TVeltoServerEngine *FEngine = nullptr;
};

} // namespace server
