#pragma once

#include "KroShare/uKroDateTime.h"
#include "protocol/uIndyCompression.h"
#include "protocol/uTlsVersion.h"
#include "server/settings/uServerNamespace.h"

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// How the R3300 alarm thread clears the alarm of one register.
enum TAutoClearMethod {
    acmNormal = 0,
    acmSystem = 1,
    acmInput = 2,
    acmString = 3,
    acmIgnore = 4,
    acmImpedance = 5,
};

// Which of minimum, average and maximum a memory download keeps.
struct TMinAvgMax {
    bool Min = false;
    bool Avg = false;
    bool Max = false;
};

// The server's run-time configuration from CvMonitorServer.ini, one nested
// struct per section. The member initialisers are the built-in values, which
// every program that does not load the file sees; for several keys they
// differ from the defaults that apply when the file lacks the key.
//
// Thread-safe once loaded: everything is written once at program start,
// before the server's threads run, and read afterwards without a lock; only
// the std::atomic flags are switched by clients while the server runs, so
// they are mutable: those given the settings by const reference switch them.
struct TServerParameters {
    static constexpr int AlarmRegisterCount = 96;
    static constexpr int EventTypeCount = 20;

    // Ends with "/".
    std::string ProgramFolder = "./";
    // Bit 0 debug, 1 exception, 2 verbose, 3 normal, 4 error.
    int LogLevelMask = 0;
    // Indexed by alarm register 1 to 96; index 0 is unused.
    std::array<TAutoClearMethod, AlarmRegisterCount + 1> AutoClearMethods{};
    // Indexed by event type 0 to 19.
    std::array<std::string, EventTypeCount> EventTypeIgnore{};
    // R3300 connections queue their Modbus requests; every load sets it.
    bool ModbusQueueRequests = false;

    struct TServer {
        int Port = 14000;
        bool LocalHostOnly = true;
        bool GlobalUser = false;
        // "localhost:" + the file's text once loaded.
        std::string Database = "/var/lib/velto/velto.fdb";
        int JobManagerMaxThreads = 50;
        bool ThreadedConnect = false;
        int ActionQueueTimeLimit = 0;
        bool GlobalCS = false;
        bool DeviceInputCacheEnabled = true;
        bool AltOODBEnabled = true;
        int ModbusRetries = 0;
        int RealtimeCacheAge = 0;
        bool LaptopMode = false;
        bool ClearUpdating = false;
        bool ScheduleMBLimitsSync = false;
        bool ModbusNagle = false;
        bool R3300EncryptionEnabled = false;
        int R3300EncryptionStartPort = 10443;
        int AddSiteMaxDownloadsPerDay = 0;
        int TransactionCountThreshold = 0;
        bool IPv6Support = true;
        // From the credentials store, never from the INI file.
        std::string HttpAuthorizationToken;
        bool TLSValidateControllerCertificate = false;
        // The CA certificates that controllers' certificates must lead to
        // when they are checked; empty: the system's trusted store.
        std::string TLSControllerCAFile;
        // The largest answer of an R3302 controller accepted, in MiB: a
        // larger body fails its request.
        int R3302MaxResponseMB = 256;
        bool DomainEnabled = false;
        std::string DomainName;
        std::string DomainSecurityGroup;
        std::string ServerLocation;
        std::string ServerCountry;
        // The call server. 1.0 and 1.1 only for old clients.
        TTlsVersion CallTLSMinVersion = TTlsVersion::Tls12; // the lowest a client may use
        // In upper case, as logins compare it.
        std::string WatchdogAccountName = "GUARDIAN";
        // From the credentials store, never from the INI file; empty refuses
        // the watchdog account.
        std::string WatchdogPassword;
        // Call and notification connections at once: each holds one item
        // access of the pool while it lasts.
        int CallMaxConnections = 32;
        // The largest packet a logged-in client may send, in MiB.
        int CallMaxPacketMB = CvDefaultMaxPacketMB;
    } Server;

    struct TStatusSchedule {
        bool ReadingStatusEnabled = false;
        int ReadingStatusTimeInterval = 0;
        std::string ReadingStatusLegacyVersions;
        bool ReadingStatusPersist = false;
        TDateTime PermanentLogStartTimeOfDay;
        int ReadingStatusPasses = 0;
    } StatusSchedule;

    struct TMonitorSearch {
        bool FindR3300s = false;
        bool FindR3302s = false;
        bool LaptopModeOnly = false;
        int BroadcastGap = 0;
        int Sleep = 0;
        // Where the searches look, for tests on loopback: the addresses that
        // stand for this computer's adapters (each a network of its own
        // address alone; empty: the computer's adapters), the addresses
        // that also listen for answers (none: those the host name resolves
        // to) and the ports; the defaults are the controllers' own.
        std::vector<std::string> Adapters;
        std::optional<std::vector<std::string>> HostAddresses;
        int R3300ProbePort = 30718;
        int R3300SiteNamePort = 10001;
        int R3300LocalPort = 30728;
        int R3300SendPortBase = 20048;
        int R3300ListenPortBase = 10048;
        int R3302QueryPort = 5353;
        int R3302ListenPortBase = 10048;
        int R3302SiteNamePort = 80;
        int R3302CollectTime = 2000;  // milliseconds, of an operator's search
    } MonitorSearch;

