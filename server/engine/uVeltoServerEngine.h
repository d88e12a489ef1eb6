#pragma once

#include "server/engine/uEngineEvents.h"
#include "server/engine/uEngineSearchOptions.h"
#include "server/engine/uEngineStore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TAccessLevel;
class TAccessLevels;
class TAltOODB;
class TBatteryType;
class TBatteryTypes;
class TConfigurationDifferences;
class TConnectionInfo;
class TConnectionInfoComPort;
class TConnectionInfoSocket;
class TConnectionInfoes;
class TCvEventTypes;
class TCvEvents;
class TCvR3300;
class TCvR3300s;
class TCvUser;
class TCvUsers;
class TDataPointWithLimits;
class TDataPoints;
class TDeviceInput;
class TDeviceInputDataDetails;
class TDeviceInputDataHeader;
class TDeviceInputDataHeaders;
class TDeviceInputSummary;
class TDeviceInputSummarys;
class TDeviceInputs;
class TExportJob;
class TExportJobs;
class TExportRequest;
class TExportRequests;
class TFailureType;
class TFailureTypes;
class TGlobalDataCache;
class TImportHistories;
class TImportHistory;
class TImportJob;
class TImportJobs;
class TInputConfigurations;
class TInputStates;
class TIntegerItems;
class TIntegerList;
class TIntegerValuePairs;
class TItems;
class TMBImpedanceDeltas;
class TMBImpedances;
class TMinMaxDatas;
class TMonitorSearchResults;
class TMonoblockAssetLocationJoins;
class TMonoblockLocationDeviceInputJoins;
class TMonoblockRTDatas;
class TMonoblockStringDeviceInputJoins;
class TMonoblockStringGroupDeviceInputJoins;
class TMonoblockStringGroups;
class TMonoblockStrings;
class TR3300AndConnection;
class TR3300DeviceInputJoins;
class TR3300MBString;
class TR3300MBStringList;
class TR3302DownloadSummaryInfoes;
class TR3302TriggeredMemoryInfoes;
class TReadingStatusDailyLogs;
class TReadingStatusPermanentLogs;
class TReportItem;
class TReportItems;
class TReportUsage;
class TServerActivity;
class TSiteCommStats;
class TSiteCommStatses;
class TSiteEmails;
class TSiteInfo;
class TSiteLog;
class TSiteLogs;
class TSiteStatuses;
struct TSqlWhere;
class TStringDetails;
class TStringLimit;
class TStringLimits;
class TStringRTDatas;
class TStringTemperatures;
class TSupportedMeasurementTypes;
class TSystemConfigurations;
class TUserPassword;
class TUserPasswords;
class TVeltoAction;
class TVeltoActionSetting;
class TVeltoActionSettings;
class TVeltoActions;
class TVeltoServerOODB;

