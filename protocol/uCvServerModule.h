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


    // ---- end of measurement data ----


    // ---- Events and alarms ----


    // ---- end of events and alarms ----


    // ---- Memory downloads ----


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