    struct TLog {
        // Switched by clients while the server runs; the rest of the section
        // is constant once loaded.
        mutable std::atomic<bool> LogDebug{false};
        mutable std::atomic<bool> LogException{false};
        mutable std::atomic<bool> LogVerbose{false};
        mutable std::atomic<bool> LogNormal{false};
        mutable std::atomic<bool> LogError{false};
        mutable std::atomic<bool> LogShutdown{false};
        mutable std::atomic<bool> LogDetailsResponseTime{false};
        mutable std::atomic<bool> LogMapping{false};
        mutable std::atomic<bool> LogDashboard{false};
        mutable std::atomic<bool> LogMemories{false};
        mutable std::atomic<bool> LogCSVParser{false};
        mutable std::atomic<bool> LogSocket{false};
        mutable std::atomic<bool> LogDeviceInputCache{false};
        mutable std::atomic<bool> LogConnect{false};
        mutable std::atomic<bool> LogConnectMgr{false};
        mutable std::atomic<bool> LogR3302Alarms{false};
        mutable std::atomic<bool> LogR3302RealTime{false};
        mutable std::atomic<bool> LogAlarmPerformance{false};
        mutable std::atomic<bool> LogActionQueue{false};
        mutable std::atomic<bool> LogConnectMgrTick{false};
        int RewindLength = 0;
    } Log;

    struct TEmail {
        std::string EmailDropFolder = "./emaildropfolder";
        bool EmailPerSite = false;
        std::string SmsEmailAddr;
        std::string MailFromAddrDes = "Velto Server";
        std::string MailFromAddr = "velto-server@localhost";
        std::string MailSubjectHdr = "Velto Server Alarm";
        bool MailDownloadedMemory = false;
        std::string MailCorvane;
        std::string SmsProviderMessageMedia;
    } Email;

    struct TCommunications {
        // Seconds.
        int CheckR3kLinkInterval = 60;
        int CheckStringStateInterval = 0;
        int DischargeCountLimit = 50;
        int SynchTimeInterval = 0;
        bool EnableSynchTime = false;
        bool AlarmWebsocketAllowed = false;
    } Communications;

    struct TAutoClear {
        // Switched by clients while the server runs; the rest of the section
        // is constant once loaded.
        mutable std::atomic<bool> Logging{false};
        bool ThreadLogging = false;
        bool Enabled = false;
        int AutoClearPendingInterval = 0;
        int AutoClearPendingProcessCount = 0;
        int AutoClearPendingDuration = 0;
        int AutoClearCheckDeletedSitesInterval = 0;
        int AutoClearCheckRemoveAlarmsInterval = 0;
        int AutoClearCheckRemoveProcessCount = 0;
        int AutoClearDashboardPendingDuration = 0;
        bool ScheduleEnabled = false;
        int ThreadCount = 0;
        int AutoClearReactivateGap = 0;
        int AutoClearReactivateImpedanceGap = 0;
        int MainThreadSleep = 0;
        int JobThreadSleep = 0;
        int AutoClearArchiveAllStepCount = 0;
        // Lower case: "rapid", "hourly", ...
        std::string AutoClearMonitorSchedule;
        TDateTime AutoClearMonitorScheduleTimeOfDay;
        int AutoClearMonitorScheduleDayOfWeek = 0;
        bool AutoClearLockEnabled = false;
        // Lower case.
        std::string AutoClearLockSchedule;
        TDateTime AutoClearLockScheduleTimeOfDay;
        int AutoClearLockScheduleDayOfWeek = 0;
        int AutoClearLockScheduleDayOfMonth = 0;
        int AutoClearStringAutoDeferLimit = 0;
        int AutoClearStringAutoDeferPeriod = 0;
        int AutoClearAutoArchiveCount = 0;
        int AutoClearAutoArchiveInterval = 0;
        int AutoClearAutoArchiveAge = 0;
        int StatusPollGap = 0;
        int DetailPollGap = 0;
    } AutoClear;

    struct TDiskSpace {
        bool DiskSpaceEnabled = false;
        int DiskSpaceInterval = 0;
        // Megabytes.
        int DiskSpaceThresholdTrigger = 0;
        int DiskSpaceThresholdClear = 0;
    } DiskSpace;

