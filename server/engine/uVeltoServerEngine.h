#pragma once

#include "KroShare/uItem.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TAccessLevel;
class TAccessLevels;
class TAltOODB;
class TBatteryType;
class TBatteryTypes;
class TConnectionInfo;
class TCvEvents;
class TCvEventTypes;
class TCvR3300;
class TCvUser;
class TCvUsers;
class TDeviceInputDataHeader;
class TDeviceInputDataHeaders;
class TDeviceInputs;
class TDeviceInputSummarys;
class TExportJob;
class TExportRequest;
class TExportRequests;
class TFailureType;
class TFailureTypes;
class TGlobalDataCache;
class TImportHistory;
class TImportJobs;
class TIntegerList;
class TItems;
class TReportItem;
class TReportUsage;
class TServerActivity;
class TSiteCommStats;
class TSiteCommStatses;
class TSiteInfo;
class TSiteLog;
class TSiteLogs;
class TSystemConfigurations;
class TUserPassword;
class TUserPasswords;
class TVeltoAction;
class TVeltoActions;
class TVeltoActionSetting;
class TVeltoActionSettings;
class TVeltoServerOODB;

// The engine's own failures; callers answer them with the message unchanged.
KRO_DECLARE_EXCEPTION(EVeltoServerEngine, Exception);

// A stored record that duplicates a candidate: the candidate (its position
// in the caller's list, or its EventID for events, in decimal) and the key
// of the stored record.
struct TDuplicate {
    std::string Text;
    int Key = 0;
    bool operator==(const TDuplicate &) const = default;
};
using TDuplicates = std::vector<TDuplicate>;

// The business interface to the server's data. Not thread-safe: each user (a
// call connection, a worker, an action, a service program) makes its own
// engine and uses it on one thread; every operation runs in a transaction of its
// own on the engine's query layer, which nests inside one the caller has
// opened on the same layer, and rolls back when it fails.
//
// What an operation announces (bus messages, updates of shared caches)
// happens once its work has committed, and not at all when it fails: a
// nested operation's announcements wait for the outermost commit (see
// SendAfterCommit).
class TVeltoServerEngine {
public:
    // `cache` holds the users and event types that engines share and must
    // outlive the engine; programs keep the process's own.
    explicit TVeltoServerEngine(TGlobalDataCache &cache);
    TVeltoServerEngine();
    ~TVeltoServerEngine();
    TVeltoServerEngine(const TVeltoServerEngine &) = delete;
    TVeltoServerEngine &operator=(const TVeltoServerEngine &) = delete;

    // The engine's query layer, for a thread's own transactions while the
    // engine lives.
    TVeltoServerOODB &OODB() { return *FOODB; }
    TAltOODB &AltOODB() { return *FAltOODB; }

    // ---- caches, keys, counts and server-wide records ----

    // The device-input store is always used; the setting is accepted and
    // has no effect.
    void SetEnableDeviceInputCache(bool enabled);
    // Make the engine's copy of the users or event types current (a read of
    // the database only the first time in the process).
    void CheckUsers();
    void CheckEventTypes();
    // Replaces the list's content with copies of every event type.
    void GetEventTypes(TCvEventTypes &list);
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

    // ---- users, passwords, access levels and rights ----

    // Users are read from the engine's copy of the shared cache. The
    // administrator (AdministratorUserName) keeps its name and level and
    // cannot be deleted.

    // Replaces the list's content with copies of every user.
    void GetUsers(TCvUsers &list);
    // Copies the user into the caller's record; unchanged when none has the key.
    void GetUser(int userId, TCvUser &user);
    // The key of the first user of the name, ignoring case; -1 when none.
    int GetUserIDFromName(const std::string &name);
    // Whether a user with another key has the user's name, ignoring case.
    bool UserNameExists(const TCvUser &user);
    // A copy of the administrator; nullptr when there is none.
    std::unique_ptr<TCvUser> GetAdminUser();
    // Refuses a name another user has (new or changed records only) and a
    // change of the administrator's name or level. A user without a password
    // record gets one that no login passes until SaveUserPassword sets a
    // hash. Then the cache and "MLEVENT_USERUPDATE".
    void SaveUser(TCvUser &user);
    // Saves and updates the cache: no checks, no password record, no message.
    void SaveUserWithoutChecks(TCvUser &user);
    // Deletes the user and its password record; then the cache and
    // "MLEVENT_USERDELETE".
    void DeleteUser(TCvUser &user);
    void GetUserPasswords(TUserPasswords &list);
    void SaveUserPassword(TUserPassword &password);
    // Stores a hash the client computed (32 lower-case hexadecimal digits)
    // in the stored password record.
    void SaveUserPassword(int passwordId, const std::string &hash);
    // The answer a login with the password owes to the challenge.
    std::string GetUserPassword(int passwordId, const std::string &challenge);
    // Whether the answer is the one the user's stored hash owes to the
    // challenge, compared exactly. A record holding no hash passes nothing;
    // a user without a password record raises.
    bool AuthenticateUser(int userId, const std::string &answer, const std::string &challenge);
    void GetAccessLevels(TAccessLevels &list);
    void GetAccessLevel(int accessLevelId, TAccessLevel &level);
    // -1 unless exactly one level has the name.
    int GetAccessLevelIdByName(const std::string &name);
    // Refuses an empty name and one that another level has, ignoring case.
    bool VerifyAccessLevel(const TAccessLevel &level);
    // Verifies, saves and gives a level without rights one per action; then
    // the rights' messages and "MLEVENT_ACCESSLVLSUPDATE".
    void SetAccessLevel(TAccessLevel &level);
    void SetAccessLevels(TAccessLevels &list);
    void DeleteAccessLevel(int accessLevelId);
    void GetVeltoActions(TVeltoActions &list);
    void SetVeltoAction(TVeltoAction &action);
    void SetVeltoActions(TVeltoActions &list);
    void DeleteVeltoAction(TVeltoAction &action);
    void GetVeltoActionSettings(TVeltoActionSettings &list);
    void GetVeltoActionSettings(TVeltoActionSettings &list, int accessLevelId);
    void GetVeltoActionSetting(int settingId, TVeltoActionSetting &setting);
    void SetVeltoActionSetting(TVeltoActionSetting &setting);
    void SetVeltoActionSettings(TVeltoActionSettings &list);
    void DeleteVeltoActionSetting(TVeltoActionSetting &setting);
    bool SettingsAlreadyExist(int accessLevelId);
    // A level without rights gets one per action, visible and not enabled,
    // each announced by "MLEVENT_VELTOACTIONSETTINGUPDATE".
    void CreateVeltoActionSettings(const TAccessLevel &level);

