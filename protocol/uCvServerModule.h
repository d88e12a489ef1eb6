#pragma once

#include "protocol/uCvRemoteProcClient.h"
#include "protocol/uProtocolNamespace.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace model {
class TAccessLevel;
class TAccessLevels;
class TBatteryType;
class TBatteryTypes;
class TConnectionInfo;
class TConnectionInfoes;
class TCvEventTypes;
class TCvEvents;
class TCvMemoryDownloadQueueItems;
class TCvR3300;
class TCvR3300s;
class TCvUser;
class TCvUsers;
class TDataPointWithLimits;
class TDeviceInput;
class TDeviceInputDataDetails;
class TDeviceInputDataHeader;
class TDeviceInputDataHeaders;
class TDeviceInputSummarys;
class TDeviceInputs;
class TExportJob;
class TExportJobs;
class TExportRequests;
class TFailureTypes;
class TImportHistories;
class TImportJob;
class TImportJobs;
class TInputConfigurations;
class TInputStates;
class TMBImpedances;
class TMinMaxDatas;
class TMonitorSearchResults;
class TR3300AndConnection;
class TR3300MBStringList;
class TReportItem;
class TReportItems;
class TSiteCommStatses;
class TSiteInfo;
class TSiteInfoes;
class TSiteLog;
class TSiteLogs;
class TSiteStatuses;
class TStringDetails;
class TSupportedMeasurementTypes;
class TVeltoAction;
class TVeltoActionSetting;
class TVeltoActionSettings;
class TVeltoActions;
} // namespace model

namespace kroshare {
class TFileInformations;
class TIntegerList;
class TIntegerValuePairs;
class TItems;
} // namespace kroshare

namespace protocol {

// Where and as whom a program outside the client (the maintenance console,
// the legacy libraries) logs in: TLS-SRP and the older "#VERIFY" exchange,
// which asks nothing of a domain, unless the caller chooses otherwise.
struct TCvCallClientOptions : TCvRemoteProcOptions {
    TCvCallClientOptions()
    {
        Legacy = true;
        ReadTimeout = std::chrono::milliseconds(10000);
    }
};

// A logged-in call connection. Raises ECvHandshakeRefused when the TLS-SRP
// handshake refuses the user or password (SRP checks both), ECvNetworkError
// when the server cannot be reached, and ECvLoginRefused with the server's
// text when the server refuses the login after the handshake; each failure
// publishes CvLostConnectionMessage first.
TCvRemoteProcClientPtr ConnectCallClient(const TCvCallClientOptions &options);

// The catalogue of the server's calls: one operation per call, which knows
// the call's name, what its request packet holds in which order and what
// its reply holds. Records come back as the server holds them; the model
// classes must be registered (RegisterModelClasses). An error reply raises
// ERPCServerException with the server's text; a failed connection follows
// the connection's reconnect rule.
//
// The module holds its connection for as long as it lives and adds no state
// of its own; one thread at a time, as the connection. Lists passed in are
// the caller's: a stub appends what it reads unless it says it clears the
// list first. The job forms (static, the connection as last argument) hold
// the connection's critical section for the whole call on every path, so a
// job queue's worker and a view may share one connection.
class TCvServerModule {
public:
    explicit TCvServerModule(TCvRemoteProcClientPtr connection);

    ICvRemoteProcClient &Connection() const { return *FConnection; }

    // ---- Monitors, connections and sites ----
    // (The model classes are declared where first named: "class T...".)

    // Every monitor, deleted ones included.
    void GetR3300s(TCvR3300s &list);
    // Every connection record, of any kind.
    void GetConnectionInfos(TConnectionInfoes &list);
    // Stores the record; the server's Boolean reply says nothing more.
    void SaveConnectionInfo(const TConnectionInfo &connectionInfo);
    // Null when no monitor, connection record or site record has the key.
    std::unique_ptr<TCvR3300> GetR3300(int r3300Id);
    std::unique_ptr<TConnectionInfo> GetConnectionInfo(int connectionInfoId);
    std::unique_ptr<TSiteInfo> GetSiteInfoForR3300(int r3300Id);
    // Saves the bundle's three records (the site record may be absent) and
    // writes the keys of the reply back into the monitor and connection
    // records. Raises before sending anything when either of them is absent.
    void SaveR3300(TR3300AndConnection &bundle);

