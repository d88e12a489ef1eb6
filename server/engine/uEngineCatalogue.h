#pragma once

#include "server/engine/uEngineStore.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>
#include <memory>
#include <string>

namespace model {
class TBatteryType;
class TBatteryTypes;
class TFailureType;
class TFailureTypes;
class TServerActivity;
class TSiteCommStats;
class TSiteCommStatses;
class TSiteLog;
class TSiteLogs;
class TSystemConfigurations;
} // namespace model

namespace kroshare {
class TIntegerList;
} // namespace kroshare

namespace server {

// The engine's operations on keys, counts and server-wide records, battery
// types, the site log book, communication statistics, notes, the e-mail
// notification switch and the files clients fetch. Lives exactly as long as its
// engine and is used as the engine is: on the engine's one thread.
class TEngineCatalogue : public TEngineStore {
public:
    explicit TEngineCatalogue(TVeltoServerEngine &engine) : TEngineStore(engine) {}

    // ---- caches, keys, counts and server-wide records ----

    // The device-input store is always used; the setting is accepted and
    // has no effect.
    void SetEnableDeviceInputCache(bool enabled);
    // The database's number of the transaction; -1 when it answers none.
    std::int64_t GetCurrentTransaction();
    int NewPrimaryKey(TItemClass itemClass, int count);
    // The rows of a table named by letters, digits and underscores; 0 for any
    // other name and for a name that is no table, without counting.
    int GetTableCount(const std::string &tableName);
    // A failure is logged at error level and not raised.
    void SaveServerActivity(TServerActivity &activity);
    // Creates "SETTING_SMS_PROVIDER" (Value1 0) and "SETTING_CAP_ALARM"
    // (Value1 80, disabled) where missing; existing items stay as they are.
    void InitialiseMiscServerSettings();
    void GetSystemConfigItems(TSystemConfigurations &list);
    // Then "MLEVENT_MISC_SETTINGS_UPDATE".
    void SetSystemConfigItems(TSystemConfigurations &list);

    // ---- battery types, site logs and communication statistics ----

    void GetBatteryTypes(TBatteryTypes &list);
    // nullptr when none has the key.
    std::unique_ptr<TBatteryType> GetBatteryType(int batteryTypeId);
    // The battery type the controller's site names by a BatteryTypeID above
    // 0; nullptr without a site record or such a battery type. The second
    // form also gives the site's Vco (left as it is without a site record).
    std::unique_ptr<TBatteryType> GetBatteryTypeForR3300(int r3300Id);
    std::unique_ptr<TBatteryType> GetBatteryTypeForR3300(int r3300Id, double &vco);
    // Manufacturer and model as the database compares them; nullptr when none.
    std::unique_ptr<TBatteryType> GetBatteryTypeFromDescription(const std::string &manufacturer,
                                                                const std::string &model);
    // Whether another key holds the manufacturer and model, ignoring case.
    bool BatteryTypeExists(const TBatteryType &batteryType);
    // Refuses a blank manufacturer or model and a duplicate; then
    // "MLEVENT_BATTERYTYPEUPDATED".
    void SaveBatteryType(TBatteryType &batteryType);
    // Refuses a battery type that a site uses; an unknown key deletes
    // nothing. Then "MLEVENT_BATTERYTYPEDELETED".
    void DeleteBatteryType(int batteryTypeId);
    // nullptr when none has the key.
    std::unique_ptr<TSiteLog> GetSiteLog(int siteLogId);
    void SaveSiteLog(TSiteLog &siteLog);
    void DeleteSiteLog(int siteLogId);
    // Timestamp within [start, end].
    void GetSiteLogs(int r3300Id, TSiteLogs &logs, TDateTime start, TDateTime end);
    // The same, keeping only the logs of the listed strings (of any string
    // when the list is empty).
    void GetSiteLogs(int r3300Id, const TIntegerList &stringNumbers, TSiteLogs &logs, TDateTime start,
                     TDateTime end);
    void GetSiteLogFailureTypes(TFailureTypes &list);
    // The first of the name; nullptr when none.
    std::unique_ptr<TFailureType> GetSiteLogFailureType(const std::string &name);
    // Nothing without a record.
    void SaveSiteLogFailureType(TFailureType *failureType);
    // The records not marked deleted.
    void GetSiteConnectionStatses(TSiteCommStatses &list);
    void SetSiteConnectionStatses(TSiteCommStatses &list);
    void DeleteSiteConnectionStats(TSiteCommStats &stats);
    // Accepted for the callers; controller alarms are cleared elsewhere.
    void ClearMonitorAlarms(int r3300Id);

    // ---- notes, e-mail notifications and files the clients fetch ----

    // The note's Description; empty when no note has the key.
    std::string GetNote(int noteId);
    // Saves the note (noteId 0: a new one) and makes it the event's note, in
    // one transaction; eventId -1 saves the note alone. Answers the note's
    // key, or 0 with nothing stored when the note key or the event is not
    // stored or a step fails; a failure is logged, not raised.
    int SaveNote(int noteId, const std::string &text, int eventId);
    // Whether Enabled of [Notifications] in CvEmailDispatcher.ini of the
    // e-mail dispatcher's folder reads "true" in any letter case; false, with
    // a log line, when the file is missing or cannot be read.
    bool GetEmailNotificationsEnabled();

    // Clients fetch files of the export folder only, by location "Exports"
    // (any letter case) and a plain file name. Any other location, and a
    // name holding a path separator, a drive, a parent-folder reference or a
    // control character, reads as a missing file and is logged.
    static constexpr std::int64_t MaxFilePartSize = 1024 * 1024;
    // The file's path; empty when the request is refused.
    std::string GetFilePathAndName(const std::string &location, const std::string &fileName);
    // 0 when the file is missing, refused or cannot be read.
    std::int64_t GetFileSize(const std::string &location, const std::string &fileName);
    // The file's bytes from offset, at most length and MaxFilePartSize of
    // them (fewer at its end); empty when the file is missing, refused or
    // cannot be read, and for a negative offset or length.
    std::string GetFilePart(const std::string &location, const std::string &fileName, std::int64_t offset,
                            std::int64_t length);
};

} // namespace server
