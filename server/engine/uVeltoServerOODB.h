#pragma once

#include "KroShare/uFbStatement.h"
#include "KroShare/uItem.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroVariant.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kroshare {
class TIntegerList;
class TItems;
class TKroItemAccess;
class TKroItemFilter;
class TvpEventItems;
} // namespace kroshare

namespace model {
class TAccessLevel;
class TAccessLevels;
class TBatteryType;
class TBatteryTypes;
class TConnectionInfo;
class TConnectionInfoes;
class TCvEvent;
class TCvEventTypes;
class TCvEvents;
class TCvMemoryDownloadQueueItem;
class TCvMemoryDownloadQueueItems;
class TCvNote;
class TCvR3300;
class TCvR3300s;
class TCvUser;
class TCvUsers;
class TDeviceInput;
class TDeviceInputDataDetail;
class TDeviceInputDataDetails;
class TDeviceInputDataHeader;
class TDeviceInputDataHeaders;
class TDeviceInputStringVoltages;
class TDeviceInputSummary;
class TDeviceInputSummarys;
class TDeviceInputs;
class TExportJob;
class TExportJobs;
class TExportRequest;
class TExportRequests;
class TFailureType;
class TFailureTypes;
class TImportHistory;
class TImportJob;
class TImportJobs;
class TMonoblockAssetLocationJoin;
class TMonoblockLocationDeviceInputJoin;
class TMonoblockString;
class TMonoblockStringDeviceInputJoin;
class TMonoblockStringGroup;
class TMonoblockStringGroupDeviceInputJoin;
class TMonoblockStringGroups;
class TPersistentAction;
class TPersistentActions;
class TR3300DeviceInputJoin;
class TReadingStatusDailyLog;
class TReadingStatusDailyLogs;
class TReadingStatusPermanentLog;
class TReportItem;
class TReportItems;
class TReportUsage;
class TServerActivity;
class TSiteCommStats;
class TSiteCommStatses;
class TSiteInfo;
class TSiteInfoes;
class TSiteLog;
class TSiteLogs;
class TSystemConfiguration;
class TSystemConfigurations;
class TUserPassword;
class TUserPasswords;
class TVeltoAction;
class TVeltoActionSetting;
class TVeltoActionSettings;
class TVeltoActions;
} // namespace model

namespace server {

enum TAggregate { aMin = 0, aMax = 1, aCount = 2 };

// The typed query layer through which the server's business code reads and
// writes records. Every call runs on the calling thread's item access inside
// a transaction that this object opened with StartTransaction; levels nest
// on one thread, and only that thread may use the object until the last
// level closes. The outermost level commits, or rolls back when it closes
// while an exception leaves the operation.
//
// Thread-bound: while a level is open, calls from any other thread are
// refused; with none open, any thread may open the first.
//
// Conventions of the queries: an integer argument of -2 means "any" and
// leaves its condition out; key lists passed in are appended to, never
// cleared; record lists passed in take ownership of what is loaded; a record
// returned as a std::unique_ptr belongs to the caller. Loading a key that
// does not exist raises the item access's error; a delete the database
// refuses raises too. Keys come back in the database's order.
class TVeltoServerOODB {
public:
    TVeltoServerOODB() = default;
    TVeltoServerOODB(const TVeltoServerOODB &) = delete;
    TVeltoServerOODB &operator=(const TVeltoServerOODB &) = delete;

    // ---- transactions ----

    void StartTransaction();
    // Closes one level. Called while an exception unwinds (from a destructor),
    // the level is closed as failed; the outermost then rolls back.
    void CommitAndEnd();
    void CommitAndEnd(bool failing);
    void TestThread() const;
    int NestingCount() const { return FNestingCount.load(); }

    // Work that must not happen unless the transaction it follows commits
    // (bus messages, updates of caches): runs once the outermost level open
    // on the calling thread commits, or at once when no level of any query
    // layer is open on it. The levels of one thread are one database
    // transaction, so nesting across engines waits for the same commit.
    // Dropped when the level that is innermost now closes as failed, since
    // its work is rolled back. Runs in the order given; a failing action does
    // not stop the others, and the first failure is raised after all ran.
    void AfterCommit(std::function<void()> action);

    // ---- generic helpers ----