    // The record the key names, appended to the list and returned; null
    // when nothing has the key. A record of another class raises
    // EItemPersistence and is not kept.
    TCvR3300 *GetR3300(int r3300Id, TCvR3300s &list);
    TSiteInfo *GetSiteInfoForR3300(int r3300Id, TSiteInfoes &list);
    void DeleteR3300(int r3300Id);
    // Every record of the list, enabled or disabled as the flag says.
    void SaveConnectionInfos(bool enabled, const TConnectionInfoes &list);

    // The system name as the controller keeps it; empty when it could not
    // be read.
    std::string GetSiteNameFromHardware(int r3300Id);
    // Raises before calling when CheckSystemName refuses the name.
    void UpdateSiteNameOnHardware(int r3300Id, const std::string &name);
    // The checks a new system name passes before it goes to a controller,
    // on the name as the server stores it (without surrounding blanks, its
    // length counted in the controller's one byte per character): not
    // empty, at most 32 characters, not the default "NO SITE NAME" in any
    // case. Raises Exception with the reason.
    static void CheckSystemName(const std::string &name);
    // Stores the name read from the controller and answers it.
    std::string UpdateSiteNameFromHardware(int r3300Id);
    static std::string GetHostForSitename(const std::string &siteName, ICvRemoteProcClient &connection);
    // The counts the database holds go into `stored`, the counts merged with
    // the controller's into `merged`; `apply` false compares only.
    void SynchVeltoToMonitor(int r3300Id, bool apply, TIntegerValuePairs &merged, TIntegerValuePairs &stored);
    // Sets the controller's clock; answers the clock as read before it was set.
    TDateTime SetDateTimeOnR3300(int r3300Id, TDateTime dateTime);
    TDateTime GetDateTimeFromR3300(int r3300Id);
    // The system name of an R3302 configuration document (JSON text); its
    // strings are appended to the list.
    std::string GetR3302ConfigurationFromFile(const std::string &documentText, TR3300MBStringList &strings);
    // The system name the controller of the settings keeps; the strings read
    // from it are appended to the list.
    std::string GetR3300ConfigurationFromHardware(const TConnectionInfo &connectionInfo, TR3300MBStringList &strings);
    void GetR3302PlatformDetails(int r3300Id, std::string &siteName, std::string &softwareVersion,
                                 std::string &hardwareVersion, std::string &timeZone, std::string &serialNumber);
    // The controllers found on the network that are not configured.
    void MonitorSearch(TMonitorSearchResults &results);

    // The add-system wizard's job: true when it started.
    bool BeginAddSite(const TR3300AndConnection &bundle);
    // The job's result and state (each one byte) and the key of the
    // controller it added, 0 until it has saved one.
    void GetAddSiteStatus(std::uint8_t &result, std::uint8_t &state, int &r3300Id);
    void CancelAddSite();
    std::string GetLastAddSiteError();
    // Saves the bundle; `result` gets the key of the connection settings the
    // controller stands on.
    void UpdateSite(const TR3300AndConnection &bundle, int &result);
    // The pre-check of a new system's settings: true when it started.
    bool SiteCheckStart(const TR3300AndConnection &bundle);
    // The pre-check's result, with its response code and text, the system
    // name it read and its download count.
    int SiteCheckGetResult(int &responseCode, std::string &response, std::string &siteName, int &downloadCount);
    // The result code of a connection test of the settings, with its text.
    int CheckConnection(const TConnectionInfo &connectionInfo, std::string &message);
    bool CheckSiteComms(int r3300Id);
    bool CheckAllStringsInFloat(int r3300Id);
    void ResetConnectionStrings(int r3300Id);
    void AddUpdateLimitsJob(int r3300Id);
    void ForceMonoblockLimitUpdate(int r3300Id);
    void ForceSiteStatusCheck(int r3300Id);

    // What an impedance test measures; it travels as a 16-bit value.
    enum class TImpedanceMode : std::int16_t { Monoblock = 1, String = 2 };
    // Starts an impedance test of one monoblock of the string, or of the
    // whole string (-2: every string; the monoblock is not used). One-way:
    // the server answers nothing.
    void ForceImpedance(int r3300Id, int stringNumber, TImpedanceMode mode, int monoblockNumber);
    // The server's serial port names, as one text.
    std::string GetSerialPortNames();

    // ---- end of monitors, connections and sites ----

    // ---- Strings, monoblocks and inputs ----