    // ---- battery types, site logs and communication statistics ----

    void GetBatteryTypes(TBatteryTypes &list);
    // nullptr when none has the key.
    std::unique_ptr<TBatteryType> GetBatteryType(int batteryTypeId);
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

    // ---- the importer's operations ----

    void DeleteEvents(TCvEvents &events);
    // All three records stored as they are, in one transaction.
    void SaveR3300WithoutProcessing(TCvR3300 *r3300, TSiteInfo *siteInfo, TConnectionInfo *connectionInfo);
    void GetImportJobsInStates(TImportJobs *jobs, const std::vector<int> &states);
    void SaveImportHistory(TImportHistory *history);
    // Candidates whose device input and start time (to the millisecond)
    // match a stored header; by position in the list.
    void GetDuplicateHeaderIds(const TDeviceInputDataHeaders &headers, TDuplicates &duplicates);
    // The same for summaries, by device input and InputTime.
    void GetDuplicateSummaryIds(const TDeviceInputSummarys &summaries, TDuplicates &duplicates);
    // Events whose controller, event type and EventTime match a stored
    // event; by EventID.
    void CheckDuplicateAlarmsExist(const TCvEvents &events, TDuplicates &duplicates);
    // By the samples' 64-bit keys (JoinSampleKey of both key fields).
    void DeleteDeviceInputDetailsById(const std::vector<std::int64_t> &keys);
    void DeleteDeviceInputDataHeaders(TDeviceInputDataHeaders &headers);

    // ---- the exporter's operations ----

    void GetEventsByReceivedDate(int r3300Id, TIntegerList &keys, TDateTime start, TDateTime end);
    void GetEventsByVeltoLoweredDate(int r3300Id, TIntegerList &keys, TDateTime start, TDateTime end);
    // Takes the first stored export control into the caller's record and
    // removes it from the database; false (the record untouched) when none.
    bool PopExportControl(TExportJob &job);
    void DeleteExportRequest(TExportRequest &request);
    void GetExportRequestsInState(TExportRequests &requests, int exportState, bool withSubRecords);
    // Through the direct-SQL path; "Not Supported" when it is not set up.
    void GetDeviceInputDataHeaders(int r3300Id, int stringNumber, TDateTime start, TDateTime end,
                                   TDeviceInputDataHeaders &headers);
    // The string's inputs of the type, or of every type 0 to 105 for -2,
    // sorted by string and monoblock number.
    void GetDeviceInputsForMBStringFromDB(int r3300Id, int stringNumber, TDeviceInputs &inputs, int deviceType);

    // ---- the report server's operations ----

    void GetReportUsageKeys(TIntegerList &keys);
    std::unique_ptr<TReportUsage> GetReportUsage(int key);
    TReportUsage &GetReportUsage(int key, TItems &list);
    void SaveReportUsage(TReportUsage &usage);
    std::unique_ptr<TDeviceInputDataHeader> GetDeviceInputHeaderByID(int key);
    std::unique_ptr<TReportItem> GetReportItemById(int key);
    TReportItem &GetReportItemById(int key, TItems &list);
    void DeleteReportItem(int key);
    void GetAllDeviceInputHeaderIDsByMode(TIntegerList &keys, const std::string &mode);

private:
    // Sends the bus message once the work of the transaction level open now
    // has committed with the thread's outermost level; at once outside a
    // transaction; never when that level fails (TVeltoServerOODB::AfterCommit).
    // Messages go in the order queued, so an IMLEVENT_* queued before its
    // MLEVENT_* twin goes first.
    void SendAfterCommit(std::string name, std::string data);
    // The same for the shared cache's copy of the user.
    void UpdateUserAfterCommit(const TCvUser &user, bool deleted);
    // The engine's copy of the administrator; nullptr when there is none.
    const TCvUser *AdminUser();
    // The stored hash of the password record; "User password not found".
    std::string StoredPasswordHash(int passwordId);

    // Constant after construction.
    TGlobalDataCache &FDataCache;
    std::unique_ptr<TVeltoServerOODB> FOODB;
    std::unique_ptr<TAltOODB> FAltOODB;
    // The engine's copies of the shared lists, made on first use, and the
    // cache's generation each was copied at (0: none).
    std::unique_ptr<TCvUsers> FUsers;
    std::uint64_t FUsersRefresh = 0;
    std::unique_ptr<TCvEventTypes> FEventTypes;
    std::uint64_t FEventTypesRefresh = 0;
};