    std::string GetTableName(TItemClass itemClass);
    std::string GetFieldName(TItemClass itemClass, std::string_view propertyName);
    int NewPrimaryKey(TItemClass itemClass, int count);
    // Whether a record of the class (or one derived from it) is stored under
    // the key: loads and deletes of a missing key raise.
    bool KeyExists(TItemClass itemClass, int key);
    // Appends every record of the class whose Boolean flag property is False.
    // The fast scan reads all rows in one statement; the list must then be a
    // list of exactly that class ("class list mismatch").
    void GetNonDeletedItems(TItemClass itemClass, std::string_view flagPropertyName, TItems &items, bool fastScan);

    // ---- SQL-text helpers; values are bound as ":NAME" parameters ----

    // The first column of the first row; empty when there is none.
    TVariant ExecuteQuery(const std::string &sql, const TFbParams &params = {});
    void ExecuteUpdateQuery(const std::string &sql, const TFbParams &params = {});
    // Rows of a table named by a plain identifier; any other name raises.
    TVariant GetTableCount(const std::string &tableName);
    // MIN, MAX or COUNT of one property over the rows that a WHERE text,
    // written with property names, selects ("WHERE R3300ID = :ID AND
    // DeviceType = '1' "); the property names become their columns, while
    // quoted literals and ":NAME" parameters, bound from params, stay.
    TVariant ExecSQLAggregate(TAggregate aggregate, TItemClass itemClass, std::string_view propertyName,
                              std::string_view whereText, const TFbParams &params = {});
    // Events of the state mode and severity whose group is one of the list.
    int CountStringEvents(std::string_view mode, const TIntegerList &eventGroups, int severity);
    // The key of the earliest event, of the state mode unless it is "ALL"
    // or no known code; empty when there is none.
    TVariant GetFirstEventID(std::string_view mode);
    void UpdateEventNoteId(int eventId, int noteId);
    // Bulk flag updates over whole tables; a failure is logged, not raised.
    void DisableAllR3300Communications();
    void ClearConfigUpdatingFlag();

    // ---- controllers, connections, sites, battery types ----

    std::unique_ptr<TCvR3300> GetR3300(int key);
    TCvR3300 &GetR3300(int key, TItems &list);
    void GetR3300s(TCvR3300s &list, bool includeDeleted);
    void SaveR3300(TCvR3300 &r3300);
    void DeleteR3300(int key);
    std::unique_ptr<TConnectionInfo> GetConnectionInfo(int key);
    TConnectionInfo &GetConnectionInfo(int key, TItems &list);
    void GetConnectionInfos(TConnectionInfoes &list);
    void SaveConnectionInfo(TConnectionInfo &info);
    void MarkConnectionInfoAsDeleted(int key);
    void DeleteConnectionInfo(int key);
    std::unique_ptr<TSiteInfo> GetSiteInfo(int key);
    TSiteInfo &GetSiteInfo(int key, TItems &list);
    void GetSiteInfoes(TSiteInfoes &list);
    // nullptr when the controller has none.
    std::unique_ptr<TSiteInfo> GetSiteInfoForR3300(int r3300Id);
    TSiteInfo *GetSiteInfoForR3300(int r3300Id, TItems &list);
    void SaveSiteInfo(TSiteInfo &info);
    void GetSiteCommStatses(TSiteCommStatses &list);
    void SetSiteCommStatses(TSiteCommStatses &list);
    void DeleteCommStats(TSiteCommStats &stats);
    std::unique_ptr<TBatteryType> GetBatteryType(int key);
    void GetBatteryTypes(TBatteryTypes &list);
    // Manufacturer and model exactly as stored; nullptr when none matches.
    std::unique_ptr<TBatteryType> GetBatteryTypeFromDescription(const std::string &manufacturer,
                                                                const std::string &model);
    void SaveBatteryType(TBatteryType &batteryType);
    void DeleteBatteryType(int key);

    // ---- device inputs, strings and join records ----