    // The lists below are appended to.
    void GetNumOfString(int r3300Id, TIntegerList &stringNumbers);
    void GetStringsAndMonoblockForSite(int r3300Id, TIntegerList &stringNumbers, TIntegerList &monoblockCounts);
    void GetMonoblockRangeForString(int r3300Id, int stringNumber, int &firstMonoblock, int &lastMonoblock);
    static void GetMonoblockRangeForString(int r3300Id, int stringNumber, int &firstMonoblock, int &lastMonoblock,
                                           ICvRemoteProcClient &connection);
    void GetStringDetails(int r3300Id, const TIntegerList &stringNumbers, TStringDetails &details);
    // -2 asks for the strings of every controller.
    void GetStringDetailsForMonitor(int r3300Id, TStringDetails &details);
    // As read from the controller of the settings.
    void GetStringDetailsForMonitorFromHardware(const TConnectionInfo &connectionInfo, TStringDetails &details);
    // The input appended to the list and returned; null when nothing has the
    // key. A record of another class raises EItemPersistence and is not kept.
    TDeviceInput *GetDeviceInputByID(int deviceInputId, TDeviceInputs &inputs);
    // The records of the keys, by the call given.
    void GetItemsByID(std::string_view call, const TIntegerList &keys, TItems &list);
    void GetDeviceInputsByID(const TIntegerList &deviceInputIds, TDeviceInputs &inputs);
    void GetDeviceInputIDsForR3300(int r3300Id, TIntegerList &deviceInputIds);
    void GetDeviceInputsForR3300ByType(int r3300Id, int deviceType, TDeviceInputs &inputs);
    void GetDeviceInputsForMBString(int r3300Id, int stringNumber, int deviceType, TDeviceInputs &inputs);
    static void GetDeviceInputsForMBString(int r3300Id, int stringNumber, int deviceType, TDeviceInputs &inputs,
                                           ICvRemoteProcClient &connection);
    // The key of the one input of the string's monoblock with the device
    // type; -1 unless exactly one matches.
    int GetDeviceInputId(int r3300Id, int stringNumber, int monoblockNumber, int deviceType);
    void GetSupportedMeasurementTypes(int r3300Id, const TIntegerList &stringNumbers, int level,
                                      TSupportedMeasurementTypes &types);
    void GetSupportedMeasurementTypes(int r3300Id, int stringNumber, int level, TSupportedMeasurementTypes &types);
    // Sends the list and appends the reply to it: the records sent come back
    // first, then the limits suggested from the string's impedances, each
    // averaged over that many monoblocks.
    void GetMBImpedancesLimitSugestion(int r3300Id, int stringNumber, int monoblocksToAverage,
                                       TMBImpedances &impedances);
    // The two integers after the controller's key are not used by the server.
    static void GetInputConfigurations(int r3300Id, int first, int second, TInputConfigurations &configurations,
                                       ICvRemoteProcClient &connection);
    static void GetInputsStatus(int r3300Id, TInputStates &states, ICvRemoteProcClient &connection);

    // ---- end of strings, monoblocks and inputs ----

    // ---- Measurement data ----
    // (Stored data headers and samples, summaries and data points; the
    // date-times are days since 1899-12-30, as everywhere on the wire.)