// The business interface to the server's data, as a small owner of stores
// (Users(), Sites(), Events(), ...) that each hold the operations on one kind
// of record. Not thread-safe: each user (a call connection, a worker, an
// action, a service program) makes its own engine and uses it, with its
// stores, on one thread; the stores live exactly as long as the engine.
//
// Every store operation runs in a transaction of its own on the engine's
// query layer, which nests inside one the caller has opened on the same
// layer, and rolls back when it fails. What an operation announces (bus
// messages, updates of shared caches) happens once its work has committed,
// and not at all when it fails: a nested operation's announcements wait for
// the outermost commit (TEngineStore::SendAfterCommit).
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
    // The sites' own e-mail addresses, as SiteEmails.ini read when the
    // engine was made.
    const TSiteEmails &SiteEmails() const { return *FSiteEmails; }

    // Make the engine's copy of the users or event types current (a read of
    // the database only the first time in the process).
    void CheckUsers();
    void CheckEventTypes();

    // The stores, each holding the operations on one kind of record.
    TEngineEvents &Events() { return FEventsStore; }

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
    // Refuses a name another user has (new or changed records only, and
    // any whose name is not the stored one of its key) and a change of the
    // administrator's name or level. A user without a password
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
    // Copies the level into the caller's record; unchanged when none has the key.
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
    // Copies the setting into the caller's record; unchanged when none has the key.
    void GetVeltoActionSetting(int settingId, TVeltoActionSetting &setting);
    // Each saved setting announced by "MLEVENT_VELTOACTIONSETTINGUPDATE", a
    // deleted one by "MLEVENT_VELTOACTIONSETTINGDELETE", with its key.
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

    // ---- device inputs and the records that join them to strings ----
    //
    // Reads from the device-input store (TDeviceInputControl), which holds
    // every input of the controllers not deleted, take no transaction and
    // hand out copies of its inputs, each of its own class; the others read
    // the database. Lists passed in keep what they held and take the records
    // loaded into them.

    // Answered by the store. The copy added to the list, or nullptr when
    // the store has no input of the key.
    TDeviceInput *GetDeviceInputByID(int key, TItems &list);
    std::unique_ptr<TDeviceInput> GetDeviceInputByID(int key);
    void GetDeviceInputsForR3300(int r3300Id, TItems &list);
    void GetDeviceInputsForR3300ByType(int r3300Id, int deviceType, TItems &list);
    // The inputs of one string, every string for -2.
    void GetDeviceInputsForMBString(int r3300Id, int stringNumber, TItems &list);
    void GetAllDeviceInputsForMBString(int r3300Id, int stringNumber, TItems &list);
    void GetDeviceInputsForMBString(int r3300Id, int stringNumber, TItems &list, int deviceType);
    void GetDeviceInputsForMBStringTypes(int r3300Id, int stringNumber, TItems &list,
                                         const std::vector<int> &deviceTypes);
    void GetDeviceInputsForMBStrings(int r3300Id, const TIntegerList &stringNumbers, TItems &list);
    // Of every controller for -2.
    void GetStringDetails(int r3300Id, TStringDetails &details);
    void GetStringsAndMonoblockForSite(int r3300Id, TIntegerList &stringNumbers, TIntegerList &blockRanges);
    // -1, -1 and an empty name for an unknown scope-hierarchy id.
    void GetShidDetails(int r3300Id, int scopeHierarchyId, int &stringNumber, int &monoblockNumber,
                        std::string &deviceName);
    // Through the store, which takes the saved inputs over once the save has
    // committed (with the caller's transaction, when one is open).
    void SaveDeviceInput(TDeviceInput &input, bool rebuild);
    void SaveDeviceInputs(TDeviceInputs &list);
    // From the store, or from the database when fromDatabase is set,
    // skipping keys that do not load. "Owner of TDeviceInput must be
    // assigned" without a list.
    void GetDeviceInputsByID(const TIntegerList &keys, TDeviceInputs *list, bool fromDatabase);
    // From the store (replacing the keys' content; an unknown controller
    // leaves them) or the database (appended; -2 for every input of a
    // controller).
    void GetDeviceInputIDsForR3300(int r3300Id, TIntegerList &keys, bool fromDatabase);

    // Read from the database unless the comment names the store.

    // Deletes from the database the inputs the store holds for the
    // controller; the store is left as it is for its caller to reload.
    void DeleteDeviceInputsForSite(int r3300Id);
    // At least one string number.
    void GetDeviceInputIDsForStrings(int r3300Id, const TIntegerList &stringNumbers, TIntegerList &keys);
    // -1 unless exactly one input matches.
    int GetDeviceInputId(int r3300Id, int stringNumber, int monoblockNumber, int deviceType);
    // From the store.
    int CountDeviceInputType(int r3300Id, int deviceType);
    bool HasDeviceInputType(int r3300Id, int deviceType);
    // Whether the controller has ohmic-value inputs, post-temperature inputs.
    bool GetSiteImpedance(int r3300Id);
    bool GetSitePostTemperature(int r3300Id);
    // Appends the string numbers of the controller's string-voltage inputs
    // in load order; when one occurs twice, logs it and leaves the distinct
    // numbers instead, sorted as texts ("10" before "2").
    void GetNumOfStrings(int r3300Id, TIntegerList &stringNumbers);
    // One detail per listed string, in list order, from the store: the
    // controller, number and name of the string's first string-voltage
    // input when it has one, and always the number of its
    // monoblock-voltage inputs.
    void GetStringDetails(int r3300Id, const TIntegerList &stringNumbers, TStringDetails &details);
    // The lowest and highest monoblock number (from the connection text) of
    // the string's stored monoblock-voltage inputs; 1281 and 0 for none.
    void GetMonoblockRangeForString(int r3300Id, int stringNumber, int &lowest, int &highest);
    // The report programs' queries (TVeltoServerOODB).
    void GetDeviceInputIDsByType(int r3300Id, int stringNumber, int deviceType, TIntegerList &keys);
    int GetMBDeviceInputIDForMBNumber(int r3300Id, int stringNumber, int monoblockNumber, int deviceType);
    void GetMBDeviceForMBNumber(int r3300Id, int stringNumber, int monoblockNumber, int deviceType,
                                TDeviceInputs &list);

    // The join records of a controller by its R3300ID, and loaders that
    // skip keys that do not load; "Owner must be assigned" without a list.
    void GetR3300DeviceInputJoinIDs(int r3300Id, TIntegerList &keys);
    void GetR3300DeviceInputJoinsByID(const TIntegerList &keys, TR3300DeviceInputJoins *list);
    void GetMonoblockAssetLocationJoinIDs(int r3300Id, TIntegerList &keys);
    void GetMonoblockAssetLocationJoinsByID(const TIntegerList &keys, TMonoblockAssetLocationJoins *list);
    void GetMonoblockLocationDeviceInputJoinIDs(int r3300Id, TIntegerList &keys);
    void GetMonoblockLocationDeviceInputJoinsByID(const TIntegerList &keys, TMonoblockLocationDeviceInputJoins *list);
    void GetMonoblockStringDeviceInputJoinIDs(int r3300Id, TIntegerList &keys);
    void GetMonoblockStringDeviceInputJoinsByID(const TIntegerList &keys, TMonoblockStringDeviceInputJoins *list);
    void GetMonoblockStringGroupDeviceInputJoinIDs(int r3300Id, TIntegerList &keys);
    void GetMonoblockStringGroupDeviceInputJoinsByID(const TIntegerList &keys,
                                                     TMonoblockStringGroupDeviceInputJoins *list);
    void GetMonoblockStringGroupIDs(int r3300Id, TIntegerList &keys);
    void GetMonoblockStringGroupsByID(const TIntegerList &keys, TMonoblockStringGroups *list);
    void GetMonoblockStringsByID(const TIntegerList &keys, TMonoblockStrings *list);

    // ---- stored measurement data: data headers, samples, summaries ----
    //
    // Samples and summaries go by the direct-SQL path (TAltOODB) when it is
    // set up, on its own connection and in transactions of its own (a
    // transaction the caller holds on the query layer does not include
    // them), and otherwise through the query layer; both roads store and
    // answer the same rows. Samples are addressed by both halves of their
    // keys. The loaders by key let a key that does not load fail the call.

    // A failure is logged at error level and raised.
    void SaveDeviceInputDataHeader(TDeviceInputDataHeader &header);
    // The samples get new keys in the database; the records keep theirs.
    void SaveDeviceInputDataDetails(TDeviceInputDataDetails &details);
    // The headers, then the samples, in one transaction; a failure is logged
    // at error level and raised, and nothing is deleted.
    void DeleteChgDchgData(TDeviceInputDataHeaders &headers, TDeviceInputDataDetails &details);
    void GetDeviceInputHeaderIDs(int deviceInputId, TIntegerList &keys);
    // from <= StartDate < to.
    void GetDeviceInputHeaderIDsByDateRange(int deviceInputId, TIntegerList &keys, TDateTime from, TDateTime to);
    void GetDeviceInputHeaderIDsByDate(int deviceInputId, TIntegerList &keys, TDateTime from, TDateTime to);
    void GetDeviceInputHeadersByID(const TIntegerList &keys, TDeviceInputDataHeaders &headers);
    // By the lower key half alone: for samples saved one by one.
    void GetDeviceInputDetailsByID(const TIntegerList &keys, TDeviceInputDataDetails &details);
    void GetDeviceInputSummariesByID(const TIntegerList &keys, TDeviceInputSummarys &summaries);
    void GetDeviceInputDetailIDs(int headerId, TIntegerList &keys);
    void GetDeviceInputDetailsByHeader(int headerId, TDeviceInputDataDetails &details);
    // "Not Supported" without the direct-SQL path.
    void GetDeviceInputDataDetailsForHeaders(const TIntegerList &headerIds, TDeviceInputDataDetails &details);
    // from <= StartDate < to, of every input for an empty list; nothing
    // without the direct-SQL path.
    void GetDeviceInputsDataHeaders(const TIntegerList &deviceInputIds, const std::string &mode, TDateTime from,
                                    TDateTime to, TDeviceInputDataHeaders &headers);
    // The input's headers with from <= StartDate < to, of the mode unless it
    // is empty. When both minute bounds are non-zero only the discharge
    // summary headers lasting (in whole minutes from StartTime to EndTime)
    // at least minimumMinutes and less than maximumMinutes stay of those
    // this call added.
    void GetDeviceInputHeadersByFilter(int deviceInputId, const std::string &mode, TDateTime from, TDateTime to,
                                       int minimumMinutes, int maximumMinutes, TDeviceInputDataHeaders &headers);
    // Copies into header the first of the input's headers of the mode with
    // time - seconds <= StartDate < time + seconds; false (the header
    // untouched) when there is none.
    bool GetDeviceInputHeaderbyDate(int deviceInputId, const std::string &mode, TDateTime time,
                                    TDeviceInputDataHeader &header, int seconds);
    // The same for several inputs in few statements: adds to headers, for
    // each listed input that has one, its header of the mode in that window
    // with the lowest key.
    void GetDeviceInputHeadersbyDate(const TIntegerList &deviceInputIds, const std::string &mode, TDateTime time,
                                     TDeviceInputDataHeaders &headers, int seconds);
    // Whether a header of the input with the download identifiers and mode
    // is stored.
    bool HeaderExists(int deviceInputId, int downloadId1, int downloadId2, const std::string &mode);
    // Whether the string-voltage input of the string has a header of the
    // mode that started within one second before or less than one second
    // after the time.
    bool IsChargeORDischargeMemoryInDB(int r3300Id, int stringNumber, TDateTime time, const std::string &mode);
    // The samples of the discharge of the mode that started within the
    // second from time on one of the listed strings (their string-voltage
    // inputs, from the store) and whose last valid sample is the latest,
    // within its span, latest first, each RecordedTime made relative to the
    // earliest; the list unchanged when there is none.
    void GetPossibleDischargeDurations(int r3300Id, const TIntegerList &stringNumbers, TDateTime time,
                                       const std::string &mode, TDeviceInputDataDetails &details);
    // In one transaction moves the old header's samples to the new header
    // (saved, so that its key is known), deletes the old header and saves
    // the new one; a failure is logged at error level and raised, and
    // nothing changes.
    void ReplaceDischargeHeader(TDeviceInputDataHeader &oldHeader, TDeviceInputDataHeader &newHeader);

    // Summaries get new keys unless they have one.
    void SaveSummaryData(TDeviceInputSummarys &summaries);
    // In one transaction; a failure is logged at error level and raised, and
    // nothing is deleted.
    void DeleteSummaryData(TDeviceInputSummarys &summaries);
    // from <= InputTime < 23:59:59 of to's day.
    void GetDeviceInputSummaryIDs(int deviceInputId, TIntegerList &keys, TDateTime from, TDateTime to);
    // Whole days: from's day 00:00 <= InputTime <= 23:59:59 of to's day; of
    // every input for -2.
    void GetSummaryData(int deviceInputId, TDeviceInputSummarys &summaries, TDateTime from, TDateTime to);
    // The same for each listed input, or for every input when none is listed.
    void GetSummaryDatas(const TIntegerList &deviceInputIds, TDeviceInputSummarys &summaries, TDateTime from,
                         TDateTime to);
    // The summaries of the day of the listed inputs, and of no other input; a
    // failure is logged at error level and raised, so that no caller takes a
    // part of the day for all of it.
    void GetDeviceInputsDateSpecificSummarys(const TIntegerList &deviceInputIds, TDeviceInputSummarys &summaries,
                                             TDateTime day);
    // The distinct InputTimes with from <= InputTime <= to as the decimal
    // text of their date-time numbers, ascending; nothing without the
    // direct-SQL path.
    void GetSummaryTimestamps(const TIntegerList &deviceInputIds, std::vector<std::string> &times, TDateTime from,
                              TDateTime to);
    // Whether an R3302 summary of the log row (controller, string, the row's
    // seconds since 1970) is stored.
    bool SummaryExists(int id1, int id2, int id3);
    // Copies into summary the input's summary of the day with the lowest key;
    // the summary untouched when there is none. A failure is logged at error
    // level and not raised.
    void GetSummaryData(int deviceInputId, TDeviceInputSummary &summary, TDateTime day);

    // ---- synchronisation of device inputs with the controllers, and the
    // site structure of a new R3300 ----
    //
    // Device-type counts are one pair per device-type code (the pair's key)
    // with the number of inputs of that type as its Value.

    // By the controller's model in the registry; nothing for another model.
    void SynchVeltoToMonitor(int r3300Id, bool apply, TIntegerValuePairs &newCounts,
                             TIntegerValuePairs &storedCounts);
    // Reads the configured strings from the R3300, builds the inputs they
    // call for and merges them with the stored ones (the merge log at normal
    // level, twice); counts the stored and the merged inputs. With apply the
    // merged inputs are upgraded and saved through the store, and the
    // mapping of every configured string is queued for download. Every
    // failure reaches the caller.
    void SynchVeltoToR3300(int r3300Id, bool apply, TIntegerValuePairs &newCounts, TIntegerValuePairs &storedCounts);
    // Reads the R3302's configuration; its site name, versions, time zone
    // and reading-status switch (off when it pushes alarms) are saved and
    // announced also without apply; then as for an R3300, without log,
    // upgrade or downloads.
    void SynchVeltoToR3302(int r3300Id, bool apply, TIntegerValuePairs &newCounts, TIntegerValuePairs &storedCounts);
    // Adds each input to the pair of its device type, adding the pair when
    // missing; pairs already in the list are counted on. A device type that
    // is no number raises EConvertError.
    void CountDeviceInputTypes(const TDeviceInputs &inputs, TIntegerValuePairs &pairs);
    // Whether every string-voltage input of the controller in the store is
    // at the string level; true when there is none.
    bool IsDeviceInputsUpgraded(int r3300Id);
    // The controller's inputs in the store brought to the current input
    // model and saved through the store.
    void UpgradeDeviceInputs(int r3300Id);
    // Gives each of the controller's inputs the plain connection text of its
    // string and monoblock numbers, and saves them through the store.
    void ResetConnectionStrings(int r3300Id);
    // Replaces the list's content with fresh copies of the same inputs from
    // the store; inputs the store does not hold are dropped.
    void RefetchDeviceInputs(TDeviceInputs &inputs);
    // Builds and saves the site structure of a new R3300 from its string
    // configuration: "System: <name> already configured " when it has string
    // groups. The store then reloads, so that it serves the new inputs. A
    // failure is logged at error level and raised.
    void BuildSiteForR3300(int r3300Id);

    // ---- controllers, their sites and connection settings ----
    //
    // The controller registry (TCvR3300Mgr) holds the controllers and settings
    // the server works with; the operations here write the database and
    // announce each change ("IMLEVENT_*" before its "MLEVENT_*" twin), which
    // the registry and the clients follow. A controller with Modbus address
    // 247 owns its connection settings; one with another address shares its
    // gateway's.

    // Copies of the registry's controllers; no database access.
    void GetR3300s(TCvR3300s &list);
    // The controllers not deleted, or with `all` every stored one.
    void GetR3300sFromDB(TCvR3300s &list, bool all);
    // nullptr when none has the key; the second form adds it to the list.
    std::unique_ptr<TCvR3300> GetR3300(int r3300Id);
    TCvR3300 *GetR3300(int r3300Id, TItems &list);
    std::unique_ptr<TSiteInfo> GetSiteInfo(int siteInfoId);
    TSiteInfo *GetSiteInfo(int siteInfoId, TItems &list);
    std::unique_ptr<TSiteInfo> GetSiteInfoForR3300(int r3300Id);
    TSiteInfo *GetSiteInfoForR3300(int r3300Id, TItems &list);
    // From the registry; "Unknown system" for a controller it does not know.
    std::string GetSitename(int r3300Id);
    // Every registry controller's site name; for those whose stored
    // settings are of the socket kind also "host=port" and the settings'
    // Enabled flag (1 or 0), the last two aligned with each other only.
    void GetSitenames(std::vector<std::string> &names, std::vector<std::string> &socketEntries,
                      std::vector<int> &enabledFlags);
    // The same with the serial-port kind and its port number.
    void GetSitenamesAndSerialPorts(std::vector<std::string> &names, std::vector<std::string> &portEntries,
                                    std::vector<int> &enabledFlags);
    // Ignoring case.
    bool SitenameExists(const std::string &name);
    // Saves the record as it is; with `broadcast` then "IMLEVENT_R3300UPDATED"
    // and "MLEVENT_R3300UPDATED".
    void SaveR3300Raw(TCvR3300 &r3300, bool broadcast);
    // On every controller not deleted, in one transaction; no message.
    void SetGlobalReadingStatusInterval(bool enabled, int interval);
    // The operator's save of a controller (new or stored) with its settings
    // and site record. For a new or renamed controller on an enabled
    // connection the settings are validated and the site name is taken from
    // the device; every refusal comes before anything is written. Settings
    // the controller used before are deleted after the save unless another
    // controller still uses them. With `buildSite`, a new controller's site
    // structure is built (a failure deletes the controller again), its
    // firmware versions are asked for and its status reading queued.
    // Failures are logged and raised; the records carry their keys after it.
    void SaveR3300(TR3300AndConnection &bundle, bool buildSite);
    // The add-site workflow's save of a new controller: configuration
    // updating, address 247, the charging regime read from an R3300, the
    // three records saved, internal messages only, and the pooled connection
    // made.
    void SaveNewR3300(TR3300AndConnection &bundle);
    // Saves the three records without any device access; settings the
    // controller used before are then deleted unless another controller
    // still uses them.
    void UpdateSite(TR3300AndConnection &bundle);
    // Marks the controller deleted, and its settings unless another
    // controller still uses them (its gateway's, for a slave). A gateway
    // that still serves slaves is refused.
    void DeleteR3300(int r3300Id);
    // Removes a failed addition's three records for good; nothing without a
    // bundle.
    void WipeR3300(TR3300AndConnection *bundle);
    // The site name the device at the controller's address reports, read
    // through the pooled connection when the controller's stored settings
    // are unchanged, else through a connection of its own on `connectionInfo`.
    std::string GetValidSiteName(const TCvR3300 &r3300, const TConnectionInfo &connectionInfo);
    // Whether the controller is new, not stored, or stored under another
    // site name (exactly).
    bool NameChanged(const TCvR3300 &r3300);
    // The stored record's settings key; 0 for a new or unknown controller.
    int PreviousConnectionInfoID(const TCvR3300 &r3300);
    // Read as GetValidSiteName reads the site name.
    int GetChargingRegimeFromHardware(const TCvR3300 &r3300, const TConnectionInfo &connectionInfo);
    // Stores the name the device reports on a controller not deleted and
    // answers it; the empty text for any other key.
    std::string UpdateSitenameFromMonitor(int r3300Id);
    // Writes the trimmed name to the R3300, then stores it.
    void UpdateSiteNameOnHardware(int r3300Id, const std::string &newName);
    // By the controller's model; empty for another. Failures reach the caller.
    std::string GetSiteNameFromHardware(int r3300Id);

    // Copies of the registry's settings; no database access.
    void GetConnectionInfos(TConnectionInfoes &list);
    // nullptr when none has the key; the second form adds it to the list.
    std::unique_ptr<TConnectionInfo> GetConnectionInfo(int connectionInfoId);
    TConnectionInfo *GetConnectionInfo(int connectionInfoId, TItems &list);
    // Under "R3300MgrCS": saves, announces, tells the pools and queues a
    // communication check of the controller on the settings. A failure is
    // logged at error level and raised once the lock is released. Nothing
    // without settings.
    void SaveConnectionInfo(TConnectionInfo *connectionInfo, bool notifyClients);
    // Sets Enabled on each and saves each as SaveConnectionInfo does, without
    // the client message; then "MLEVENT_ALLCIUPDATED". Every entry is tried;
    // failures are raised afterwards as one error naming them.
    void SaveConnectionInfos(TConnectionInfoes &list, bool enabled);
    // Saves and announces; nothing without settings.
    void SaveR3302ConnectionInfo(TConnectionInfo *connectionInfo, bool notifyClients);
    // Saves only: no lock, message or pool.
    void SaveConnectionInfoWithoutProcessing(TConnectionInfo &connectionInfo);
    // Switches the controller's settings on or off and tells the pools;
    // nothing for an unknown controller or settings. A failure is logged at
    // error level and raised.
    void EnableConnection(int r3300Id, bool enabled);
    // Opens the controller's pooled connection when it is not open.
    void OpenConnection(int r3300Id);
    // Whether the pooled connection is open.
    bool GetConnectionStatus(int r3300Id);
    // Whether the device answers on a connection of its own while the pool
    // has it connected; false on any failure.
    bool R3300Connected(int r3300Id);
    // The stored flag; false for an unknown controller.
    bool IsR3300Updating(int r3300Id);
    // On a controller not deleted; no message.
    void SetR3300ConfigUpdatingFlag(int r3300Id, bool flag);
    // These three save the stored controller and reload the registry; no
    // message.
    void SetConfigUpdating(int r3300Id, bool flag);
    void SetTimeZone(int r3300Id, const std::string &timeZoneName);
    void SetSupportedFeatures(int r3300Id, bool supportsAlarmWebSocket, bool subType);
    // Lines: software version, hardware version. Saved and announced only
    // when either differs.
    void UpdateSiteVersionInfo(int r3300Id, const std::vector<std::string> &versions);
    // The versions the device reports, when the controller exists.
    void UpdateR3300VersionInfo(int r3300Id);
    void UpdateR3302VersionInfo(int r3300Id);
    // A new controller's versions and the inputs of its strings; clears
    // ConfigUpdating and enables status readings. The device-input store
    // takes the inputs over once the work has committed.
    void CreateDeviceInputs(int r3300Id, const TR3300MBStringList &strings, bool notifyClients);
    // The inputs of one new string, saved through the device-input store.
    void CreateStringDeviceInputs(int r3300Id, const TR3300MBString &string);
    TDateTime GetDateTimeFromR3300(int r3300Id);
    // Answers the clock as it was before the change.
    TDateTime SetR3300DateTime(int r3300Id, TDateTime newTime);
    void SaveR3300Cfg(int r3300Id);

    // ---- connection checks, reads from the hardware and commands ----

    //
    // Results of the connection checks, with the text they leave:
    static constexpr int CheckUnknownModel = 0;     // the settings' model is neither 1 nor 2; empty
    static constexpr int CheckNewSite = 1;          // the device's site name
    static constexpr int CheckFailed = 2;           // the failure's message
    static constexpr int CheckSiteNameExists = 3;   // the device's site name, configured already (any case)
    static constexpr int CheckSettingsInUse = 4;    // configured settings are these; empty
    static constexpr int CheckSettingsEnabled = 5;  // laptop mode: those settings are enabled; empty
    static constexpr int CheckVersionTooOld = 6;    // R3302 at most MINIMUM_R3302_VERSION; the site name

    // Tests proposed settings, by their model and kind; the text starts
    // empty. Settings of model 1 or 2 of another kind raise.
    int CheckConnection(const TConnectionInfo &connectionInfo, std::string &text);
    // 0, or 4 when the last configured socket settings with the host (exactly)
    // and port are these; in laptop mode 5 while those are enabled, else 0.
    int CheckSocketConnectionSiteExists(const TConnectionInfoSocket &connectionInfo);
    // Configured settings answer 4 or 5 without any device access; else the
    // device's site name is read on a connection of the check's own. A
    // failure answers 2 with its message and is not raised.
    int CheckR3300SocketConnection(const TConnectionInfoSocket &connectionInfo, std::string &text);
    // The same by the port number of configured serial settings.
    int CheckSerialPortConnection(const TConnectionInfoComPort &connectionInfo, std::string &text);
    // After the site name, 6 unless the device's software version (up to its
    // first "-") is newer than MINIMUM_R3302_VERSION; a version that does not
    // read as major.minor.build is not newer.
    int CheckR3302SocketConnection(const TConnectionInfoSocket &connectionInfo, std::string &text);
    // Whether the configured controller answers a read (its site name, an
    // R3302 its active alarms); false on any failure and for another model.
    bool CheckSiteComms(int r3300Id);
    // The site name and configured strings read with unsaved settings, by
    // their model; nothing for another model. Failures reach the caller,
    // the list unchanged.
    void GetStringConfiguration(const TConnectionInfo &connectionInfo, std::string &siteName,
                                TR3300MBStringList &strings);
    // On a Modbus connection of its own, at address 247.
    void GetR3300StringConfiguration(const TConnectionInfo &connectionInfo, std::string &siteName,
                                     TR3300MBStringList &strings);
    // From the configuration document, over a connection of its own; socket
    // settings only.
    void GetR3302StringConfiguration(const TConnectionInfo &connectionInfo, std::string &siteName,
                                     TR3300MBStringList &strings);
    // From a configuration document given as JSON text; parse errors raise.
    void GetR3302StringConfigurationFromFile(const std::string &documentText, std::string &siteName,
                                             TR3300MBStringList &strings);
    // The string details of an R3302's configuration document, read as
    // GetR3302StringConfiguration reads it.
    void GetStringDetailsForMonitorFromHardware(const TConnectionInfo &connectionInfo, TStringDetails &details);
    // The identity a configured R3302's configuration document gives.
    void GetR3302PlatformDetails(int r3300Id, std::string &siteName, bool &supportsAlarmWebSocket,
                                 std::string &serialNumber, std::string &timeZone, std::string &hardwareVersion,
                                 std::string &softwareVersion);
    // "COM<n>" of each serial port a port number reaches (see
    // platform::SerialPortNumbers), ascending, as comma text; a port no
    // number reaches is left out with a debug line.
    std::string GetSerialPortNames(const std::string &ttyClassFolder = "/sys/class/tty");
    // Whether every string floats; false for another model.
    bool CheckAllStringsAreFloat(int r3300Id);
    // Whether the real-time reading gives each of the controller's strings
    // the mode "Float" exactly; a string it gives no mode is not floating.
    // True without strings.
    bool CheckAllStringsAreFloatOnR3302(int r3300Id);
    // Starts ohmic measurements: kind 1 of the monoblock, kind 2 of the
    // string, of every string for stringNumber -2. An R3300 gets one request
    // (string -1 for every string; none for another kind) and answers true;
    // an R3302 one request per string, true when one was sent. False for
    // another model.
    bool ForceImpedance(int r3300Id, int stringNumber, int kind, int monoblockNumber);

    // ---- string readings ----

    // One record per listed string, from the controller of either model.
    void GetStringRTData(int r3300Id, const TIntegerList &stringNumbers, TStringRTDatas &rtDatas);
    void GetR3300StringRTData(int r3300Id, int stringNumber, TStringRTDatas &rtDatas);
    void GetR3300StringRTDataWithoutStates(int r3300Id, const TIntegerList &stringNumbers, TStringRTDatas &rtDatas);
    std::string GetR3300StringMode(int r3300Id, int stringNumber);
    int GetR3300StringModeEnum(int r3300Id, int stringNumber);

    // ---- data points with limits ----

    // Appends one record per point whose input is known, in point order,
    // with the input's limits and warnings for the string state (5: the
    // point's own) and the flags they give: a value strictly beyond a set
    // limit is in alarm (in warning for the warnings); a value equal to a
    // limit is inside, and -1000000 and the codes below it are neither.
    // Without `inputs` the points' inputs are copied from the store.
    void ApplyLimitsToDataPoints(const TDataPoints &points, int stringState, TDataPointWithLimits &out,
                                 const TDeviceInputs *inputs = nullptr);
    // The listed strings' readings and the controller's own (string 0)
    // with their limits in each reading's state; cached as "DETAIL".
    void GetStringRealTimeDataPoints(int r3300Id, const TIntegerList &stringNumbers, TDataPointWithLimits &out);
    // The string's monoblock readings, cached as "SUMMARY": of an R3300
    // its voltages, ohmic values and post temperatures (50 ms apart), of
    // an R3302 every monoblock and module reading with the module values.
    void GetRealTimeDataPointsForMonoblocks(int r3300Id, int stringNumber, TDataPoints &out);
    // The same with their limits in the state; an R3300's ohmic values
    // carry their reading status, and its ohmic baselines are added.
    void GetRealTimeDataPointsWithLimitsForMonoblocks(int r3300Id, int stringNumber, int stringState,
                                                      TDataPointWithLimits &out);

    // ---- monoblock readings ----

    // Appends the readings of the kind for every monoblock of the string's
    // stored range.
    void GetR3300RealTimeDataPointsForMonoblocks(int r3300Id, int stringNumber, int kind, TDataPoints &points);
    // The kind does not matter.
    void GetR3302RealTimeDataPointsForMonoblocks(int r3300Id, int stringNumber, int kind, TDataPoints &points);
    // Appends the readings of the kind of the listed monoblocks' inputs,
    // one register request per bus unit. When an input's connection text
    // lacks its location, nothing is read: the mapping of each such string
    // is queued for download instead.
    void GetR3300MBRealTimeForMonoblocks(int r3300Id, const TIntegerList &monoblocks, int kind, TDataPoints &points);
    // Replaces the list with the string's monoblock and module readings and
    // the module values derived from them.
    void GetR3302MBRealTimeForMonoblocks(int r3300Id, int stringNumber, TDataPoints &points);
    // Per module (module-voltage sense difference input, type 70): appends
    // its sum of block voltages (73) and, unless the points have them, its
    // block voltage variation (71), block temperature variation (72) and
    // sense difference (70) from the valid readings of its eight blocks.
    static void AddR3302MBRealTimeModuleSum(const TDeviceInputs &inputs, TDataPoints &points);
    // Marks each ohmic value point as being measured now or next from the
    // status point of its monoblock (bits 0 and 1 of its raw word).
    static void MergeRealTimeImpedanceReadingStatus(TDataPoints &points, const TDataPoints &statusPoints);
    // Appends one point per ohmic-baseline input of the string, its value
    // the baseline.
    void GetRealTimeImpedanceBaselines(int r3300Id, int stringNumber, TDataPoints &points);

    // ---- R3300 monoblock statistics ----

    // Ten records from the block start. Without refresh each takes the
    // limits of its ohmic and post-temperature inputs (by the monoblock of
    // their connection text). With refresh the inputs first take the
    // monoblock's configuration read from the controller (baseline, the
    // ohmic limits by the limit table, post-temperature limits), and those
    // changed are saved together once every record is done.
    void GetMBRTData(int r3300Id, int blockStart, TMonoblockRTDatas &out, bool refresh, const TIntegerItems &limitTable,
                     TDeviceInputs &ohmicInputs, TDeviceInputs &postTemperatureInputs);
    // Replaces the list with the records of the listed monoblocks (1 to
    // 1280), reading only the blocks of ten that hold one of them.
    void GetMBRTDataForMonoblocks(int r3300Id, const TIntegerList &monoblocks, TMonoblockRTDatas &out, bool refresh,
                                  const TIntegerItems &limitTable, TDeviceInputs &ohmicInputs,
                                  TDeviceInputs &postTemperatureInputs);
    // The listed monoblocks' wanted readings with the limits of the inputs
    // given for them; the voltage limits those of the string's controller
    // mode. A kind is read only when it is wanted and inputs are given.
    void GetR3300MBRTDataWithLimits(int r3300Id, int mode, const TIntegerList &monoblocks, bool wantVoltage,
                                    bool wantOhmic, bool wantPostTemperature, const TDeviceInputs &voltageInputs,
                                    const TDeviceInputs &ohmicInputs, const TDeviceInputs &postTemperatureInputs,
                                    TMonoblockRTDatas &out);

    // ---- lowest and highest readings of a string ----

    // Appends, per listed string, the statistics of its measurement types.
    void GetRealTimeMinMaxData(int r3300Id, const TIntegerList &stringNumbers, TMinMaxDatas &data);
    // Block voltage, ohmic value and block temperature as the controller
    // keeps them; no mean and no spread.
    void GetR3300RealTimeMinMaxData(int r3300Id, const TIntegerList &stringNumbers, TMinMaxDatas &data);
    // Every monoblock-level type of the string, in display order, from its
    // monoblock readings, with the string's name.
    void GetR3302RealTimeMinMaxData(int r3300Id, const TIntegerList &stringNumbers, TMinMaxDatas &data);

    // ---- stored readings as data points ----

    // Appends one point per summary whose input is listed: its Average at
    // its InputTime.
    static void ConvertSummariesToDataPoints(const TDeviceInputSummarys &summaries, const TDeviceInputs &inputs,
                                             TDataPoints &out);
    // The string state that the thresholds of the points' string-voltage
    // and string-current inputs give for the current reading and the mean
    // valid block voltage.
    int GetStringStateForDataPoints(const TDataPoints &points);
    // The string's summaries of the day as points with limits, the module
    // values added; state -3 takes the state the points give.
    void GetHistoricDataPointWithLimits(int r3300Id, int stringNumber, int stringState, TDateTime day,
                                        TDataPointWithLimits &out);

    // ---- download requests ----

    // Hands download jobs to the job manager; nothing for a controller whose
    // communication is off or whose configuration is being written.
    void ForceSiteMemoryDownload(int r3300Id, int stringNumber, const TIntegerList &types, bool deleteMemories);
    // Listed types in the fixed order mapping (priority 3), limits (2),
    // long-term, ohmic values (only with ohmic inputs), charge, then one job
    // per discharge memory not yet stored. A memory state that cannot be
    // read is logged and skipped.
    void ForceSiteMemoryDownloadForR3300(int r3300Id, int stringNumber, const TIntegerList &types,
                                         bool deleteMemories);
    // Limits for the whole controller (priority 2), long-term, then one job
    // per triggered log not yet stored whose mode (charge for type 0,
    // discharge for type 1) is listed, on the log's string.
    void ForceSiteMemoryDownloadForR3302(int r3300Id, int stringNumber, const TIntegerList &types,
                                         bool deleteMemories);
    // The mapping, without deleting memories.
    void ForceSiteMemoryDownloadForConnectionStrings(int r3300Id, int stringNumber);
    // For each string the controller reports.
    void ForceSiteMemoryDownloadForAllStrings(int r3300Id, const TIntegerList &types, bool deleteMemories);
    // Appends the numbers of the strings the controller reports (an R3300's
    // configured ones), in its order.
    void GetStringNumbersFromMonitor(int r3300Id, TIntegerList &stringNumbers);
    // For every controller of the registry; one that fails is logged and
    // the next one tried.
    void ForceSiteMemoryDownloadForAllR3300sAllStrings(const TIntegerList &types, bool deleteMemories);
    // Queues "ACTION_START_DOWNLOADS" on the common action queue with
    // "<controller>,<string>,<Y|N>,<types joined by .>". The same request
    // waiting already is no failure; any other request that is not queued
    // is logged at error level and raised.
    void ForceSiteMemoryCheck(int r3300Id, int stringNumber, const TIntegerList &types, bool deleteMemories);
    // Not supported: logs so and does nothing.
    void ForceAllSitesMemoryCheck();

    // ---- checks and actions ----

    // A status reading for the R3300, or for every R3300 not deleted (-2).
    void ForceSiteStatusCheck(int r3300Id);
    // "ACTION_CHECK_CONNECTIONS" with the controller's key on the common
    // action queue.
    void ForceCommsCheck(int r3300Id);
    // "ACTION_DISABLE_MONITOR_NOTIFICATION" with "<controller>,0".
    void AddDisableNotificationsJob(int r3300Id);
    // Switches the R3300's alarm notifications off and saves its
    // configuration; a failure is logged at error level, not raised.
    void DisableMonitorNotification(int r3300Id);
    // Deletes each string's charge and long-term memory, and its ohmic
    // value memory when the controller has ohmic inputs, trying every one;
    // true when all succeeded. The capacity memories stay.
    bool DeleteSiteMemories(int r3300Id);

    // ---- memories not yet stored ----

    bool MonitorHasDischargeMemories(int r3300Id);
    bool R3300HasDischargeMemories(int r3300Id);
    bool R3302HasDischargeMemories(int r3300Id);
    // Appends the trigger ids (the newest read as 0, the current memory) of
    // the string's complete capacity memories whose discharge is not stored.
    void GetR3300UndownloadedDischargeTriggerIds(int r3300Id, int stringNumber, TIntegerList &ids);
    // Appends copies of the string's (any string's for -2) triggered logs
    // that are written and not stored.
    void GetR3302UndownloadedTriggerIds(int r3300Id, int stringNumber, TR3302TriggeredMemoryInfoes &memories);
    // Appends the continuous logs of the string (any for -2) not stored,
    // each with the controller and the string asked for.
    void GetR3302UndownloadedSummaryIds(int r3300Id, int stringNumber, TR3302DownloadSummaryInfoes &summaries);
    // The triggered logs of an R3302 that is not registered, over a
    // connection of its own on the settings, closed again on every path.
    void GetR3302MemoriesList(const TConnectionInfoSocket &settings, TR3302TriggeredMemoryInfoes &memories);
    // The start of the string's current discharge memory, or of the one
    // with the trigger id.
    TDateTime GetDischargeStartTimeFromMonitor(int r3300Id, int stringNumber);
    TDateTime GetDischargeDownloadDate(int r3300Id, int stringNumber, int triggerId);
    // Read from the R3300: the input's capacity-memory headers, then its
    // charge-memory header; the samples of one of them.
    void GetDeviceInputRTHeaders(const TDeviceInput &input, TDeviceInputDataHeaders &headers);
    void GetDeviceInputRTEventMemory(const TDeviceInput &input, const TDeviceInputDataHeader &header,
                                     TDeviceInputDataDetails &details);

    // ---- reading status ----

    void GetReadingStatusWorkQueueIds(TIntegerList &ids);
    // Download running only while no status reading of the controller runs.
    void CheckStatusMemDownloadRunning(int r3300Id, bool &statusRunning, bool &downloadRunning);
    bool ReadingStatusRunning();
    void GetReadingStatusDailyLogIds(TIntegerList &keys);
    void GetReadingStatusDailyLogs(TReadingStatusDailyLogs &logs);
    void GetReadingStatusDailyLogsById(const TIntegerList &keys, TReadingStatusDailyLogs &logs);
    void GetReadingStatusPermanentLogsById(const TIntegerList &keys, TReadingStatusPermanentLogs &logs);
    // from < LogDateTime < to (from <= with inclusive), of every controller
    // for -2.
    void GetReadingStatusDailyLogIdsByDateRange(TIntegerList &keys, int r3300Id, TDateTime from, TDateTime to,
                                                bool inclusive);
    // While the caller's copy time is the job manager's last copy of the
    // daily logs into the permanent log, the logs after since; else every
    // daily log. copyTime is set to the manager's, to ask with next time.
    void GetReadingStatusDailyLogIdsByLatest(TIntegerList &keys, TDateTime &copyTime, TDateTime knownCopyTime,
                                             TDateTime since);
    // from <= LogDate < to.
    void GetReadingStatusPermanentLogIdsByDateRange(TIntegerList &keys, int r3300Id, TDateTime from, TDateTime to);
    // The controller's (any for 0 or less) logs of the listed strings and
    // reading types (empty: any) with from <= LogDate <= to + 1 day.
    void GetReadingStatusPermanentLogsByFilter(int r3300Id, const TIntegerList &stringNumbers,
                                               const TIntegerList &readingTypes, TDateTime from, TDateTime to,
                                               TReadingStatusPermanentLogs &logs);

    // ---- statistics of stored summaries ----

    // The first and last InputTime of a valid summary of the string's first
    // ohmic-value (string-voltage) input; 0 without either.
    TDateTime GetFirstImpedanceMeassurement(int r3300Id, int stringNumber);
    TDateTime GetLastImpedanceMeassurement(int r3300Id, int stringNumber);
    TDateTime GetFirstVoltageMeassurement(int r3300Id, int stringNumber);
    TDateTime GetLastVoltageMeassurement(int r3300Id, int stringNumber);
    // The condition of those aggregates; an empty text without the input.
    void GetSqlWhereForMinMaxImpedance(int r3300Id, int stringNumber, TSqlWhere &where);
    void GetSqlWhereForMinMaxVoltage(int r3300Id, int stringNumber, TSqlWhere &where);
    // The lowest and highest valid Average of the input's summaries from
    // from's day to the end of to's day; 0 without one.
    float GetMinAvgSummaryData(int deviceInputId, TDateTime from, TDateTime to);
    float GetMaxAvgSummaryData(int deviceInputId, TDateTime from, TDateTime to);
    void GetSqlWhereForMinMaxAvgSummaryData(int deviceInputId, TSqlWhere &where, TDateTime from, TDateTime to);
    // Whether the controller measures its strings' lowest and highest ohmic
    // values: an R3302 always, an R3300 by its stored versions.
    bool GetSiteMinMaxImpedance(int r3300Id);
    bool GetSiteMinMaxImpedanceForR3300(int r3300Id);
    bool GetSiteMinMaxImpedanceForR3302(int r3300Id);

    // ---- report data ----

    // One row per ohmic-value input of the string, in store order: its
    // limits and base value and, with readings, its lowest, highest and
    // latest summary of the period with the day's voltage and temperature.
    void GetMBImpedancesForDateRange(int r3300Id, int stringNumber, TDateTime from, TDateTime to,
                                     TMBImpedances &impedances, bool withReadings);
    // One row per ohmic-value input: the mean of its valid values over the
    // first `days` days from date1 and over the last `days` days to date2,
    // with the temperature of each window's last summary day.
    void GetMBImpedanceDeltasForDateRange(int r3300Id, int stringNumber, TDateTime date1, TDateTime date2,
                                          TMBImpedanceDeltas &deltas, int days);
    void GetStringTemperatureForDates(int r3300Id, int stringNumber, TDateTime date1, TDateTime date2,
                                      TStringTemperatures &temperatures);
    // The monoblock's input of the type (the string's one ambient input for
    // type 2) copied into input, and its summaries of the period; input
    // untouched and no summaries when there is none.
    void GetSingleMBSummarysForDateRange(int r3300Id, int stringNumber, int monoblockNumber, TDateTime from,
                                         TDateTime to, int deviceType, TDeviceInput &input,
                                         TDeviceInputSummarys &summaries);
    // The last sample of the monoblock voltage's last recording that
    // started from 10 s before from to before to; -1000000 without one.
    float GetMBDischargeEndVoltage(int r3300Id, int stringNumber, int monoblockNumber, TDateTime from, TDateTime to);
    static void InitDeviceInputSummary(TDeviceInputSummary &summary);
    // Removes the summaries whose field holds no reading.
    static void RemoveInvalidMeasurements(TDeviceInputSummarys &summaries, const std::string &fieldName);
    // One row from the string's first ohmic input and the mean float limits
    // of its first `count` monoblock-voltage inputs (count 1 when it has
    // fewer ohmic inputs; the mean's range 0 to 0 stands for all of them).
    void GetMBImpedancesLimitSugestion(int r3300Id, int stringNumber, int count, TMBImpedances &impedances);

    // ---- the status cache ----

    void GetStatusCache(TSiteStatuses &statuses, TDateTime since);
    TDateTime GetStatusCacheLastUpdate();
    // The string status (type 2) of each string of the controller.
    void SetStatusCacheStrings(int r3300Id, const std::string &status);
    // Whether each string of the controller has that string status.
    bool IsDashboardStringsInStatus(int r3300Id, const std::string &status);
    // The registry's; 0 for an unknown controller.
    int GetChargingRegime(int r3300Id);

    // ---- string limits ----

    // One record per listed string, in list order; nothing for another model.
    void GetStringLimits(int r3300Id, const TIntegerList &stringNumbers, TStringLimits &limits);
    // Read from the controller, with extended limits of the string's first
    // string-voltage, string-current and ambient-temperature inputs.
    void GetR3300StringLimits(int r3300Id, const TIntegerList &stringNumbers, TStringLimits &limits);
    // Taken from the stored inputs; the limits they do not give are not set.
    void GetR3302StringLimits(int r3300Id, const TIntegerList &stringNumbers, TStringLimits &limits);
    // The string's voltage, current, variation and post-temperature
    // variation limits are reset to not set, then taken from the string's
    // first input of each type; TempMax, TempMin, MBVoltageVar,
    // MBPostTempVariation and MBMinIdleV keep the record's values unless an
    // ambient-temperature input gives the temperatures. Then one extended
    // limit per input and state that has any limit or warning set.
    void GetR3302StringLimit(int r3300Id, int stringNumber, TStringLimit &limit);
    // For float, charge, discharge and idle in this order: one extended
    // limit with the state's four values when any of them is set.
    static void AddExtendedLimits(TStringLimit &limit, const TDeviceInput &input);
    static void AddExtendedLimit(TStringLimit &limit, int deviceInputId, const std::string &deviceType,
                                 int scopeHierarchyId, int measurementTypeId, int stringState, double min,
                                 double max, double warnMin, double warnMax);

    // ---- versions and single limits ----

    // The Version of the first string-voltage input of the controller's
    // strings, in store order; -1 without one.
    int GetLimitsVersionFromDatabase(int r3300Id);
    // The idle low limit of the one monoblock-voltage input at the string's
    // lowest monoblock; -1000000 when there is none or more than one.
    float GetMBIdleVoltageLimit(int r3300Id, int stringNumber);

    // ---- supported measurement types ----

    // An empty list of strings gets -2 (the whole controller) added; then
    // GetSupportedMeasurementTypesForString for each listed string, all into
    // one list (so the records of one type follow each other by string).
    void GetSupportedMeasurementTypes(int r3300Id, TIntegerList &stringNumbers, int deviceLevel,
                                      TSupportedMeasurementTypes &types);
    // The measurement types of the string's inputs (every input of the
    // controller for string -2) at the device level (any for -2), with their
    // registry properties, input keys and monoblock numbers (as many as fit
    // whole into their text fields) and the limits and warnings set on any
    // of them, appended; then the whole list is put in
    // display order, which leaves out a type it does not hold. A lithium
    // system (model 2, sub-type 1) lists no variation types (20, 22); a
    // controller without a record is none. `inputs`, when given, is
    // replaced by copies of the inputs looked at.
    void GetSupportedMeasurementTypesForString(int r3300Id, int stringNumber, int deviceLevel,
                                               TSupportedMeasurementTypes &types, TDeviceInputs *inputs = nullptr);
    // Reorders the list by the display order, setting each record's
    // DeviceSortingIndex; records of a type it does not hold are dropped.
    static void SortSupportedMeasurementTypes(TSupportedMeasurementTypes &types);

    // ---- R3300 tables and digital inputs ----

    // The R3300's ohmic limit table: one item per limit index with its
    // percentage.
    void GetImpedanceLimitsTable(int r3300Id, TIntegerItems &items);
    // Of either model; nothing for another.
    void GetInputsStatus(int r3300Id, TInputStates &states);
    // Of either model; the two numbers are not used.
    void GetInputConfigurations(int r3300Id, int unused1, int unused2, TInputConfigurations &configurations);
    // Four per on-line bus unit, in unit order, on later R3300 hardware only.
    void GetR3300InputConfigurations(int r3300Id, TInputConfigurations &configurations);

    // ---- limits update ----

    // "ACTION_FORCE_MONOBLOCK_LIMITS_UPDATE" with "<controller>,0" on the
    // common action queue; the same request waiting already is not added.
    void AddUpdateLimitsJob(int r3300Id);

    // ---- report items and kinds ----

    // No states selects nothing.
    void GetReportItemsInStates(TReportItems &items, const std::vector<int> &states);
    void SaveReportItem(TReportItem &item);
    // nullptr when none has the key.
    std::unique_ptr<TReportItem> GetReportItem(int reportItemId);
    // Requested in the last 2 days, by the user of exactly that name, or by
    // every user for an empty name.
    void GetReportItemsForUser(TReportItems &items, const std::string &userName);
    // Appends, ascending, each kind 0 to 10 whose "Type<kind+1>" of
    // [Report Types] in reports.ini of the report server's folder (the base
    // folder when unset) names a program of that kind. A mismatch, and a
    // missing file, is logged, not raised.
    void GetReportTypes(TIntegerList &kinds);

    // ---- export requests, jobs and export controls ----

    void SaveExportRequest(TExportRequest &request);
    // All in one transaction.
    void SaveExportRequests(TExportRequests &list);
    void GetExportRequestIds(TIntegerList &keys);
    void GetExportRequestsById(const TIntegerList &keys, TExportRequests &list, bool withChildren);
    void GetExportJobs(TExportJobs &list);
    // nullptr when none has the key.
    std::unique_ptr<TExportJob> GetExportJob(int exportJobId);
    // Requested in the last 365 days; every user's for an empty name.
    void GetExportJobsForUser(TExportJobs &list, const std::string &userName);
    // Stores the state on the stored job of the key when it is one a client
    // sets while fetching the job's files (downloading, downloaded); every
    // other field stays as stored. Any other state, and a key no job has,
    // changes nothing. Whether it stored the state.
    bool SaveExportJobDownloadState(int exportJobId, int state);
    // Stores an export job of the state whose Parameters are the lines,
    // each ended by CR LF.
    void PushExportControl(int state, const std::vector<std::string> &lines);
    // State 0: "[ExportRequest]", MonitorId, StringNumbers, Types, Start,
    // End (day counts with "." as separator) and Formats (comma text).
    void PushExportControlRequest(int r3300Id, const TIntegerList &stringNumbers, const TIntegerList &types,
                                  TDateTime start, TDateTime end, const std::vector<std::string> &formats);
    // State 1 and 2: "[ExportRequest]" and "RequestId=<exportJobId>".
    void PushExportControlCancel(int exportJobId);
    void PushExportControlDelete(int exportJobId);

    // ---- import jobs and histories ----

    void GetImportJobs(TImportJobs &list);
    // Requested in the last 365 days; every user's for an empty name.
    void GetImportJobsForUser(TImportJobs &list, const std::string &userName);
    void SaveImportJob(TImportJob &job);
    // nullptr when none has the key.
    std::unique_ptr<TImportJob> GetImportJob(int importJobId);
    void DeleteImportJob(int importJobId);
    void GetImportHistoryIds(TIntegerList &keys);
    void GetImportHistoriesByID(const TIntegerList &keys, TImportHistories &list);
    // All in one transaction.
    void DeleteImportHistories(const TIntegerList &keys);

    // ---- site configuration comparison ----

    // Compares the stored site of the document's site name (matched without
    // regard to case) with the configuration of the document, an item XML
    // text. The document's controller is copied into fileController; when
    // the site is stored, its controller into storedController, one
    // difference per difference found is appended to differences, and the
    // answer is true. False, with differences and storedController
    // untouched, when no site has the name. A document the reader cannot
    // read, or one without a controller, site record and connection
    // settings, raises and changes nothing.
    bool CompareSiteConfiguration(const std::string &configurationXml, TConfigurationDifferences &differences,
                                  TCvR3300 &storedController, TCvR3300 &fileController);

    // ---- file transfer ----

    static constexpr std::int64_t TransferBlockSize = 102400;
    // The next block of a completed export from position: a full block with
    // isLast false while one remains, else the rest (none at or past the
    // end) with isLast true; position moves past what was read. Only a
    // regular file whose path, links resolved, lies in the export folder is
    // read; anything else raises naming the file.
    void DownloadFileByName(const std::string &path, std::int64_t &fileSize, std::string &data, bool &isLast,
                            std::int64_t &position);
    // The server's path for a client's upload: the import folder (kind 0)
    // or the report server's data folder (kind 1), and the name after the
    // last "/", "\" or ":". Any other kind, and an empty name, "." or "..",
    // raises.
    std::string GenerateUploadFilename(const std::string &fileName, int kind);
    // Appends the data to the upload's file (a new or emptied one unless
    // append is set and it exists), then "MLEVENT_FILEUPLOADPROGRESS" with
    // "<fileName>|<size>". A failed write sets failed and errorText (with
    // the system's reason) and leaves the file as it was before the call;
    // a file that cannot be opened or created raises.
    void UploadFileByName(const std::string &fileName, const std::string &data, int kind, bool append, bool &failed,
                          std::string &errorText);

    // ==== monitor search ====
    //
    // Controllers on the local networks that are not configured yet: a
    // controller whose site name is a configured one, or whose address is
    // the host of configured socket settings (both ignoring case), is left
    // out. A site finder line is the site name (or an error marker), "=" and
    // the address.

    // Appends the R3300s the site finder finds, from the last to the first,
    // with the port their site name was read on, then the R3302s the R3302
    // finder finds, from the last to the first. A failing finder is logged
    // at debug level and leaves only its own part empty.
    void MonitorSearch(TMonitorSearchResults &results, TEngineSearchOptions options = {});
    // The site finder's lines not left out, each ended by CR LF.
    // Failures reach the caller.
    std::string R3300TCPSearch(TEngineSearchOptions options = {});
    // Replaces the list's content with copies of the controllers the
    // manager's background searches detected.
    void GetDetectedMonitors(TMonitorSearchResults &results, TEngineSearchOptions options = {});
    // The address the manager's searches found for the site name (exactly);
    // empty when none.
    std::string FindHostForSitename(const std::string &siteName, TEngineSearchOptions options = {});

    // ==== end of monitor search ====