    struct TLogClean {
        bool LogCleanEnabled = false;
        int LogCleanInterval = 0;
        std::string LogCleanFilter;
        int LogCleanAge = 0;
    } LogClean;

    struct TTransactionCountSchedule {
        bool TransactionCountScheduleEnabled = false;
        int TransactionCountInterval = 0;
    } TransactionCountSchedule;

    struct TR3302Alarms {
        // Seconds; the file gives minutes.
        int R3302AlarmsPollingInterval = 0;
        int R3302AlarmsCheckVersionPollingInterval = 0;
    } R3302Alarms;

    struct TTimeSync {
        bool Enabled = false;
        // Seconds; the file gives minutes.
        int TestInterval = 0;
        int TimeSyncConfirmationWindow = 0;
        int TimeSyncConfirmationWait = 0;
        TDateTime TimeWindowMin;
        TDateTime TimeWindowMax;
        // Minutes.
        int MaxDrift = 0;
    } TimeSync;

    struct TDownloadSchedule {
        bool Enabled = false;
        bool CheckLimits = false;
        int CheckLimitsInterval = 0;
        TDateTime TimeOfDay;
        // Minutes.
        int PollInterval = 0;
        int MemoryDownloadScheduleDelay = 0;
        // Switched by clients while the server runs.
        mutable std::atomic<bool> MemoryDownloadScheduleNotifyClient{false};
        bool MemoryDownloadScheduleGetDischargeLimits = false;
        bool MemoryDownloadScheduleDataCheck = false;
        bool MemoryDownloadDailyExport = false;
        bool MemoryDownloadSkipFirst = false;
        bool MemoryDownloadPersistZip = false;
        bool MemoryDownloadPersistCSV = false;
        bool MemoryDownloadSumBlockVoltage = false;
        bool MemoryDownloadDischargeDuration = false;
        bool MemoryDownloadBaseline = false;
        // Megabytes: the largest R3302 measurement log unpacked from a
        // downloaded archive.
        int R3302MaxLogSizeMB = 512;
    } DownloadSchedule;

    struct TServiceDownloads {
        TMinAvgMax MBVoltage;
        TMinAvgMax MBImpedance;
        TMinAvgMax MBPostTemp;
        TMinAvgMax StrVoltage;
        TMinAvgMax StrCurrent;
        TMinAvgMax StrTemperature;
    } ServiceDownloads;

    struct TDebugging {
        bool MemoryCheckSchedule = false;
        bool ScheduleCheckConnections = false;
        // Seconds.
        int DownloadMgrThreadInterval = 120;
        int DashboardEndStage = 0;
        int DashboardStatusEndStage = 0;
        int GetCallStackMethod = 0;
        bool FastMMLoggingEnabled = false;
        bool ListLogging = false;
        bool LimitsLogging = false;
        bool ModbusLogging = false;
        int CallstackMethod = 0;
    } Debugging;

    // Folders as loaded: absolute, or relative to the program folder; the
    // report server's and the e-mail dispatcher's may be empty.
    struct TDirectories {
        std::string ReportServer;
        std::string ReportServerData;
        std::string EmailServer;
        std::string Export;
        std::string ExportDownloads;
        std::string ExportProcessing;
        std::string ExportControl;
        std::string Downloads;
        std::string Import;
        std::string Error;
        std::string Log;
    } Directories;

    struct THeartbeat {
        bool HeartbeatEnabled = false;
        TDateTime HeartbeatSchedule;
    } Heartbeat;

    struct TMonitor {
        bool DeleteMemories = true;
        bool DisableMonitorNotification = true;
        // Switched by clients while the server runs.
        mutable std::atomic<bool> RealTimeOptimizedRead{false};
        std::string MinimumR3302Version = "2.3.1";
        std::string MinimumR3302MaintenanceVersion = "2.3.1";
    } Monitor;

    struct TReports {
        int ReportEventGroupTimeWindow = 0;
    } Reports;

    struct TFileExport {
        bool Enabled = false;
        bool Meta = true;
        bool Manual = false;
        bool Alarms = false;
        bool ExportXMLData = false;
        bool ExportCSVData = false;
    } FileExport;
};

// A time key's defaults: the text taken when the key is missing or empty,
// and the time taken when the text is not a time of day.
struct TServerTimeDefault {
    std::string_view Text;
    int FallbackHour = 0;
    int FallbackMinute = 0;
};