    void GetDeviceInputDataHeaderIdsByDateRange(int deviceInputId, TDateTime from, TDateTime to,
                                                TIntegerList &headerIds);
    void GetDeviceInputDataHeaders(const TIntegerList &headerIds, TDeviceInputDataHeaders &list);
    // The headers of the mode whose duration in minutes lies between the two
    // limits.
    void GetDeviceInputHeadersByFilter(int deviceInputId, TDateTime from, TDateTime to, const std::string &mode,
                                       int minimumMinutes, int maximumMinutes, TDeviceInputDataHeaders &list);
    // The header of the mode starting near `from` (the server ignores `to`),
    // made in `headers` and returned, its samples appended to `details`;
    // the server answers an empty header (key 0) when there is none.
    TDeviceInputDataHeader *GetDeviceInputDataHeaderAndDetails(int deviceInputId, TDateTime from,
                                                                     TDateTime to, const std::string &mode,
                                                                     TDeviceInputDataHeaders &headers,
                                                                     TDeviceInputDataDetails &details);
    void GetDeviceInputDataDetailIDs(int headerId, TIntegerList &detailIds);
    void GetDeviceInputDataDetails(const TIntegerList &detailIds, TDeviceInputDataDetails &list);
    void GetDeviceInputSummariesByDateRange(const TIntegerList &deviceInputIds, TDateTime from, TDateTime to,
                                            TDeviceInputSummarys &list);
    // The headers and samples held in the controller's memory for the input.
    void GetDeviceInputRTDataHeaders(const TDeviceInput &input, TDeviceInputDataHeaders &list);
    void GetDeviceInputRTData(const TDeviceInput &input, const TDeviceInputDataHeader &header,
                              TDeviceInputDataDetails &list);
    static void GetDeviceInputRTData(const TDeviceInput &input, const TDeviceInputDataHeader &header,
                                     TDeviceInputDataDetails &list, ICvRemoteProcClient &connection);
    void GetHistoricDataPointWithLimits(int r3300Id, int stringNumber, int stringState, TDateTime day,
                                        TDataPointWithLimits &list);
    void GetRealTimeDataPointsWithLimitsForStrings(int r3300Id, const TIntegerList &stringNumbers,
                                                   TDataPointWithLimits &list);
    static void GetRealTimeDataPointsWithLimitsForStringsJob(int r3300Id, const TIntegerList &stringNumbers,
                                                             TDataPointWithLimits &list,
                                                             ICvRemoteProcClient &connection);
    void GetRealTimeWithLimits(int r3300Id, int stringNumber, int stringState, TDataPointWithLimits &list);
    static void GetRealTimeWithLimitsJob(int r3300Id, int stringNumber, int stringState, TDataPointWithLimits &list,
                                         ICvRemoteProcClient &connection);
    static void GetRealTimeMinMaxJob(int r3300Id, const TIntegerList &stringNumbers, TMinMaxDatas &list,
                                     ICvRemoteProcClient &connection);
    TDateTime GetLastEventTimestamp(int deviceInputId, const std::string &mode);
    void GetDatabaseEntryDateRange(int r3300Id, TDateTime &firstStored, TDateTime &lastStored);
    TDateTime GetFirstImpedanceMeassurement(int r3300Id, int stringNumber);
    TDateTime GetFirstVoltageMeassurement(int r3300Id, int stringNumber);
    TDateTime GetLastVoltageMeassurement(int r3300Id, int stringNumber);
    TDateTime GetLastImpedanceMeassurement(int r3300Id, int stringNumber);
    bool CheckMonitorHasDischarges(int r3300Id);
    // A large reply of made-up data points, read and dropped: a measure of
    // the call path.
    void Test();

    // ---- end of measurement data ----

    // ---- Events and alarms ----
    // (Events are the stored alarm records; GETCURRENTALARMS reads what the
    // controller shows now.)

    void GetCriticalEventIDList(TIntegerList &eventIds);
    // With their state records, or without when `withChildren` is false.
    void GetEventsByID(const TIntegerList &eventIds, TCvEvents &list, bool withChildren = true);
    // The keys of the stored events that match every filter (-2 is any);
    // the key list is cleared first.
    void GetEventHistory(int r3300Id, TDateTime start, TDateTime end, int alarmType, int source, int severity,
                         int stringState, int stringNumber, int monoblockNumber, int readingState,
                         TIntegerList &eventIds);
    void GetEventTypes(TCvEventTypes &list);
    void SetEventTypeNotify(int eventTypeId, bool notify);
    void ClearEventV2(int eventId);
    // The server refuses this call ("... is not supported"): it has no effect
    // there, and the refusal is raised rather than taken for done.
    void ClearMonitorAlarms(int r3300Id);
    // The server answers neither of these.
    void ClearInputAlarms(int r3300Id);
    void ClearGeneralAlarms(int r3300Id);
    // The alarms the controller shows now, each with its one active state.
    static void GetR3kAlarmDetails(int r3300Id, TCvEvents &list, ICvRemoteProcClient &connection);
    void EmailEvent(const std::string &emailAddress, int eventId);
    void SMSEventViaEmail(const std::string &smsNumber, int eventId);
    // The server pushes its alarm cache on the notification connection.
    void RequestEventCache();
    // True when the server clears alarms by itself.
    bool GetAlarmsMethod();
    // The entries that changed at or after `since`.
    static void GetStatusCache(TDateTime since, TSiteStatuses &list, ICvRemoteProcClient &connection);
    TDateTime GetStatusCacheLastUpdate();
    bool GetEmailNotificationsEnabled();

    // ---- end of events and alarms ----

    // ---- Memory downloads ----