private:
    friend class TEngineStore;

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
    // Whether a stored user has the record's key and exactly its name.
    bool HasStoredName(const TCvUser &user);
    // The stored hash of the password record; "User password not found".
    std::string StoredPasswordHash(int passwordId);

    // Deletes the settings unless a controller not deleted other than
    // `r3300Id` uses them, then "IMLEVENT_CIDELETED" (when
    // `announceInternally`) and "MLEVENT_CIDELETED".
    void DeleteUnusedConnectionInfo(int connectionInfoId, int r3300Id, bool announceInternally);
    // Loads the stored controller, changes it, saves it in a second
    // transaction and reloads the controller registry once that commits.
    void ChangeR3300(int r3300Id, const std::function<void(TCvR3300 &)> &change);

    // Constant after construction.
    TGlobalDataCache &FDataCache;
    std::unique_ptr<TVeltoServerOODB> FOODB;
    std::unique_ptr<TAltOODB> FAltOODB;
    std::unique_ptr<const TSiteEmails> FSiteEmails;
    // The engine's copies of the shared lists, made on first use, and the
    // cache's generation each was copied at (0: none).
    std::unique_ptr<TCvUsers> FUsers;
    std::uint64_t FUsersRefresh = 0;
    std::unique_ptr<TCvEventTypes> FEventTypes;
    std::uint64_t FEventTypesRefresh = 0;

    // Made last and gone first: they borrow the members above.
    TEngineEvents FEventsStore{*this};
};