    // nullptr on any error, the missing key included.
    std::unique_ptr<TDeviceInput> GetDeviceInputByID(int key);
    TDeviceInput *GetDeviceInputByID(int key, TItems &list);
    void GetDeviceInputIDsForR3300(int r3300Id, TIntegerList &keys);
    // At least one string number.
    void GetDeviceInputIDsForStrings(int r3300Id, const TIntegerList &stringNumbers, TIntegerList &keys);
    // The key of the single match; -1 for none or several.
    int GetDeviceInputId(int r3300Id, int stringNumber, int monoblockNumber, int deviceType);
    void GetMBDevicesForMBString(int r3300Id, int stringNumber, int deviceType, TDeviceInputs &list);
    void GetMBStringForSite(int r3300Id, TDeviceInputStringVoltages &list);
    // The first string-voltage input of the string; 0 when none.
    int GetMBStringDeviceInputID(int r3300Id, int stringNumber);
    // The keys of the inputs of the device type, of the controller and of
    // the string unless either is -1.
    void GetDeviceInputIDsByType(int r3300Id, int stringNumber, int deviceType, TIntegerList &keys);
    // The key of the single input; 0 for none or several.
    int GetMBDeviceInputIDForMBNumber(int r3300Id, int stringNumber, int monoblockNumber, int deviceType);
    // That input loaded into the list; nothing for none or several.
    void GetMBDeviceForMBNumber(int r3300Id, int stringNumber, int monoblockNumber, int deviceType,
                                TDeviceInputs &list);
    void SaveDeviceInput(TDeviceInput &input);
    void SaveDeviceInputs(TItems &list);
    void DeleteDeviceInput(TDeviceInput &input);
    std::unique_ptr<TR3300DeviceInputJoin> GetR3300DeviceInputJoinByID(int key);
    TR3300DeviceInputJoin &GetR3300DeviceInputJoinByID(int key, TItems &list);
    void GetR3300DeviceInputJoinIDs(int r3300Id, TIntegerList &keys);
    std::unique_ptr<TMonoblockAssetLocationJoin> GetMonoblockAssetLocationJoinByID(int key);
    TMonoblockAssetLocationJoin &GetMonoblockAssetLocationJoinByID(int key, TItems &list);
    void GetMonoblockAssetLocationJoinIDs(int r3300Id, TIntegerList &keys);
    std::unique_ptr<TMonoblockLocationDeviceInputJoin> GetMonoblockLocationDeviceInputJoinByID(int key);
    TMonoblockLocationDeviceInputJoin &GetMonoblockLocationDeviceInputJoinByID(int key, TItems &list);
    void GetMonoblockLocationDeviceInputJoinIDs(int r3300Id, TIntegerList &keys);
    std::unique_ptr<TMonoblockString> GetMonoblockStringByID(int key);
    TMonoblockString &GetMonoblockStringByID(int key, TItems &list);
    std::unique_ptr<TMonoblockStringDeviceInputJoin> GetMonoblockStringDeviceInputJoinByID(int key);
    TMonoblockStringDeviceInputJoin &GetMonoblockStringDeviceInputJoinByID(int key, TItems &list);
    void GetMonoblockStringDeviceInputJoinIDs(int r3300Id, TIntegerList &keys);
    std::unique_ptr<TMonoblockStringGroup> GetMonoblockStringGroupByID(int key);
    TMonoblockStringGroup &GetMonoblockStringGroupByID(int key, TItems &list);
    void GetMonoblockStringGroupIDs(int r3300Id, TIntegerList &keys);
    std::unique_ptr<TMonoblockStringGroupDeviceInputJoin> GetMonoblockStringGroupDeviceInputJoinByID(int key);
    TMonoblockStringGroupDeviceInputJoin &GetMonoblockStringGroupDeviceInputJoinByID(int key, TItems &list);
    void GetMonoblockStringGroupDeviceInputJoinIDs(int r3300Id, TIntegerList &keys);
    void SaveMonoblockDeviceInputJoins(TItems &list);
    void SaveMonoblockStringGroups(TMonoblockStringGroups &list);

    // ---- downloaded measurement data, reading-status logs, download queue ----