    int CountMemoryDownloadManagerItems(int r3300Id);
    // The queue items changed at or after `lastSeen`, which becomes the
    // server's time of the answer.
    void GetMemoryDownloadManagerItems(TDateTime &lastSeen, TCvMemoryDownloadQueueItems &list);
    void GetMemoryDownloadKeys(TIntegerList &keys);
    // The server answers neither of these.
    void DeleteDownloadQueueItems(const TCvMemoryDownloadQueueItems &items);
    void UpdateDownloadQueueItems(const TCvMemoryDownloadQueueItems &items);
    // Queues downloads of the memory types of one string (-2: every string).
    void ForceSiteMemoryCheck(int r3300Id, int stringNumber, const TIntegerList &memoryTypes,
                              bool deleteAfterDownload);
    void PostponeStartupMemoryDownloads();

    // ---- end of memory downloads ----

    // ---- Users and rights ----
    // (The model classes are declared where first named: "class T...".)

    // Clears the list and fills it with every user, in one update bracket
    // around clearing, call and reading.
    void GetUsers(TCvUsers &list);
    // Copies the user with the key into the record.
    void GetUser(int userId, TCvUser &user);
    void SaveUser(const TCvUser &user);
    void DeleteUser(int userId);
    // Stores the hash of the user's upper-cased name with the new password
    // in the user's password record; the password itself never travels.
    void SetPassword(const TCvUser &user, const std::string &newPassword);
    // The server's answer for the stored password hash of the record and a
    // fresh challenge, which is returned beside it.
    struct TPasswordAnswer {
        std::string Challenge;
        std::string Response;
    };
    TPasswordAnswer GetPassword(int userPasswordId);
    // Clears the list once the reply has come and fills it, in one update
    // bracket.
    void GetAccessLevels(TAccessLevels &list);
    void GetAccessLevel(int accessLevelId, TAccessLevel &level);
    void SetAccessLevel(const TAccessLevel &level);
    // The server answers none of the next three.
    void DeleteAccessLevel(int accessLevelId);
    void SetVeltoAction(const TVeltoAction &action);
    void SetVeltoActionSetting(const TVeltoActionSetting &setting);
    void GetVeltoActions(TVeltoActions &list);
    // The settings of one access level, or of all; each clears the list once
    // the reply has come and fills it, in one update bracket.
    void GetVeltoActionSettings(int accessLevelId, TVeltoActionSettings &list);
    void GetVeltoActionSettings(TVeltoActionSettings &list);
    void GetVeltoActionSetting(int settingId, TVeltoActionSetting &setting);

    // ---- end of users and rights ----

    // ---- Reports, exports, imports and files ----
    // (The model classes are declared where first named: "class T...".)

    void GetReportTypes(TIntegerList &reportTypes);
    void GetReportItems(const std::string &userName, TReportItems &list);
    // The record is made in the list; null when the server has none.
    TReportItem *GetReportItem(int reportItemId, TReportItems &list);
    // Writes the key the server gave into the record.
    void SaveReportItem(TReportItem &item);
    // The report's bytes as the report server wrote them.
    std::string GetReport(int reportItemId);
    void GetExportJobs(const std::string &userName, TExportJobs &list);
    TExportJob *GetExportJob(int exportJobId, TExportJobs &list);
    void SaveExportJob(TExportJob &job);
    static void GetExportRequests(const TIntegerList &exportRequestIds, TExportRequests &list,
                                  ICvRemoteProcClient &connection);
    void RefreshExportRequests();
    // Asks for an export of the strings' measurements of the types, from
    // start to end, in the formats (one a line).
    void PushExportControlRequest(int r3300Id, const TIntegerList &stringNumbers, const TIntegerList &measurementTypes,
                                  struct TDateTime start, TDateTime end, const std::vector<std::string> &formats);
    void PushExportControlCancel(int exportRequestId);
    void PushExportControlDelete(int exportRequestId);
    void GetImportJobs(const std::string &userName, TImportJobs &list);
    void SaveImportJob(TImportJob &job);
    static void SaveImportJobJob(TImportJob &job, ICvRemoteProcClient &connection);
    bool ImportFileExists(const std::string &fileName);
    void GetImportHistoryKeys(TIntegerList &keys);
    void GetImportHistories(const TIntegerList &importHistoryIds, TImportHistories &list);
    void DeleteImportHistories(const TIntegerList &importHistoryIds);
    // One piece of a completed export from the position on: the file's
    // size and the position after the piece are written back.
    struct TFilePiece {
        std::string Data;
        bool Last = false;
    };
    TFilePiece DownloadFileByName(const std::string &fileName, int &fileSize, int &position);
    static TFilePiece DownloadFileByNameJob(const std::string &fileName, int &fileSize, int &position,
                                            ICvRemoteProcClient &connection);
    // Writes one block of a file into the server's folder of the kind
    // (UploadToImport, UploadToReportData), replacing the file or appending
    // to it. Returns only once the block is stored: a block the server
    // failed to write raises ERPCServerException with the server's text, as
    // a file it could not open or create does.
    static constexpr int UploadToImport = 0;
    static constexpr int UploadToReportData = 1;
    void UploadFileByName(const std::string &fileName, std::string_view data, int folderKind, bool append);
    static void UploadFileByNameJob(const std::string &fileName, std::string_view data, int folderKind, bool append,
                                    ICvRemoteProcClient &connection);
    // 0 when the server has no such file.
    int GetFileSize(const std::string &location, const std::string &fileName);
    std::string GetFilePart(const std::string &location, const std::string &fileName, int position, int size);
    bool UploadCompanyLogo(const std::string &logoName, std::string_view bitmap);
    // True, and the logo's BMP file in bitmap, when the server has a logo of
    // the name; bitmap is left as it was otherwise.
    bool GetCompanyLogo(const std::string &logoName, std::string &bitmap);

