#pragma once

#include "protocol/uCvRemoteProcClient.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TConnectionInfo;
class TConnectionInfoes;
class TCvR3300;
class TCvR3300s;
class TItems;
class TR3300AndConnection;
class TSiteInfo;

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

    // ---- end of monitors, connections and sites ----


    // ---- Strings, monoblocks and inputs ----


    // ---- end of strings, monoblocks and inputs ----


    // ---- Measurement data ----
    // (Stored data headers and samples, summaries and data points; the
    // date-times are days since 1899-12-30, as everywhere on the wire.)

    void GetDeviceInputDataHeaderIdsByDateRange(int deviceInputId, TDateTime from, TDateTime to,
                                                TIntegerList &headerIds);
    void GetDeviceInputDataHeaders(const TIntegerList &headerIds, class TDeviceInputDataHeaders &list);
    // The headers of the mode whose duration in minutes lies between the two
    // limits.
    void GetDeviceInputHeadersByFilter(int deviceInputId, TDateTime from, TDateTime to, const std::string &mode,
                                       int minimumMinutes, int maximumMinutes, TDeviceInputDataHeaders &list);
    // The header of the mode starting near `from` (the server ignores `to`),
    // made in `headers` and returned, its samples appended to `details`;
    // the server answers an empty header (key 0) when there is none.
    class TDeviceInputDataHeader *GetDeviceInputDataHeaderAndDetails(int deviceInputId, TDateTime from,
                                                                     TDateTime to, const std::string &mode,
                                                                     TDeviceInputDataHeaders &headers,
                                                                     class TDeviceInputDataDetails &details);
    void GetDeviceInputDataDetailIDs(int headerId, TIntegerList &detailIds);
    void GetDeviceInputDataDetails(const TIntegerList &detailIds, TDeviceInputDataDetails &list);
    void GetDeviceInputSummariesByDateRange(const TIntegerList &deviceInputIds, TDateTime from, TDateTime to,
                                            class TDeviceInputSummarys &list);
    // The headers and samples held in the controller's memory for the input.
    void GetDeviceInputRTDataHeaders(const class TDeviceInput &input, TDeviceInputDataHeaders &list);
    void GetDeviceInputRTData(const TDeviceInput &input, const TDeviceInputDataHeader &header,
                              TDeviceInputDataDetails &list);
    static void GetDeviceInputRTData(const TDeviceInput &input, const TDeviceInputDataHeader &header,
                                     TDeviceInputDataDetails &list, ICvRemoteProcClient &connection);
    void GetHistoricDataPointWithLimits(int r3300Id, int stringNumber, int stringState, TDateTime day,
                                        class TDataPointWithLimits &list);
    void GetRealTimeDataPointsWithLimitsForStrings(int r3300Id, const TIntegerList &stringNumbers,
                                                   TDataPointWithLimits &list);
    static void GetRealTimeDataPointsWithLimitsForStringsJob(int r3300Id, const TIntegerList &stringNumbers,
                                                             TDataPointWithLimits &list,
                                                             ICvRemoteProcClient &connection);
    void GetRealTimeWithLimits(int r3300Id, int stringNumber, int stringState, TDataPointWithLimits &list);
    static void GetRealTimeWithLimitsJob(int r3300Id, int stringNumber, int stringState, TDataPointWithLimits &list,
                                         ICvRemoteProcClient &connection);
    static void GetRealTimeMinMaxJob(int r3300Id, const TIntegerList &stringNumbers, class TMinMaxDatas &list,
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
    void GetEventsByID(const TIntegerList &eventIds, class TCvEvents &list, bool withChildren = true);
    // The keys of the stored events that match every filter (-2 is any);
    // the key list is cleared first.
    void GetEventHistory(int r3300Id, TDateTime start, TDateTime end, int alarmType, int source, int severity,
                         int stringState, int stringNumber, int monoblockNumber, int readingState,
                         TIntegerList &eventIds);
    void GetEventTypes(class TCvEventTypes &list);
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
    static void GetStatusCache(TDateTime since, class TSiteStatuses &list, ICvRemoteProcClient &connection);
    TDateTime GetStatusCacheLastUpdate();
    bool GetEmailNotificationsEnabled();

    // ---- end of events and alarms ----


    // ---- Memory downloads ----

    int CountMemoryDownloadManagerItems(int r3300Id);
    // The queue items changed at or after `lastSeen`, which becomes the
    // server's time of the answer.
    void GetMemoryDownloadManagerItems(TDateTime &lastSeen, class TCvMemoryDownloadQueueItems &list);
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


    // ---- end of users and rights ----


    // ---- Reports, exports, imports and files ----


    // ---- end of reports, exports, imports and files ----


    // ---- Battery types and site logs ----

    // The record classes are named with their class key where they first
    // appear, which declares them at namespace scope.
    void GetBatteryTypes(class TBatteryTypes &list);
    // Copies the stored battery type into the given record; false, the
    // record untouched, when no battery type has the key.
    bool GetBatteryType(int batteryTypeId, class TBatteryType &batteryType);
    void SaveBatteryType(const TBatteryType &batteryType);
    void DeleteBatteryType(int batteryTypeId);
    // The monitor's site logs from one date to the other, both included.
    void GetSiteLogs(int r3300Id, TDateTime from, TDateTime to, class TSiteLogs &list);
    void SaveSiteLog(const class TSiteLog &siteLog);
    void DeleteSiteLog(int siteLogId);
    void GetFailureTypes(class TFailureTypes &list);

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
    void ListLogFiles(class TFileInformations &list);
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
    static void GetSiteStats(class TSiteCommStatses &list, ICvRemoteProcClient &connection);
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