    std::unique_ptr<TDeviceInputDataHeader> GetDeviceInputHeaderByID(int key);
    TDeviceInputDataHeader &GetDeviceInputHeaderByID(int key, TItems &list);
    void GetDeviceInputHeaderIDs(int deviceInputId, TIntegerList &keys);
    // start <= StartDate < end.
    void GetDeviceInputHeaderIDsByDateRange(int deviceInputId, TIntegerList &keys, TDateTime start, TDateTime end);
    void GetDeviceInputHeaderIDsByDate(TIntegerList &keys, int deviceInputId, TDateTime start, TDateTime end);
    // The same range, and Mode when it is not empty.
    void GetDeviceInputHeadersByFilter(int deviceInputId, const std::string &mode, TDateTime start, TDateTime end,
                                       TDeviceInputDataHeaders &list);
    // The same for several inputs at once.
    void GetDeviceInputHeadersByFilter(const TIntegerList &deviceInputIds, const std::string &mode, TDateTime start,
                                       TDateTime end, TDeviceInputDataHeaders &list);
    void GetAllDeviceInputHeaderIDsByMode(TIntegerList &keys, const std::string &mode);
    // The StartDate of the newest header of the input and mode within the
    // last two years; TDateTime(-1) when none.
    TDateTime GetLastEventTimestamp(int deviceInputId, const std::string &mode);
    void SaveDeviceInputDataHeader(TDeviceInputDataHeader &header);
    void DeleteDeviceInputDataHeader(TDeviceInputDataHeader &header);
    void DeleteDeviceInputDataHeaders(TDeviceInputDataHeaders &list);
    std::unique_ptr<TDeviceInputDataDetail> GetDeviceInputDetailByID(int key);
    TDeviceInputDataDetail &GetDeviceInputDetailByID(int key, TItems &list);
    void GetDeviceInputDetailIDs(int headerId, TIntegerList &keys);
    void GetDeviceInputsDetailsByHeader(int headerId, TDeviceInputDataDetails &list);
    // The samples of all the headers, one query per MaxSetTerms of them.
    void GetDeviceInputsDetailsByHeaders(const TIntegerList &headerIds, TDeviceInputDataDetails &list);
    void SaveDeviceInputDataDetails(TDeviceInputDataDetails &list);
    void DeleteDeviceInputDataDetails(TDeviceInputDataDetails &list);
    std::unique_ptr<TDeviceInputSummary> GetDeviceInputSummaryByID(int key);
    TDeviceInputSummary &GetDeviceInputSummaryByID(int key, TItems &list);
    // start <= InputTime < 23:59:59 of end's day.
    void GetDeviceInputSummaryIDs(int deviceInputId, TIntegerList &keys, TDateTime start, TDateTime end);
    // Start's day 00:00 <= InputTime <= 23:59:59 of end's day, each record
    // loaded as the item class of the list.
    void GetSummaryData(int deviceInputId, TItems &list, TDateTime start, TDateTime end);
    // The summaries of the day of the listed inputs, and of no other input.
    void GetDeviceInputsDateSpecificSummarys(const TIntegerList &deviceInputIds, TDeviceInputSummarys &list,
                                             TDateTime day);
    void SaveDeviceInputSummaryData(TDeviceInputSummarys &list);
    void DeleteDeviceInputSummaries(TDeviceInputSummarys &list);
    std::unique_ptr<TReadingStatusDailyLog> GetReadingStatusDailyLog(int key);
    TReadingStatusDailyLog &GetReadingStatusDailyLog(int key, TItems &list);
    void GetReadingStatusDailyLogIds(TIntegerList &keys);
    void GetReadingStatusDailyLogs(TReadingStatusDailyLogs &list);
    void GetReadingStatusDailyLogIdsByDateRange(TIntegerList &keys, int r3300Id, TDateTime start, TDateTime end,
                                                bool startIncluded);
    std::unique_ptr<TReadingStatusPermanentLog> GetReadingStatusPermanentLogById(int key);
    TReadingStatusPermanentLog &GetReadingStatusPermanentLogById(int key, TItems &list);
    void GetReadingStatusPermanentLogIdsByDateRange(TIntegerList &keys, int r3300Id, TDateTime start, TDateTime end);
    // The controller's (any for 0 or less) logs of any listed string and
    // reading type (an empty list: any) with start <= LogDate <= end + 1 day.
    void GetReadingStatusPermanentLogIDsByFilter(TIntegerList &keys, int r3300Id, const TIntegerList &stringNumbers,
                                                 const TIntegerList &readingTypes, TDateTime start, TDateTime end);
    void GetMemoryDownloadQueueItems(TCvMemoryDownloadQueueItems &list);
    void SaveMemoryDownloadQueueItem(TCvMemoryDownloadQueueItem &item);
    void DeleteMemoryDownloadQueueItem(TCvMemoryDownloadQueueItem &item);

    // ---- events, event types and notes ----