    // ---- end of reports, exports, imports and files ----

    // ---- Battery types and site logs ----

    // The record classes are named with their class key where they first
    // appear, which declares them at namespace scope.
    void GetBatteryTypes(TBatteryTypes &list);
    // Copies the stored battery type into the given record; false, the
    // record untouched, when no battery type has the key.
    bool GetBatteryType(int batteryTypeId, TBatteryType &batteryType);
    void SaveBatteryType(const TBatteryType &batteryType);
    void DeleteBatteryType(int batteryTypeId);
    // The monitor's site logs from one date to the other, both included.
    void GetSiteLogs(int r3300Id, TDateTime from, TDateTime to, TSiteLogs &list);
    void SaveSiteLog(const TSiteLog &siteLog);
    void DeleteSiteLog(int siteLogId);
    void GetFailureTypes(TFailureTypes &list);

    // ---- end of battery types and site logs ----

    // ---- Server information and diagnostics ----

    std::string GetServerVersion();
    // True asks the server to answer with its test error.
    TDateTime GetServerDateTime(bool raiseTestError = false);
    // The server's bulk test block, as raw bytes (the link's speed test).
    std::string GetBulkPacket();
    // The server's time zone and the bias of its standard time in minutes
    // (UTC = local standard time + bias).
    void GetServerTimeZone(std::string &timeZoneName, int &biasMinutes);
    // True records the operator's restart request; the answer is whether one
    // was ever recorded.
    bool GetServerState(bool requestRestart);
    bool ServerIsLaptopEdition();
    std::string GetNewClientMessages();
    void ListLogFiles(TFileInformations &list);
    // That part of one of the server's log files, as raw bytes.
    std::string FetchLogFilePart(const std::string &logFileName, int position, int size);
    // Replaces the lines with the server's description of its machine.
    void FetchSystemInformation(std::vector<std::string> &lines);
    int GetMemoryUsage(const std::string &selector);
    // The path of the snapshot written on the server's machine.
    std::string TakeMemorySnapshot();
    int GetTableCount(const std::string &tableName);
    // A new key for records of the named class.
    int GetNextID(const std::string &className);
    // False when the server knows no flag of that name. Administrator only.
    bool SetDebugFlag(const std::string &flagName, bool value);
    std::string TestLocalMessage(const std::string &text);
    static void GetSiteStats(TSiteCommStatses &list, ICvRemoteProcClient &connection);
    void UpdateSiteVersionInfo(int r3300Id);
    void ResetSiteStats(int r3300Id);
    // Only the name travels: the server answers nothing.
    void ResetAllSiteStats();

    // ---- end of server information and diagnostics ----

private:
    // Holds a connection's critical section for the whole of a job form's
    // call and releases it on every path.
    class TJobLock {
    public:
        explicit TJobLock(ICvRemoteProcClient &connection);
        ~TJobLock();
        TJobLock(const TJobLock &) = delete;
        TJobLock &operator=(const TJobLock &) = delete;

    private:
        TKrCriticalSection &FLock;
    };

    // The record the call answers for the key, or null; a record of another
    // class is as good as none.
    template <class T>
    std::unique_ptr<T> GetRecord(std::string_view call, int key);

    const TCvRemoteProcClientPtr FConnection;
};

} // namespace protocol