// What the server takes for a key that CvMonitorServer.ini lacks, for the
// keys the administration utility also shows: both read them from here.
namespace ServerIniDefaults {
inline constexpr int Port = 14000;
inline constexpr bool LocalHostOnly = true;
inline constexpr bool GlobalUser = false;
inline constexpr std::string_view Database = "/var/lib/velto/velto.fdb";
inline constexpr int JobManagerMaxThreads = 50;
inline constexpr bool LaptopMode = false;
inline constexpr bool ThreadedConnect = true;
inline constexpr bool ScheduleMBLimitsSync = false;
inline constexpr bool TLSValidateControllerCertificate = false;
inline constexpr bool DomainEnabled = false;
inline constexpr bool ReadingStatusEnabled = true;
inline constexpr int ReadingStatusTimeInterval = 60;
inline constexpr int ReadingStatusPasses = 3;
inline constexpr TServerTimeDefault PermanentLogStartTimeOfDay{"01:00", 1, 0};
inline constexpr bool LogDebug = true;
inline constexpr bool LogException = true;
inline constexpr bool LogVerbose = true;
inline constexpr bool LogNormal = true;
inline constexpr bool LogError = true;
inline constexpr bool LogShutdown = false;
inline constexpr bool LogDetailsResponseTime = false;
inline constexpr bool DownloadEnabled = true;
inline constexpr TServerTimeDefault DownloadTimeOfDay{"03:00", 3, 0};
// Minutes.
inline constexpr int DownloadPollInterval = 15;
inline constexpr std::string_view EmailDropFolder = "Emails/Drop/Alarms";
inline constexpr bool EmailPerSite = false;
inline constexpr bool TimeSyncEnabled = false;
// Minutes.
inline constexpr int TimeSyncTestInterval = 1;
inline constexpr TServerTimeDefault TimeWindowMin{"13:00", 0, 0};
inline constexpr TServerTimeDefault TimeWindowMax{"15:00", 0, 0};
inline constexpr int MaxDrift = 1;
// Folders: relative ones lie in the program folder; empty is the program
// folder itself.
inline constexpr std::string_view ReportServerFolder = "";
inline constexpr std::string_view ReportServerDataFolder = "Data";
inline constexpr std::string_view EmailServerFolder = "";
inline constexpr bool DeleteMemories = true;
inline constexpr bool DisableMonitorNotification = true;
inline constexpr bool FileExportEnabled = false;
inline constexpr bool AutoClearLogging = false;
inline constexpr bool AutoClearEnabled = false;
inline constexpr int AutoClearThreadCount = 3;
inline constexpr std::string_view AutoClearMonitorSchedule = "hourly";
inline constexpr TServerTimeDefault AutoClearMonitorScheduleTimeOfDay{"13:00", 3, 0};
inline constexpr int AutoClearMonitorScheduleDayOfWeek = 0;
inline constexpr int AutoClearReactivateGap = 1440;
inline constexpr int AutoClearReactivateImpedanceGap = 2880;
inline constexpr int AutoClearStatusPollGap = 2;
inline constexpr int AutoClearDetailPollGap = 2;
} // namespace ServerIniDefaults

// The server's form of a time of day: "h:n" or "h:n:s", each part one or
// two digits.
bool TryParseTimeOfDay(std::string_view text, TDateTime &value);

// The server's form of a number: decimal with an optional sign, or
// hexadecimal after "0x"; nothing for any other text. A number beyond 64
// bits comes back as the 64-bit number nearest to it.
std::optional<long long> ParseServerNumber(std::string_view text);

// The process-wide values: built-in until the server loads its file.
TServerParameters &ServerParameters();

// Receives the entries meant for the operating system's log.
using TOSLogWriter = std::function<void(const std::string &text)>;

// Loads the process-wide values from CvMonitorServer.ini in
// platform::ProgramFolder(), writes the check file, applies the laptop
// overrides, starts the log writer and creates the server's folders. Once,
// at program start, before any other thread reads the values.
// False when any of this failed (among others a file that exists but is
// empty, holds control characters or lines that are neither a section, a
// key nor a comment, or ends within a line); the failure is in the
// operating system's log and the program must not start. A missing file
// gives the defaults.
bool InitialiseSettings();
// The same on the given values and folder; entries for the operating
// system's log go to `osLog` (LogToOSLog under "CvMonitorServer" when empty).
bool InitialiseSettings(TServerParameters &params, const std::string &programFolder, const TOSLogWriter &osLog = {});

// Stops the log writer that InitialiseSettings started, writing what it
// still holds.
void StopLogWriter();

// Rewrites "inicheckfile.txt" in the program folder with the values.
void OutputIniParameters(const TServerParameters &params);
// Appends the "ALARM_<n>_TYPE=" lines and the set "EVENT_TYPE_<n>_IGNORE="
// lines of the check file.
void OutputAlarmTypes(const TServerParameters &params, std::vector<std::string> &lines);

// Laptop mode: the schedules that need a permanent site connection are off.
void ConfigureLaptopModeParameters(TServerParameters &params);

// A list such as "MIN,AVG,MAX": entries separated by commas or blanks,
// double quotes grouping, compared without regard to case; other entries are
// ignored.
void ReadMinAvgMax(std::string_view text, bool &min, bool &avg, bool &max);

} // namespace server