    void BuildCriticalEventIDList(TIntegerList &keys);
    // The event's states only when withSubRecords.
    std::unique_ptr<TCvEvent> GetEvent(int key, bool withSubRecords);
    TCvEvent &GetEvent(int key, TItems &list, bool withSubRecords);
    // Mode "ALL" is any state.
    void GetEventKeysForEventState(int r3300Id, int eventTypeId, const std::string &mode, int monitorType,
                                   TIntegerList &keys);
    void GetPendingEventKeys(int r3300Id, int eventSource, TDateTime time, TIntegerList &keys);
    // timeKind 1 MonitorTime, 2 EventTime, any other LocalTime.
    void GetEventHistory(int r3300Id, int timeKind, TDateTime start, TDateTime end, int veltoAlarmTypeId,
                         int eventSource, int severity, int stringState, int stringNumber, int monoblockNumber,
                         int readingState, TIntegerList &keys);
    void GetHistoricEvents(TIntegerList &keys, int r3300Id, TDateTime start, TDateTime end, int eventSource,
                           int veltoAlarmTypeId);
    void GetEventIDsByDate(TIntegerList &keys, int r3300Id, TDateTime start, TDateTime end, int eventTypeId,
                           bool includeHistoric);
    void GetEventsByReceivedDate(int r3300Id, TIntegerList &keys, TDateTime start, TDateTime end);
    void GetEventsByVeltoLoweredDate(int r3300Id, TIntegerList &keys, TDateTime start, TDateTime end);
    void SaveEventWithoutProcessing(TCvEvent &event);
    void SaveEventsWithoutProcessing(TCvEvents &list);
    void DeleteEvents(TCvEvents &list);
    void GetEventTypes(TCvEventTypes &list);
    bool GetEventTypeNotify(int eventTypeId);
    // Saves only a changed flag; "The EventType %d does not exist".
    void SetEventTypeNotify(int eventTypeId, bool notify);
    std::unique_ptr<TCvNote> GetNote(int key);
    TCvNote &GetNote(int key, TItems &list);
    void SaveNote(TCvNote &note);

    // ---- planner events ----

    // Events of the resource (any resource for 0 or less) within the period,
    // and every event that repeats into it.
    void GetVpEventIDsByResourceID(TIntegerList &keys, int resourceId, TDateTime start, TDateTime end);
    void GetVpEventsByID(const TIntegerList &keys, TvpEventItems &list);
    void SaveVpEvents(TvpEventItems &list);
    void DeleteVpEvents(TvpEventItems &list);

    // ---- users, passwords, access levels and rights ----

    void GetUsers(TCvUsers &list);
    void SaveUser(TCvUser &user);
    void DeleteUser(TCvUser &user);
    void GetPasswords(TUserPasswords &list);
    std::unique_ptr<TUserPassword> GetPassword(int key);
    TUserPassword &GetPassword(int key, TItems &list);
    void SetPassword(TUserPassword &password);
    void DeletePassword(TUserPassword &password);
    void GetAccessLevels(TAccessLevels &list);
    // Copies the stored level into the caller's record.
    void GetAccessLevel(int key, TAccessLevel &level);
    // -1 for none and for several.
    int GetAccessLevelIdByName(const std::string &name);
    void SetAccessLevel(TAccessLevel &level);
    void SetAccessLevels(TAccessLevels &list);
    void DeleteAccessLevel(int key);
    void GetVeltoActions(TVeltoActions &list);
    void SetVeltoAction(TVeltoAction &action);
    void SetVeltoActions(TVeltoActions &list);
    void DeleteVeltoAction(TVeltoAction &action);
    void GetVeltoActionSettings(TVeltoActionSettings &list);
    void GetVeltoActionSettings(TVeltoActionSettings &list, int accessLevelId);
    // Copies the stored setting into the caller's record.
    void GetVeltoActionSetting(int key, TVeltoActionSetting &setting);
    void SetVeltoActionSetting(TVeltoActionSetting &setting);
    void SetVeltoActionSettings(TVeltoActionSettings &list);
    void DeleteVeltoActionSetting(TVeltoActionSetting &setting);

    // ---- persistent actions, configuration records, server activity ----

    void GetActions(const std::string &queueId, TPersistentActions &list);
    void SaveAction(TPersistentAction &action);
    void SaveActions(TPersistentActions &list);
    void DeleteAction(TPersistentAction &action);
    void GetSystemConfig(TSystemConfigurations &list);
    // nullptr when none has the name.
    std::unique_ptr<TSystemConfiguration> GetSystemConfigItem(const std::string &name);
    void SetSystemConfig(TSystemConfiguration &item);
    void SetSystemConfigs(TSystemConfigurations &list);
    void SaveServerActivity(TServerActivity &activity);

    // ---- reports ----

    std::unique_ptr<TReportItem> GetReportItem(int key);
    TReportItem &GetReportItemById(int key, TItems &list);
    void GetSomeReportItems(TReportItems &list, const std::vector<int> &states);
    // Every user's when userName is empty.
    void GetReportItemsForUser(TReportItems &list, const std::string &userName, TDateTime since);
    void SaveReportItem(TReportItem &item);
    void DeleteReportItem(int key);
    void GetReportUsageKeys(TIntegerList &keys);
    std::unique_ptr<TReportUsage> GetReportUsage(int key);
    TReportUsage &GetReportUsage(int key, TItems &list);
    void SaveReportUsage(TReportUsage &usage);

    // ---- export jobs and requests ----

    void SaveExportJob(TExportJob &job);
    std::unique_ptr<TExportJob> GetExportJob(int key);
    void GetAllExportJobs(TExportJobs &list);
    void GetExportJobsForUser(TExportJobs &list, const std::string &userName, TDateTime since);
    void GetExportJobIds(TIntegerList &keys);
    void DeleteExportJob(int key);
    void SaveExportRequest(TExportRequest &request);
    void GetExportRequestIds(TIntegerList &keys);
    void GetExportRequestsById(const TIntegerList &keys, TExportRequests &list, bool withSubRecords);
    void GetExportRequestsInState(TExportRequests &list, int exportState, bool withSubRecords);
    void DeleteExportRequest(TExportRequest &request);

    // ---- import jobs and history ----

    void SaveImportJob(TImportJob &job);
    std::unique_ptr<TImportJob> GetImportJob(int key);
    void GetAllImportJobs(TImportJobs &list);
    void GetImportJobsForUser(TImportJobs &list, const std::string &userName, TDateTime since);
    void GetSomeImportJobs(TImportJobs &list, const std::vector<int> &states);
    void DeleteImportJob(int key);
    void GetImportHistoryIds(TIntegerList &keys);
    std::unique_ptr<TImportHistory> GetImportHistory(int key);
    TImportHistory &GetImportHistory(int key, TItems &list);
    // EAssertionFailed without a record.
    void SaveImportHistory(TImportHistory *history);
    void DeleteImportHistory(int key);

    // ---- site logs and failure types ----

    std::unique_ptr<TSiteLog> GetSiteLog(int key);
    void GetSiteLogs(int r3300Id, TSiteLogs &list, TDateTime start, TDateTime end);
    void SaveSiteLog(TSiteLog &log);
    void DeleteSiteLog(int key);
    void GetSiteLogFailureTypes(TFailureTypes &list);
    // nullptr when none has the name.
    std::unique_ptr<TFailureType> GetSiteLogFailureType(const std::string &failureName);
    void SaveSiteLogFailureType(TFailureType &failureType);

private:
    // The item access of the open transaction; raises outside one.
    TKroItemAccess &Access() const;

    // The owning thread (0: none) and its nesting; atomic, because another
    // thread reads them to be refused.
    std::atomic<int> FOwnerThreadID{0};
    std::atomic<int> FNestingCount{0};
    // The owning thread's.
    TKroItemAccess *FItemAccess = nullptr;
};

// One level of a TVeltoServerOODB transaction as a scope: it commits when the
// scope ends normally and rolls back when an exception leaves it. Lives on
// the thread that made it.
class TOODBTransaction {
public:
    // `oodb` must outlive the scope.
    explicit TOODBTransaction(TVeltoServerOODB &oodb) : FOODB(oodb) { FOODB.StartTransaction(); }
    ~TOODBTransaction() noexcept(false);
    TOODBTransaction(const TOODBTransaction &) = delete;
    TOODBTransaction &operator=(const TOODBTransaction &) = delete;

private:
    TVeltoServerOODB &FOODB;
    int FExceptions = std::uncaught_exceptions();
};

} // namespace server
