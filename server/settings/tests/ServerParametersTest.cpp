/*
 * Checks how InitialiseSettings turns CvMonitorServer.ini into TServerParameters and what a load
 * leaves behind: the check file, the daily log, the folders and the messages for the OS log. The
 * fixture gives each test its own temporary program folder; a test writes the file with WriteIni,
 * loads it and looks at the parameters, the messages or the files. A load that succeeds starts a
 * log writer, which has to be stopped before its file is read or its folder removed. Some tests go
 * on to build the link and search settings from the loaded parameters.
 */
#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uVeltoSecurity.h"
#include "platform/uSerialPort.h"
#include "server/controllers/r3302/uR3302Connection.h"
#include "server/engine/uCvMonitorSearchMgr.h"
#include "server/engine/uEngineSearchOptions.h"
#include "server/settings/uModBLinkParameters.h"
#include "server/settings/uServerParameters.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdlib.h>

using namespace kroshare;
using namespace server;

namespace fs = std::filesystem;

namespace {

// The two blanks before the file name belong to the text; the failure tests compare the message
// whole.
const std::string ReadError = "Error in reading  CvMonitorServer.ini file.";

// A time of day as a fraction of a day without a date part, the form in which the parameters hold
// it: At(6, 0) is 0.25.
TDateTime At(int hour, int minute, int second = 0)
{
    return EncodeTime(hour, minute, second, 0);
}

// The final newline adds no line, so "a\nb\n" gives two. Empty lines in between are kept, which
// the comparison of the check file's groups relies on.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// FParams and FOSLog last for one test and keep what earlier loads put there. A test that loads
// again and needs the built-in values as its starting point takes a fresh TServerParameters
// instead.
class ServerParametersTest : public testing::Test {
protected:
    // Set before the test body, so that a credentials store written by the test and the load that
    // reads it work under the same setting.
    void SetUp() override { ::setenv("VELTO_MACHINE_KEY", FTemp.File("machine.key").c_str(), 1); }
    void TearDown() override
    {
        // The log file lies in the temporary folder, which goes after this with the fixture's
        // members. The variable is cleared because it belongs to the whole process and would reach
        // later tests.
        StopLogWriter();
        ::unsetenv("VELTO_MACHINE_KEY");
    }

    void WriteIni(const std::string &text) { WriteWholeFile(FTemp / "CvMonitorServer.ini", text); }

    bool Load()
    {
        // This overload is given the parameters, the program folder and the message sink, so the
        // process-wide parameters and VELTO_HOME play no part. Messages arrive in FOSLog in the
        // order in which they were sent.
        return InitialiseSettings(FParams, FTemp.Path().string(),
                                  [this](const std::string &text) { FOSLog.push_back(text); });
    }

    // The path of a name in the program folder.
    std::string In(const std::string &name) const { return FTemp.Path().string() + "/" + name; }

    std::string CheckFile() const { return ReadWholeFile(FTemp / "inicheckfile.txt"); }
    // What the log writer of the last load wrote; stops it.
    std::string DailyLog() const
    {
        // Stopping comes first so that the writer is done with the file before it is read. The
        // file name starts with today's date as yymmdd.
        StopLogWriter();
        return ReadWholeFile(FTemp / "LOG" / (FormatDateTime("yymmdd_", Now()) + "CvMonitorServer.log"));
    }
    bool HasCheckLine(const std::string &line) const
    {
        // Compares whole lines, so a value followed by further text does not match. The place of
        // the line in the file is not checked.
        const auto lines = Lines(CheckFile());
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    TTempFolder FTemp;
    TServerParameters FParams;
    std::vector<std::string> FOSLog;
};

// Loads a folder without a settings file. A few values are looked at before the load as well,
// because the values built into the struct differ from the defaults for absent keys: the discharge
// limit goes from 50 to 20 and the download manager's interval from 120 to 900.
TEST_F(ServerParametersTest, MissingFileGivesTheFileDefaults)
{
    // Built-in values that the file defaults replace.
    EXPECT_EQ(FParams.Communications.DischargeCountLimit, 50);
    EXPECT_EQ(FParams.Debugging.DownloadMgrThreadInterval, 120);
    EXPECT_FALSE(FParams.Server.ThreadedConnect);
    EXPECT_EQ(FParams.Server.Database, "/var/lib/velto/velto.fdb");
    EXPECT_EQ(FParams.Email.EmailDropFolder, "./emaildropfolder");

    // A missing file is no error and sends no message. A file that exists but is empty does fail
    // the load, as a later test shows.
    ASSERT_TRUE(Load());
    EXPECT_TRUE(FOSLog.empty());

    const auto &p = FParams;
    // In("") ends in a slash, so the program folder is expected with its trailing separator.
    EXPECT_EQ(p.ProgramFolder, In(""));
    // The load puts "localhost:" in front of the path; the built-in value checked above has no
    // such prefix.
    EXPECT_EQ(p.Server.Database, "localhost:/var/lib/velto/velto.fdb");
    EXPECT_EQ(p.Server.Port, 14000);
    EXPECT_TRUE(p.Server.LocalHostOnly);
    EXPECT_TRUE(p.Server.ThreadedConnect);
    EXPECT_FALSE(p.Server.LaptopMode);
    EXPECT_EQ(p.Server.JobManagerMaxThreads, 50);
    EXPECT_EQ(p.Server.ActionQueueTimeLimit, 2000);
    EXPECT_EQ(p.Server.TransactionCountThreshold, 2040109465);
    EXPECT_EQ(p.Server.HttpAuthorizationToken, "");
    EXPECT_EQ(p.Server.CallTLSMinVersion, TTlsVersion::Tls12);
    EXPECT_EQ(p.Server.WatchdogAccountName, "GUARDIAN");
    EXPECT_EQ(p.Server.WatchdogPassword, "");
    EXPECT_EQ(p.Server.CallMaxConnections, 32);
    EXPECT_EQ(p.Server.CallMaxPacketMB, 256);
    EXPECT_TRUE(p.ModbusQueueRequests);
    EXPECT_EQ(p.Communications.DischargeCountLimit, 20);
    EXPECT_EQ(p.Debugging.DownloadMgrThreadInterval, 900);
    EXPECT_TRUE(p.Debugging.ScheduleCheckConnections);
    EXPECT_EQ(p.StatusSchedule.ReadingStatusLegacyVersions, "v2.3.52");
    EXPECT_EQ(p.StatusSchedule.PermanentLogStartTimeOfDay, At(1, 0));

    EXPECT_TRUE(p.Log.LogDebug && p.Log.LogException && p.Log.LogVerbose && p.Log.LogNormal && p.Log.LogError);
    EXPECT_FALSE(p.Log.LogShutdown);
    // 31 is 1 + 2 + 4 + 8 + 16, the five log types that are on. LogShutdown has no part in it.
    EXPECT_EQ(p.LogLevelMask, 31);
    // The load also hands the mask to the process-wide log, so both have to agree.
    EXPECT_EQ(KroLogMask(), (TKroLogTypes{kltDebug, kltException, kltVerbose, kltNormal, kltError}));

    EXPECT_EQ(p.Email.EmailDropFolder, In("Emails/Drop/Alarms"));
    EXPECT_EQ(p.Email.MailFromAddr, "velto-server@localhost");
    EXPECT_EQ(p.Email.MailCorvane, "velto-support@localhost");
    EXPECT_EQ(p.Email.SmsProviderMessageMedia, "sms.localhost");

    EXPECT_EQ(p.AutoClear.AutoClearMonitorSchedule, "hourly");
    EXPECT_EQ(p.AutoClear.AutoClearMonitorScheduleTimeOfDay, At(13, 0));
    EXPECT_EQ(p.AutoClear.AutoClearLockSchedule, "daily");
    EXPECT_EQ(p.AutoClear.AutoClearLockScheduleTimeOfDay, At(1, 0));
    EXPECT_TRUE(p.AutoClear.ScheduleEnabled);
    EXPECT_EQ(p.AutoClear.AutoClearAutoArchiveAge, 604800);
    EXPECT_EQ(p.R3302Alarms.R3302AlarmsPollingInterval, 60);
    EXPECT_EQ(p.R3302Alarms.R3302AlarmsCheckVersionPollingInterval, 60);
    // In the file this interval is in minutes, in the parameters in seconds: the default of 1 is
    // held as 60.
    EXPECT_EQ(p.TimeSync.TestInterval, 60);
    EXPECT_EQ(p.TimeSync.TimeWindowMin, At(13, 0));
    EXPECT_EQ(p.TimeSync.TimeWindowMax, At(15, 0));
    EXPECT_EQ(p.TimeSync.MaxDrift, 1);
    EXPECT_TRUE(p.DownloadSchedule.Enabled && p.DownloadSchedule.CheckLimits);
    EXPECT_EQ(p.DownloadSchedule.TimeOfDay, At(3, 0));
    EXPECT_EQ(p.DownloadSchedule.PollInterval, 15);
    EXPECT_TRUE(p.DownloadSchedule.MemoryDownloadScheduleNotifyClient);
    EXPECT_FALSE(p.DownloadSchedule.MemoryDownloadPersistCSV);
    // An absent key turns on minimum, average and maximum for all six quantities. A key that is
    // present but empty turns its three off.
    for (const TMinAvgMax *flags : {&p.ServiceDownloads.MBVoltage, &p.ServiceDownloads.MBImpedance,
                                    &p.ServiceDownloads.MBPostTemp, &p.ServiceDownloads.StrVoltage,
                                    &p.ServiceDownloads.StrCurrent, &p.ServiceDownloads.StrTemperature})
        EXPECT_TRUE(flags->Min && flags->Avg && flags->Max);
    EXPECT_TRUE(p.Heartbeat.HeartbeatEnabled);
    EXPECT_EQ(p.Heartbeat.HeartbeatSchedule, At(1, 0));
    EXPECT_TRUE(p.Monitor.RealTimeOptimizedRead);
    EXPECT_EQ(p.Monitor.MinimumR3302MaintenanceVersion, "2.3.1");
    EXPECT_EQ(p.Reports.ReportEventGroupTimeWindow, 15);
    EXPECT_FALSE(p.FileExport.Enabled);
    EXPECT_TRUE(p.FileExport.Meta && p.FileExport.ExportCSVData);

    // These two stay empty instead of becoming the program folder, while the folders after them
    // get a default below it.
    EXPECT_EQ(p.Directories.ReportServer, "");
    EXPECT_EQ(p.Directories.EmailServer, "");
    EXPECT_EQ(p.Directories.ReportServerData, In("Data"));
    EXPECT_EQ(p.Directories.Export, In("Exports/Complete"));
    EXPECT_EQ(p.Directories.ExportDownloads, In("Exports/Downloads"));
    EXPECT_EQ(p.Directories.ExportProcessing, In("Exports/Processing"));
    EXPECT_EQ(p.Directories.ExportControl, In("Exports/Control"));
    EXPECT_EQ(p.Directories.Downloads, In("Backups/Downloads"));
    EXPECT_EQ(p.Directories.Import, In("Imports"));
    EXPECT_EQ(p.Directories.Error, In("Error"));
    EXPECT_EQ(p.Directories.Log, In("LOG"));

    // Registers are numbered from 1 and the array is indexed by that number, so slot 0 is left
    // out.
    for (int n = 1; n <= TServerParameters::AlarmRegisterCount; ++n)
        EXPECT_EQ(p.AutoClearMethods[n], acmIgnore) << n;
    for (const std::string &text : p.EventTypeIgnore)
        EXPECT_EQ(text, "");

    // The check file is written even when there was no settings file to read, but a missing
    // credentials store is not created.
    EXPECT_TRUE(fs::exists(FTemp / "inicheckfile.txt"));
    EXPECT_FALSE(fs::exists(FTemp / "security.dat"));
}

// Puts many spellings into one file: section names in another case, hexadecimal numbers, several
// Boolean words, texts that are no number or time, and alarm and event numbers past the end. The
// assertions show which are read, which fall back to a default and which leave the old value.
TEST_F(ServerParametersTest, CraftedFileReadsEveryKindOfValue)
{
    WriteIni("[server]\n"
             "port=0x3A98\n"
             "Local_Host_Only=no\n"
             "THREADED CONNECT=0\n"
             "GLOBAL CS=Yes\n"
             "DATABASE=/srv/velto/plant.fdb\n"
             "JOB_MANAGER_MAXTHREADS=lots\n"
             "MODBUS_RETRIES=-3\n"
             "REALTIME_CACHE_AGE=\n"
             "R3300_ENCRYPTION_START_PORT=0x\n"
             "TRANSACTION_COUNT_THRESHOLD=0x80000000\n"
             "[STATUS SCHEDULE]\n"
             "PERMANENT_LOG_START_TIME_OF_DAY=7:05:09\n"
             "[LOG]\n"
             "LogDebug=FALSE\n"
             "LogVerbose=0\n"
             "LogShutdown=yes\n"
             "LogMapping=-1\n"
             "RewindLength=25\n"
             "[AUTO CLEAR]\n"
             "LOGGING=True\n"
             "AUTO_CLEAR_MONITOR_SCHEDULE=RAPID\n"
             "AUTO_CLEAR_MONITOR_SCHEDULE_TIME_OF_DAY=25:00\n"
             "AUTO_CLEAR_LOCK_SCHEDULE=Weekly\n"
             "ALARM_7_TYPE=system\n"
             "ALARM_8_TYPE=STRING\n"
             "ALARM_9_TYPE=IMPEDANCE\n"
             "ALARM_96_TYPE=INPUT\n"
             "ALARM_97_TYPE=SYSTEM\n"
             "EVENT_TYPE_0_IGNORE=Offline\n"
             "EVENT_TYPE_19_IGNORE=Memory full\n"
             "EVENT_TYPE_20_IGNORE=Beyond\n"
             "[R3302_ALARMS]\n"
             "R3302_ALARMS_POLLING_INTERVAL=5\n"
             "R3302_ALARMS_CHECK_VERSION_POLLING_INTERVAL=40000000\n"
             "[TIME SYNC]\n"
             "TEST_INTERVAL=5\n"
             "TIME_WINDOW_MIN=noon\n"
             "[DOWNLOAD SCHEDULE]\n"
             "TIME_OF_DAY=04:30\n"
             "MEMORY_DOWNLOAD_SCHEDULE_NOTIFY_CLIENT=false\n"
             "[SERVICE DOWNLOADS]\n"
             "MB_VOLTAGE=max, Min\n"
             "MB_IMPEDANCE=\n"
             "MB_POST_TEMP=\"avg\" average\n"
             "[DEBUGING]\n"
             "DOWNLOAD_MGR_THREAD_INTERVAL=30\n"
             "[DEBUGGING]\n"
             "SCHEDULE_CHECK_CONNECTIONS=FALSE\n"
             "[HEARTBEAT]\n"
             "HEARTBEAT_SCHEDULE=02:15\n"
             "[MONITOR]\n"
             "REAL_TIME_OPTIMIZED_READ=No\n");
    // A register whose text is not recognised keeps what it had.
    FParams.AutoClearMethods[7] = acmString;

    ASSERT_TRUE(Load());
    const auto &p = FParams;
    // 0x3A98 is 12288 + 2560 + 152, so hexadecimal numbers are accepted.
    EXPECT_EQ(p.Server.Port, 15000);
    EXPECT_FALSE(p.Server.LocalHostOnly);
    EXPECT_FALSE(p.Server.ThreadedConnect);
    EXPECT_TRUE(p.Server.GlobalCS);
    EXPECT_EQ(p.Server.Database, "localhost:/srv/velto/plant.fdb");
    // "lots" is no number and takes the default, as do the empty cache age and the bare "0x" of
    // the encryption port.
    EXPECT_EQ(p.Server.JobManagerMaxThreads, 50);
    // The -3 is raised to the lowest valid number, unlike a number above the range, which takes
    // the default of 2.
    EXPECT_EQ(p.Server.ModbusRetries, 1) << "fewer than one attempt is taken as one";
    EXPECT_EQ(p.Server.RealtimeCacheAge, 4);
    EXPECT_EQ(p.Server.R3300EncryptionStartPort, 10443);
    // 0x80000000 is 2147483648, one more than a signed 32-bit integer holds, so the default
    // stands.
    EXPECT_EQ(p.Server.TransactionCountThreshold, 2040109465);
    EXPECT_EQ(p.StatusSchedule.PermanentLogStartTimeOfDay, At(7, 5, 9));

    EXPECT_FALSE(p.Log.LogDebug);
    EXPECT_FALSE(p.Log.LogVerbose);
    EXPECT_TRUE(p.Log.LogShutdown);
    // -1 is read as true, the same form in which the check file shows it.
    EXPECT_TRUE(p.Log.LogMapping);
    EXPECT_EQ(p.Log.RewindLength, 25);
    // Debug and verbose are off, which takes 1 and 4 from the full 31. LogShutdown and LogMapping
    // are on and add no bit.
    EXPECT_EQ(p.LogLevelMask, 2 | 8 | 16);
    EXPECT_EQ(KroLogMask(), (TKroLogTypes{kltException, kltNormal, kltError}));

    EXPECT_TRUE(p.AutoClear.Logging);
    EXPECT_EQ(p.AutoClear.AutoClearMonitorSchedule, "rapid");
    // "25:00" is no time of day. The result is 03:00, not the 13:00 that an absent key gives with
    // the hourly schedule.
    EXPECT_EQ(p.AutoClear.AutoClearMonitorScheduleTimeOfDay, At(3, 0));
    EXPECT_EQ(p.AutoClear.AutoClearLockSchedule, "weekly");
    // The file has "system" in small letters, which is not recognised although "SYSTEM" would be.
    // Schedule names, by contrast, are accepted in mixed case and stored in small letters.
    EXPECT_EQ(p.AutoClearMethods[7], acmString);
    EXPECT_EQ(p.AutoClearMethods[8], acmString);
    EXPECT_EQ(p.AutoClearMethods[9], acmImpedance);
    EXPECT_EQ(p.AutoClearMethods[10], acmIgnore);
    // The file also names alarm 97 and event type 20, one past the highest numbers checked here;
    // the load has to succeed in spite of them.
    EXPECT_EQ(p.AutoClearMethods[96], acmInput);
    EXPECT_EQ(p.EventTypeIgnore[0], "Offline");
    EXPECT_EQ(p.EventTypeIgnore[19], "Memory full");
    EXPECT_EQ(p.EventTypeIgnore[1], "");

    // Minutes become seconds, so 5 gives 300. In the other key 40000000 minutes would be
    // 2400000000 seconds, more than a 32-bit integer holds, and the default of 60 is used.
    EXPECT_EQ(p.R3302Alarms.R3302AlarmsPollingInterval, 300);
    EXPECT_EQ(p.R3302Alarms.R3302AlarmsCheckVersionPollingInterval, 60);
    EXPECT_EQ(p.TimeSync.TestInterval, 300);
    // "noon" is no time. This key then holds a zero date-time, which is midnight, and not the
    // 13:00 of an absent key.
    EXPECT_EQ(p.TimeSync.TimeWindowMin, TDateTime());
    EXPECT_EQ(p.TimeSync.TimeWindowMax, At(15, 0));
    EXPECT_EQ(p.DownloadSchedule.TimeOfDay, At(4, 30));
    EXPECT_FALSE(p.DownloadSchedule.MemoryDownloadScheduleNotifyClient);

    const auto &sd = p.ServiceDownloads;
    // "max, Min" shows that order and case do not matter and that a statistic not named is turned
    // off.
    EXPECT_TRUE(sd.MBVoltage.Min && !sd.MBVoltage.Avg && sd.MBVoltage.Max);
    EXPECT_TRUE(!sd.MBImpedance.Min && !sd.MBImpedance.Avg && !sd.MBImpedance.Max);
    // The quoted "avg" counts, while "average" is not one of the three words and adds nothing.
    EXPECT_TRUE(!sd.MBPostTemp.Min && sd.MBPostTemp.Avg && !sd.MBPostTemp.Max);
    // This key is not in the file, so its three statistics are on, next to the empty MB_IMPEDANCE
    // whose three are off.
    EXPECT_TRUE(sd.StrCurrent.Min && sd.StrCurrent.Avg && sd.StrCurrent.Max);

    // This key is read from [DEBUGING] and the next one from [DEBUGGING]. Both spellings are in
    // use, so correcting either in the reader would lose keys of existing files.
    EXPECT_EQ(p.Debugging.DownloadMgrThreadInterval, 30);
    EXPECT_FALSE(p.Debugging.ScheduleCheckConnections);
    EXPECT_EQ(p.Heartbeat.HeartbeatSchedule, At(2, 15));
    EXPECT_FALSE(p.Monitor.RealTimeOptimizedRead);
}

TEST_F(ServerParametersTest, TheFileIsReadOnceForAllItsKeys)
{
    // A long line costs once, not once per key.
    WriteIni("[SERVER]\nPORT=15000\n[NOTES]\nTEXT=" + std::string(1024 * 1024, 'x') + "\n");
    // Set up after WriteIni and before Load, so that it counts the opens of the load and not the
    // one that wrote the file.
    TFileOpenCounter opens(FTemp / "CvMonitorServer.ini");
    ASSERT_TRUE(Load());
    EXPECT_EQ(FParams.Server.Port, 15000);
    EXPECT_EQ(opens.Count(), 1);
}

// Compares two loads by their check files, the first without a settings file, the second with the
// keys present but empty. The lines have to be the same apart from those where an empty value has
// a meaning of its own. A key added to the settings is covered here once it is put into the text
// below.
TEST_F(ServerParametersTest, EmptyValuesTakeTheDefaultsUnlessEmptyMeansSomething)
{
    ASSERT_TRUE(Load());
    // Taken now because the second load overwrites the check file.
    const std::vector<std::string> defaults = Lines(CheckFile());

    WriteIni("[SERVER]\nPORT=\nDATABASE=\nJOB_MANAGER_MAXTHREADS=\nMODBUS_RETRIES=\nREALTIME_CACHE_AGE=\n"
             "TRANSACTION_COUNT_THRESHOLD=\nCALL_TLS_MIN_VERSION=\nWATCHDOG_ACCOUNT_NAME=\nCALL_MAX_CONNECTIONS=\n"
             "CALL_MAX_PACKET_MB=\n"
             "[STATUS SCHEDULE]\nREADING_STATUS_LEGACY_VERSIONS=\nPERMANENT_LOG_START_TIME_OF_DAY=\n"
             "READING_STATUS_PASSES=\n"
             "[MONITOR SEARCH]\nBROADCAST_GAP=\nSLEEP=\n"
             "[EMAIL]\nMAIL_FROM_ADDR_DES=\nMAIL_FROM_ADDR=\nMAIL_SUBJECT_HDR=\nMAIL_CORVANE=\n"
             "SMS_PROVIDER_MESSAGEMEDIA=\n"
             "[COMMUNICATIONS]\nCHECKR3KLINK_INTERVAL=\nDISCHARGE_COUNT_LIMIT=\n"
             "[AUTO CLEAR]\nAUTO_CLEAR_MONITOR_SCHEDULE=\nAUTO_CLEAR_MONITOR_SCHEDULE_TIME_OF_DAY=\n"
             "AUTO_CLEAR_LOCK_SCHEDULE=\nAUTO_CLEAR_LOCK_SCHEDULE_TIME_OF_DAY=\nTHREAD_COUNT=\nALARM_5_TYPE=\n"
             "[LOG CLEAN]\nLOG_CLEAN_FILTER=\nLOG_CLEAN_INTERVAL=\n"
             "[R3302_ALARMS]\nR3302_ALARMS_POLLING_INTERVAL=\n"
             "[TIME SYNC]\nTEST_INTERVAL=\nTIME_WINDOW_MIN=\nTIME_WINDOW_MAX=\nMAX_DRIFT=\n"
             "[DOWNLOAD SCHEDULE]\nTIME_OF_DAY=\nPOLL_INTERVAL=\n"
             "[SERVICE DOWNLOADS]\nMB_VOLTAGE=\n"
             "[DEBUGING]\nDOWNLOAD_MGR_THREAD_INTERVAL=\n"
             "[DIRECTORIES]\nLOG=\nReportServer=\n"
             "[HEARTBEAT]\nHEARTBEAT_SCHEDULE=\n"
             "[MONITOR]\nMINIMUM_R3302_VERSION=\nMINIMUM_R3302_MAINTENANCE_VERSION=\n");
    // A fresh object: FParams already holds the defaults of the first load, which would hide a key
    // that the second load had merely left alone.
    TServerParameters p;
    const auto osLog = [this](const std::string &text) { FOSLog.push_back(text); };
    ASSERT_TRUE(InitialiseSettings(p, FTemp.Path().string(), osLog));
    EXPECT_TRUE(FOSLog.empty());

    EXPECT_EQ(p.Server.Database, "localhost:/var/lib/velto/velto.fdb");
    EXPECT_EQ(p.AutoClear.AutoClearLockScheduleTimeOfDay, At(1, 0));
    EXPECT_EQ(p.AutoClearMethods[5], acmIgnore);
    EXPECT_EQ(p.Monitor.MinimumR3302Version, "2.3.1");
    // Where empty has a meaning of its own it keeps it: no sender name, none
    // of the statistics, the program folder itself, no report server.
    EXPECT_EQ(p.Email.MailFromAddrDes, "");
    EXPECT_FALSE(p.ServiceDownloads.MBVoltage.Min || p.ServiceDownloads.MBVoltage.Avg ||
                 p.ServiceDownloads.MBVoltage.Max);
    // An empty LOG is joined to the program folder and gives the folder itself, where an absent
    // key gives "LOG" below it.
    EXPECT_EQ(p.Directories.Log, In(""));
    EXPECT_EQ(p.Directories.ReportServer, "");

    // Every other value is the one of a file without the keys.
    std::vector<std::string> expected = defaults;
    // Changes the default lines where empty means something else. A voltage line such as
    // "SERVICE_DOWNLOAD_MB_VOLTAGE_...:-1" is cut after its colon and gets a 0 for off.
    for (std::string &line : expected) {
        if (line.starts_with("Alarm From Address Description: "))
            line = "Alarm From Address Description: ";
        else if (line.starts_with("SERVICE_DOWNLOAD_MB_VOLTAGE_"))
            line = line.substr(0, line.find(':') + 1) + "0";
    }
    // Compares the complete lists, so a line that is missing, added or moved fails too.
    EXPECT_EQ(Lines(CheckFile()), expected);
}

// Tries numbers at and just past the limits of several keys and checks both the stored value and
// the log line. The values are written in the file's unit and expected in the stored one: 34560
// minutes of TEST_INTERVAL are expected as 2073600 seconds.
TEST_F(ServerParametersTest, NumbersOutOfRangeTakeTheDefaultWithALogLine)
{
    using TField = int (*)(const TServerParameters &);
    // Lambdas without a capture convert to plain function pointers, so a row of the table can
    // carry the field that it checks.
    const TField port = [](const TServerParameters &p) { return p.Server.Port; };
    const TField retries = [](const TServerParameters &p) { return p.Server.ModbusRetries; };
    const TField jobThreads = [](const TServerParameters &p) { return p.Server.JobManagerMaxThreads; };
    const TField threshold = [](const TServerParameters &p) { return p.Server.TransactionCountThreshold; };
    const TField testInterval = [](const TServerParameters &p) { return p.TimeSync.TestInterval; };
    const TField linkInterval = [](const TServerParameters &p) { return p.Communications.CheckR3kLinkInterval; };
    const TField threads = [](const TServerParameters &p) { return p.AutoClear.ThreadCount; };
    const TField rewind = [](const TServerParameters &p) { return p.Log.RewindLength; };
    const TField connections = [](const TServerParameters &p) { return p.Server.CallMaxConnections; };
    const TField packet = [](const TServerParameters &p) { return p.Server.CallMaxPacketMB; };
    // Sixty digits are too many for a 64-bit integer and also more than the log shows: the line
    // has the first 40 and then three dots.
    const std::string manyNines(60, '9');
    // The default in a log line is in the file's unit, so TEST_INTERVAL logs 1 where 60 is stored.
    // A control character in the value is logged as a question mark, as the tab in THREAD_COUNT
    // shows.
    struct {
        std::string section, key, value;
        TField field;
        int expected;
        // Empty: no line.
        std::string line;
    } const cases[] = {
        {"SERVER", "PORT", "1", port, 1, ""},
        {"SERVER", "PORT", "0", port, 14000, "[SERVER] PORT 0 is less than 1; 14000 is used"},
        {"SERVER", "PORT", "65535", port, 65535, ""},
        {"SERVER", "PORT", "65536", port, 14000, "[SERVER] PORT 65536 is more than 65535; 14000 is used"},
        {"SERVER", "PORT", "0x7FFFFFFF", port, 14000, "[SERVER] PORT 0x7FFFFFFF is more than 65535; 14000 is used"},
        {"SERVER", "PORT", manyNines, port, 14000,
         "[SERVER] PORT " + manyNines.substr(0, 40) + "... is more than 65535; 14000 is used"},
        {"SERVER", "MODBUS_RETRIES", "10", retries, 10, ""},
        {"SERVER", "MODBUS_RETRIES", "11", retries, 2, "[SERVER] MODBUS_RETRIES 11 is more than 10; 2 is used"},
        {"SERVER", "MODBUS_RETRIES", "99999999999", retries, 2,
         "[SERVER] MODBUS_RETRIES 99999999999 is more than 10; 2 is used"},
        {"SERVER", "JOB_MANAGER_MAXTHREADS", "85", jobThreads, 85, ""},
        {"SERVER", "JOB_MANAGER_MAXTHREADS", "86", jobThreads, 50,
         "[SERVER] JOB_MANAGER_MAXTHREADS 86 is more than 85; 50 is used"},
        {"SERVER", "TRANSACTION_COUNT_THRESHOLD", "-1", threshold, 2040109465,
         "[SERVER] TRANSACTION_COUNT_THRESHOLD -1 is less than 0; 2040109465 is used"},
        {"TIME SYNC", "TEST_INTERVAL", "34560", testInterval, 34560 * 60, ""},
        {"TIME SYNC", "TEST_INTERVAL", "34561", testInterval, 60,
         "[TIME SYNC] TEST_INTERVAL 34561 is more than 34560; 1 is used"},
        {"COMMUNICATIONS", "CHECKR3KLINK_INTERVAL", "0", linkInterval, 60,
         "[COMMUNICATIONS] CHECKR3KLINK_INTERVAL 0 is less than 1; 60 is used"},
        {"AUTO CLEAR", "THREAD_COUNT", "lo\tts", threads, 3,
         "[AUTO CLEAR] THREAD_COUNT 'lo?ts' is not a number; 3 is used"},
        {"SERVER", "CALL_MAX_CONNECTIONS", "1", connections, 1, ""},
        {"SERVER", "CALL_MAX_CONNECTIONS", "0", connections, 32,
         "[SERVER] CALL_MAX_CONNECTIONS 0 is less than 1; 32 is used"},
        {"SERVER", "CALL_MAX_CONNECTIONS", "85", connections, 85, ""},
        {"SERVER", "CALL_MAX_CONNECTIONS", "86", connections, 32,
         "[SERVER] CALL_MAX_CONNECTIONS 86 is more than 85; 32 is used"},
        {"SERVER", "CALL_MAX_PACKET_MB", "1", packet, 1, ""},
        {"SERVER", "CALL_MAX_PACKET_MB", "0", packet, 256, "[SERVER] CALL_MAX_PACKET_MB 0 is less than 1; 256 is used"},
        {"SERVER", "CALL_MAX_PACKET_MB", "4095", packet, 4095, ""},
        {"SERVER", "CALL_MAX_PACKET_MB", "4096", packet, 256,
         "[SERVER] CALL_MAX_PACKET_MB 4096 is more than 4095; 256 is used"},
        {"LOG", "RewindLength", "100000", rewind, 100000, ""},
        {"LOG", "RewindLength", "100001", rewind, 0, "[LOG] RewindLength 100001 is more than 100000; 0 is used"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key + "=" + c.value);
        WriteIni("[" + c.section + "]\n" + c.key + "=" + c.value + "\n");
        // Fresh for each row, so a value left by the row before cannot pass for the default.
        TServerParameters p;
        ASSERT_TRUE(InitialiseSettings(p, FTemp.Path().string(), [](const std::string &) {}));
        EXPECT_EQ(c.field(p), c.expected);
        // DailyLog also stops the writer, which has to happen before its folder is removed below.
        const std::string log = DailyLog();
        // A row without a line checks that no message has the key's name after a closing bracket,
        // the form that the range messages share. For PORT this looks for "] PORT ".
        if (c.line.empty())
            EXPECT_EQ(log.find("] " + c.key + " "), std::string::npos) << log;
        else
            EXPECT_NE(log.find(c.line), std::string::npos) << log;
        // Rows run on one day share a file name, so the old log has to go before the next row
        // searches its own.
        fs::remove_all(FTemp / "LOG");
    }
}

// A file that is there but cannot be read whole (empty, damaged, cut
// short) ends the load before any key is taken from it, as a bad Boolean
// does: it would otherwise start the server on the defaults, the default
// database included.
TEST_F(ServerParametersTest, AFileThatCannotBeReadWholeEndsTheLoad)
{
    using namespace std::string_literals;
    const std::string head = "; settings\n[SERVER]\nPORT=15000\nDATABASE=/srv/velto/plant.fdb\n";
    const struct {
        const char *Case;
        std::string Text;
        std::string Error;
    } cases[] = {
        {"empty", "", "CvMonitorServer.ini is empty: it holds no section"},
        {"blanks and comments only", "\n  \r\n; nothing else\n", "CvMonitorServer.ini is empty: it holds no section"},
        {"NUL bytes after the database", head + std::string(512, '\0'),
         "CvMonitorServer.ini line 5: control characters such as NUL bytes; the file is damaged"},
        {"binary data after the database", head + "\x89PNG\r\n\x1A\n\x01\x02\xFF\n"s,
         "CvMonitorServer.ini line 6 (and 1 more): control characters such as NUL bytes; the file is damaged"},
        {"a line that is no key", head + "[LOG]\nLogShutdown=No\nthis is not a key\n",
         "CvMonitorServer.ini line 7: neither a section, a key in a section nor a comment"},
        {"a key before any section", "PORT=15000\n" + head + "PORT9\n",
         "CvMonitorServer.ini line 1 (and 1 more): neither a section, a key in a section nor a comment"},
        {"cut before the database", "; settings\n[SERVER]\nPORT=15000\nDATAB",
         "CvMonitorServer.ini ends within its last line; the file is cut short"},
        {"cut after the database", head + "[LOG]\nLogShut",
         "CvMonitorServer.ini ends within its last line; the file is cut short"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        WriteIni(c.Text);
        TServerParameters p;
        std::vector<std::string> osLog;
        EXPECT_FALSE(InitialiseSettings(p, FTemp.Path().string(), [&](const std::string &text) { osLog.push_back(text); }));
        // Compares the complete list: the general message first, then the reason, and nothing
        // after it.
        EXPECT_EQ(osLog, (std::vector<std::string>{ReadError, c.Error}));
        // 14000 and a path without "localhost:" are the built-in values. They show that not even
        // the PORT=15000 ahead of the damage was taken.
        EXPECT_EQ(p.Server.Port, 14000);
        EXPECT_EQ(p.Server.Database, "/var/lib/velto/velto.fdb");
        // The load ends before it writes the check file or makes the log folder, so nothing has to
        // be cleaned up between the rows.
        EXPECT_FALSE(fs::exists(FTemp / "inicheckfile.txt"));
        EXPECT_FALSE(fs::exists(FTemp / "LOG"));
    }

    // Whole: read, with or without CR, a byte order mark and tabs.
    for (const std::string &text : {head, "\xEF\xBB\xBF[SERVER]\r\nPORT=\t15000\r\n"s}) {
        WriteIni(text);
        TServerParameters p;
        EXPECT_TRUE(InitialiseSettings(p, FTemp.Path().string(), [](const std::string &) {})) << text;
        EXPECT_EQ(p.Server.Port, 15000);
        // These loads succeed and start a writer, which must be stopped before the next round
        // loads again.
        StopLogWriter();
    }
}

// Compares the beginning of the check file line by line and looks up some later lines by their
// text. The formats are uneven, with a colon, a blank or neither before the value and Booleans as
// -1 or as Yes, so the expected texts have to be kept exactly.
TEST_F(ServerParametersTest, CheckFileListsTheValuesAsRead)
{
    // TIME_WINDOW_MIN=bad is held as a zero date-time, which prints as the bare date 30/12/1899
    // without a time. The MAX_DRIFT of 2 is counted in days from that date and prints as
    // 01/01/1900.
    WriteIni("[SERVER]\nPORT=15000\nLOCAL_HOST_ONLY=FALSE\nGLOBAL_USER=1\nDATABASE=/srv/velto/plant.fdb\n"
             "GLOBAL CS=false\nDOMAIN_NAME=PLANT\nDOMAIN_SECURITY_GROUP=Operators\nSERVER_LOCATION=Hall 3\n"
             "SERVER_COUNTRY=NZ\nCALL_TLS_MIN_VERSION=1.1\nWATCHDOG_ACCOUNT_NAME=Plant-Watch\n"
             "CALL_MAX_CONNECTIONS=20\nCALL_MAX_PACKET_MB=64\n"
             "[EMAIL]\nEMAIL_DROPFOLDER=/var/spool/velto/drop\nEMAIL_PER_SITE=yes\nMAIL_FROM_ADDR_DES=Plant Server\n"
             "[COMMUNICATIONS]\nDISCHARGE_COUNT_LIMIT=7\n"
             "[TIME SYNC]\nTIME_WINDOW_MIN=bad\nMAX_DRIFT=2\n"
             "[AUTO CLEAR]\nALARM_2_TYPE=SYSTEM\nALARM_3_TYPE=NORMAL\nEVENT_TYPE_4_IGNORE=Door open\n");
    ASSERT_TRUE(Load());

    const std::string text = CheckFile();
    // Lines end in a plain LF, and the last line has one too.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const std::vector<std::string> lines = Lines(text);
    // Numbered Booleans are -1 for true and 0 for false. The token and password lines say whether
    // a value is set and do not show it. The account name is expected in capitals although the
    // file has mixed case.
    const std::vector<std::string> firstGroups = {
        "RPM_PORT: 15000",
        "RPM_LOCAL_HOST_ONLY: 0",
        "RPM_GLOBAL_USER: -1",
        "Database Path: localhost:/srv/velto/plant.fdb",
        "THREADED CONNECT-1",
        "Queue Modbus requests-1",
        "Modbus Retries:2",
        "REALTIME_CACHE_AGE:4",
        "GLOBAL CS:0",
        "Device input Cache:-1",
        "ALTOODB_ENABLED:-1",
        "Use Nagle:0",
        "R3300_ENCRYPTION_ENABLED:0",
        "R3300_ENCRYPTION_START_PORT:10443",
        "ADD_SITE_MAX_DOWNLOADS_PER_DAY:1",
        "TRANSACTION_COUNT_THRESHOLD:2040109465",
        "IPV6_SUPPORT:-1",
        "HTTP_AUTHORIZATION_TOKEN:0",
        "TLS_VALIDATE_CONTROLLER_CERTIFICATE:0",
        "DOMAIN_ENABLED: 0",
        "DOMAIN_NAME: PLANT",
        "DOMAIN_SECURITY_GROUP: Operators",
        "SERVER_LOCATION: Hall 3",
        "SERVER_COUNTRY: NZ",
        "CALL_TLS_MIN_VERSION: 1.1",
        "WATCHDOG_ACCOUNT_NAME: PLANT-WATCH",
        "WATCHDOG_PASSWORD:0",
        "CALL_MAX_CONNECTIONS: 20",
        "CALL_MAX_PACKET_MB: 64",
        "",
        "Alarm From Address Description: Plant Server",
        "Alarm From Address: velto-server@localhost",
        "Mail Subject Header: Velto Server Alarm",
        "Email Dropfolder:  /var/spool/velto/drop",
        "Email Per Site:-1",
        "SMS Email Address: ",
        "SMS Provide Message Media domain:  sms.localhost",
        "MAIL_DOWNLOADED_MEMORY 0",
        "MAIL_CORVANE velto-support@localhost",
        "READING_STATUS_PASSES 3",
        "",
        "Check monitor interval: 60",
        "Check string status interval: 60",
        "Discharge count limit: 7",
        "",
        "Download Manager Interval: 900",
        "Synch time enabled: Yes",
        "Synch time Interval: 24",
        "",
        "ALARM_WEBSOCKET_ALLOWED:-1",
        "DASHBOARD_END_STAGE:0",
        "",
    };
    // Ends the test when the file is too short, as the loop would otherwise read past the end of
    // the lines.
    ASSERT_GE(lines.size(), firstGroups.size());
    for (std::size_t i = 0; i < firstGroups.size(); ++i)
        EXPECT_EQ(lines[i], firstGroups[i]) << "line " << i + 1;

    // Times of day in both forms; the drift is shown as a date-time too.
    for (const char *line :
         {"Reading Status permanent log time of day: 01:00:00", "HEARTBEAT_SCHEDULE 30/12/1899 01:00:00",
          "TIME_SYNC_WINDOW_START 30/12/1899", "TIME_SYNC_WINDOW_END 30/12/1899 15:00:00",
          "TIME_SYNC_MAX_DRIFT 01/01/1900", "Memory download schedule time of day: 03:00:00",
          "AUTO_CLEAR_MONITOR_SCHEDULE_TIME_OF_DAY 30/12/1899 13:00:00", "SERVICE_DOWNLOAD_STR_TEMP_MAX:-1"})
        EXPECT_TRUE(HasCheckLine(line)) << line;
    EXPECT_TRUE(HasCheckLine("Executable path: " + In("")));

    // The alarm lines follow the R3302 lines and close their group.
    const auto start = std::find(lines.begin(), lines.end(), "R3302_ALARMS_VERSION_CHECK_POLLING_INTERVAL: 60");
    ASSERT_NE(start, lines.end());
    // The highest line read below is start[98], which needs 99 lines counted from start.
    ASSERT_GE(lines.end() - start, 99);
    EXPECT_EQ(*(start - 1), "R3302_ALARMS_POLLING_INTERVAL: 60");
    // The alarm lines follow directly, so start[n] is the line of alarm n, up to 96.
    EXPECT_EQ(start[1], "ALARM_1_TYPE=AUTO_CLEAR_METHOD_IGNORE");
    EXPECT_EQ(start[2], "ALARM_2_TYPE=AUTO_CLEAR_METHOD_SYSTEM");
    EXPECT_EQ(start[3], "ALARM_3_TYPE=AUTO_CLEAR_METHOD_NORMAL");
    EXPECT_EQ(start[96], "ALARM_96_TYPE=AUTO_CLEAR_METHOD_IGNORE");
    // Event type 4 comes straight after the last alarm: types without a text, here 0 to 3, get no
    // line.
    EXPECT_EQ(start[97], "EVENT_TYPE_4_IGNORE=Door open");
    EXPECT_EQ(start[98], "");
    EXPECT_EQ(lines.back(), "LogConnectMgrTick 0");
}

// R3300 connections get their settings from the parameters as loaded; the
// socket logging switch is followed while they run.
TEST_F(ServerParametersTest, ControllerLinkSettingsComeFromTheParameters)
{
    WriteIni("[SERVER]\n"
             "MODBUS_RETRIES=3\n"
             "MODBUS_NAGLE=true\n"
             "R3300_ENCRYPTION_ENABLED=true\n"
             "R3300_ENCRYPTION_START_PORT=20443\n"
             "TLS_VALIDATE_CONTROLLER_CERTIFICATE=true\n"
             "TLS_CONTROLLER_CA_FILE=/etc/velto/controllers.pem\n"
             "[DEBUGING]\n"
             "MODBUS_LOGGING=TRUE\n");
    ASSERT_TRUE(Load());
    const TModBLinkSettings settings = ModBLinkSettingsFromServerParameters(FParams);
    EXPECT_EQ(settings.Retries, 3);
    EXPECT_TRUE(settings.Nagle);
    EXPECT_TRUE(settings.EncryptionEnabled);
    EXPECT_EQ(settings.EncryptionStartPort, 20443);
    EXPECT_TRUE(settings.ValidateCertificates);
    EXPECT_EQ(settings.CAFile, "/etc/velto/controllers.pem");
    EXPECT_TRUE(settings.ModbusLogging);
    // Ends the test on a null pointer, because the next lines follow it.
    ASSERT_NE(settings.LogSocket, nullptr);
    EXPECT_FALSE(*settings.LogSocket);
    // Changed after the settings were made. The new value shows through the pointer just because
    // it leads to FParams itself and not to a copy.
    FParams.Log.LogSocket = true;
    EXPECT_TRUE(*settings.LogSocket);
}

// R3302 connections get theirs too, the token from the credentials store.
TEST_F(ServerParametersTest, R3302LinkSettingsComeFromTheParameters)
{
    {
        // The inner block ends the store object once it is saved, before Load reads the same file.
        TVeltoSecurity store(FTemp.File("security.dat"));
        store.WriteData(VeltoSecuritySlot::R3302AuthorizationToken, "store-token-4e2a");
        store.SaveToFile();
    }
    WriteIni("[SERVER]\n"
             "TLS_VALIDATE_CONTROLLER_CERTIFICATE=true\n"
             "TLS_CONTROLLER_CA_FILE=/etc/velto/controllers.pem\n"
             "R3302_MAX_RESPONSE_MB=3\n");
    ASSERT_TRUE(Load());
    const TR3302LinkSettings settings = R3302LinkSettingsFromServerParameters(FParams);
    EXPECT_EQ(settings.AuthorizationToken, "store-token-4e2a");
    EXPECT_TRUE(settings.ValidateCertificate);
    EXPECT_EQ(settings.CAFile, "/etc/velto/controllers.pem");
    // The file gives the limit in MiB and the settings hold bytes: 3 becomes 3145728.
    EXPECT_EQ(settings.MaxResponseSize, 3u * 1024 * 1024);
    EXPECT_EQ(settings.ProgramFolder, In(""));
    EXPECT_FALSE(settings.VeltoVersion.empty());
    // Compares addresses, not values, so a copy of the switch would fail even while both are
    // equal.
    EXPECT_EQ(settings.LogSocket, &FParams.Log.LogSocket);

    // Out of its range, or absent: 256 MiB.
    for (const char *text : {"R3302_MAX_RESPONSE_MB=0\n", "R3302_MAX_RESPONSE_MB=4096\n", ""}) {
        SCOPED_TRACE(text);
        WriteIni(std::string("[SERVER]\n") + text);
        // Fresh parameters, so the 3 MiB from the file above cannot stay behind when a key is
        // refused or absent.
        TServerParameters params;
        ASSERT_TRUE(InitialiseSettings(params, FTemp.Path().string(), [](const std::string &) {}));
        EXPECT_EQ(R3302LinkSettingsFromServerParameters(params).MaxResponseSize, 256u * 1024 * 1024);
    }
}

// The store and the settings file hold different tokens, so the value found afterwards tells which
// of them was used.
TEST_F(ServerParametersTest, TokenComesFromTheCredentialsStoreOnly)
{
    {
        TVeltoSecurity store(FTemp.File("security.dat"));
        store.WriteData(VeltoSecuritySlot::R3302AuthorizationToken, "store-token-6d1f");
        store.SaveToFile();
    }
    WriteIni("[SERVER]\nHTTP_AUTHORIZATION_TOKEN=ini-token-93ab\n");
    ASSERT_TRUE(Load());

    EXPECT_EQ(FParams.Server.HttpAuthorizationToken, "store-token-6d1f");
    EXPECT_TRUE(HasCheckLine("HTTP_AUTHORIZATION_TOKEN:-1"));
    // Both tokens contain "token-", so one search shows that neither got into the check file.
    EXPECT_EQ(CheckFile().find("token-"), std::string::npos);
}

// Loads first without a store, which leaves the password empty, and then with a store and a
// different password in the settings file. The second load uses its own parameters, so nothing of
// the first can stand in for a value that was not read.
TEST_F(ServerParametersTest, WatchdogPasswordComesFromTheCredentialsStoreOnly)
{
    WriteIni("[SERVER]\nWATCHDOG_ACCOUNT_NAME=watch\n");
    ASSERT_TRUE(Load());
    // The account name is put in capitals as it is read.
    EXPECT_EQ(FParams.Server.WatchdogAccountName, "WATCH");
    EXPECT_EQ(FParams.Server.WatchdogPassword, "");
    EXPECT_TRUE(HasCheckLine("WATCHDOG_PASSWORD:0"));

    {
        TVeltoSecurity store(FTemp.File("security.dat"));
        store.WriteData(VeltoSecuritySlot::WatchdogPassword, "watch-secret-5c8e");
        store.SaveToFile();
    }
    WriteIni("[SERVER]\nWATCHDOG_PASSWORD=ini-secret-93ab\n");
    TServerParameters p;
    ASSERT_TRUE(InitialiseSettings(p, FTemp.Path().string(), [](const std::string &) {}));
    EXPECT_EQ(p.Server.WatchdogPassword, "watch-secret-5c8e");
    // The second file has no account name, so the default is back instead of "WATCH".
    EXPECT_EQ(p.Server.WatchdogAccountName, "GUARDIAN");
    EXPECT_TRUE(HasCheckLine("WATCHDOG_PASSWORD:-1"));
    // "secret-" is common to the store's password and the one in the file, so neither may show up.
    EXPECT_EQ(CheckFile().find("secret-"), std::string::npos);
}

// Each row has a text, the version it leads to, the check file's line and whether a notice is
// logged. A text that is none of the three, even "1.3", gives 1.2. The empty text does the same
// but counts as not set and is logged without a notice.
TEST_F(ServerParametersTest, TheLowestTLSVersionIsOneOfThreeAndElseTheStrictest)
{
    const struct {
        const char *Value;
        TTlsVersion Version;
        const char *CheckLine;
        bool Notice;
    } cases[] = {
        {"1.0", TTlsVersion::Tls10, "CALL_TLS_MIN_VERSION: 1.0", false},
        {"1.1", TTlsVersion::Tls11, "CALL_TLS_MIN_VERSION: 1.1", false},
        {"1.2", TTlsVersion::Tls12, "CALL_TLS_MIN_VERSION: 1.2", false},
        {"", TTlsVersion::Tls12, "CALL_TLS_MIN_VERSION: 1.2", false},
        {"1.3", TTlsVersion::Tls12, "CALL_TLS_MIN_VERSION: 1.2", true},
        {"TLS1.0", TTlsVersion::Tls12, "CALL_TLS_MIN_VERSION: 1.2", true},
        {"1", TTlsVersion::Tls12, "CALL_TLS_MIN_VERSION: 1.2", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Value);
        WriteIni(std::string("[SERVER]\nCALL_TLS_MIN_VERSION=") + c.Value + "\n");
        TServerParameters p;
        ASSERT_TRUE(InitialiseSettings(p, FTemp.Path().string(), [](const std::string &) {}));
        EXPECT_EQ(p.Server.CallTLSMinVersion, c.Version);
        EXPECT_TRUE(HasCheckLine(c.CheckLine));
        const std::string notice =
            std::string("[SERVER] CALL_TLS_MIN_VERSION '") + c.Value + "' is not 1.0, 1.1 or 1.2; 1.2 is used";
        // Comparing with the flag tests both directions: a missing notice fails, and so does one
        // for a row that should have none.
        EXPECT_EQ(DailyLog().find(notice) != std::string::npos, c.Notice);
        fs::remove_all(FTemp / "LOG");
    }
}

// Cuts the credentials store in half next to a good settings file. The load has to fail, put the
// store's path in its first message, leave out the message about the settings file and keep the
// damaged store as it is.
TEST_F(ServerParametersTest, DamagedCredentialsStoreIsNamedFirst)
{
    {
        TVeltoSecurity store(FTemp.File("security.dat"));
        store.WriteData(VeltoSecuritySlot::R3302AuthorizationToken, "store-token-6d1f");
        store.SaveToFile();
    }
    // The shortened bytes are kept for comparison with the file after the load.
    std::string bytes = ReadWholeFile(FTemp / "security.dat");
    bytes.resize(bytes.size() / 2);
    WriteWholeFile(FTemp / "security.dat", bytes);
    WriteIni("[SERVER]\nPORT=15000\n");
    EXPECT_FALSE(Load());

    ASSERT_FALSE(FOSLog.empty());
    EXPECT_NE(FOSLog[0].find("The credentials store " + In("security.dat")), std::string::npos) << FOSLog[0];
    EXPECT_EQ(std::find(FOSLog.begin(), FOSLog.end(), ReadError), FOSLog.end()) << "the settings file is fine";
    // A load that replaced the store with a new one would destroy what could still be recovered
    // from it, so the bytes must be unchanged.
    EXPECT_EQ(ReadWholeFile(FTemp / "security.dat"), bytes);
}

// The load succeeds, but the file has three entries that are ignored or corrected. Their notices
// go to the daily log, so the test reads the log and not FOSLog.
TEST_F(ServerParametersTest, NoticesAboutTheFileReachTheLog)
{
    WriteIni("[SERVER]\nHTTP_AUTHORIZATION_TOKEN=ini-token-93ab\nMODBUS_RETRIES=0\n"
             "[SERIAL PORTS]\nCOM7=/dev/ttyUSB3\nPORT9=/dev/ttyUSB4\n");
    ASSERT_TRUE(Load());
    // The writer has to be finished before the log folder is listed and its file is read.
    StopLogWriter();

    // The key COM7 sets the device of port number 7. The key PORT9 does not have that form and
    // leads to the notice checked at the end.
    EXPECT_EQ(platform::SerialPortDevice(7), "/dev/ttyUSB3");
    EXPECT_EQ(FParams.Server.HttpAuthorizationToken, "");
    EXPECT_TRUE(HasCheckLine("HTTP_AUTHORIZATION_TOKEN:0"));
    // The token in the settings file is not moved into a store: no store file appears.
    EXPECT_FALSE(fs::exists(FTemp / "security.dat"));

    // The daily log file of the writer started by the load.
    std::vector<fs::path> logs;
    for (const auto &entry : fs::directory_iterator(FTemp / "LOG"))
        logs.push_back(entry.path());
    // The next line reads logs[0], so the test ends here unless there is exactly one log file.
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].filename().string(), FormatDateTime("yymmdd_", Now()) + "CvMonitorServer.log");
    const std::string log = ReadWholeFile(logs[0]);
    EXPECT_NE(log.find("HTTP_AUTHORIZATION_TOKEN of CvMonitorServer.ini is not used"), std::string::npos);
    // The notice may name the key, but the token itself must not reach the log.
    EXPECT_EQ(log.find("ini-token-93ab"), std::string::npos);
    EXPECT_NE(log.find("MODBUS_RETRIES 0 is taken as 1"), std::string::npos);
    EXPECT_NE(log.find("[SERIAL PORTS] PORT9 is not a port name"), std::string::npos);
}

// Each adapter's address; its directed broadcast, where the probes go.
std::vector<std::string> AdapterAddresses(const std::function<std::vector<platform::NetworkAdaptor>()> &adapters)
{
    // The "address>broadcast" texts make two adapter lists comparable with EXPECT_EQ and readable
    // when they differ.
    std::vector<std::string> addresses;
    for (const platform::NetworkAdaptor &adapter : adapters())
        addresses.push_back(adapter.ip + ">" + adapter.net_broadcast);
    return addresses;
}

// Builds the options of the engine's searches and of the background searches from the same
// parameters, first without the search keys and then with them. Both sets of options draw on the
// same keys, so they are checked side by side.
TEST_F(ServerParametersTest, SearchKeysPointTheSearchesAtPeersOfTheirOwn)
{
    // Without the keys: the controllers' own ports, this computer's adapters
    // and the addresses its name resolves to.
    WriteIni("[MONITOR SEARCH]\nSLEEP=1000\n");
    ASSERT_TRUE(Load());
    {
        const TEngineSearchOptions engine = EngineSearchOptionsFromServerParameters(FParams);
        // Options made without parameters serve as the reference for ports and times that have no
        // fixed number here. If such a default changes, the test still holds.
        const TEngineSearchOptions builtIn;
        EXPECT_EQ(AdapterAddresses(engine.SiteFinder.Adapters), AdapterAddresses(platform::EnumInterfaces));
        EXPECT_EQ(engine.SiteFinder.LocalPort, builtIn.SiteFinder.LocalPort);
        EXPECT_EQ(engine.SiteFinder.ProbePort, 30718);
        EXPECT_EQ(engine.SiteFinder.SiteNamePort, 10001);
        EXPECT_EQ(AdapterAddresses(engine.R3302Finder.Adapters), AdapterAddresses(platform::EnumInterfaces));
        // No value stands for the addresses that the computer's name resolves to. That is a
        // different state from a list that is present and empty.
        EXPECT_FALSE(engine.R3302Finder.HostAddresses.has_value());
        EXPECT_EQ(engine.R3302Finder.QueryPort, 5353);
        EXPECT_EQ(engine.R3302Finder.ListenPortBase, builtIn.R3302Finder.ListenPortBase);
        EXPECT_EQ(engine.R3302Finder.CollectTime, builtIn.R3302Finder.CollectTime);

        const TMonitorSearchOptions background = MonitorSearchOptionsFromServerParameters(FParams);
        const TMonitorSearchOptions backgroundBuiltIn;
        EXPECT_EQ(AdapterAddresses(background.R3300.Adapters), AdapterAddresses(platform::EnumInterfaces));
        EXPECT_FALSE(background.R3300.HostAddresses.has_value());
        EXPECT_EQ(background.R3300.ProbePort, 30718);
        EXPECT_EQ(background.R3300.SiteNamePort, 10001);
        EXPECT_EQ(background.R3300.SendPortBase, backgroundBuiltIn.R3300.SendPortBase);
        EXPECT_EQ(background.R3300.ListenPortBase, backgroundBuiltIn.R3300.ListenPortBase);
        EXPECT_EQ(background.R3302.QueryPort, 5353);
        EXPECT_EQ(background.R3302.ListenPortBase, backgroundBuiltIn.R3302.ListenPortBase);
        EXPECT_EQ(background.R3302.SiteNamePort, 80);
    }

    // With them: each address a network of its own, no resolved addresses
    // (the key present and empty), the ports and the time as written; a
    // port out of range keeps its default.
    WriteIni("[MONITOR SEARCH]\nADAPTERS=127.0.0.5, 127.0.0.6\nHOST_ADDRESSES=\nR3300_PROBE_PORT=31718\n"
             "R3300_SITE_NAME_PORT=11001\nR3300_LOCAL_PORT=31728\nR3300_SEND_PORT_BASE=21048\n"
             "R3300_LISTEN_PORT_BASE=11048\nR3302_QUERY_PORT=6353\nR3302_LISTEN_PORT_BASE=12048\n"
             "R3302_SITE_NAME_PORT=70000\nR3302_COLLECT_TIME=300\n");
    TServerParameters p;
    ASSERT_TRUE(InitialiseSettings(p, FTemp.Path().string(), [](const std::string &) {}));
    // Each address from the file is its own broadcast address, so probes go to exactly that
    // loopback address.
    const std::vector<std::string> own = {"127.0.0.5>127.0.0.5", "127.0.0.6>127.0.0.6"};
    const TEngineSearchOptions engine = EngineSearchOptionsFromServerParameters(p);
    EXPECT_EQ(AdapterAddresses(engine.SiteFinder.Adapters), own);
    EXPECT_EQ(engine.SiteFinder.LocalPort, 31728);
    EXPECT_EQ(engine.SiteFinder.ProbePort, 31718);
    EXPECT_EQ(engine.SiteFinder.SiteNamePort, 11001);
    EXPECT_EQ(AdapterAddresses(engine.R3302Finder.Adapters), own);
    // HostAddresses is an optional, so this passes when it holds a list and the list is empty. An
    // optional without a value would fail.
    EXPECT_EQ(engine.R3302Finder.HostAddresses, std::vector<std::string>{});
    EXPECT_EQ(engine.R3302Finder.QueryPort, 6353);
    // R3302_LISTEN_PORT_BASE serves this search and the background one below, which is expected to
    // have the same port.
    EXPECT_EQ(engine.R3302Finder.ListenPortBase, 12048);
    EXPECT_EQ(engine.R3302Finder.CollectTime, std::chrono::milliseconds(300));

    const TMonitorSearchOptions background = MonitorSearchOptionsFromServerParameters(p);
    EXPECT_EQ(AdapterAddresses(background.R3300.Adapters), own);
    EXPECT_EQ(background.R3300.HostAddresses, std::vector<std::string>{});
    EXPECT_EQ(background.R3300.ProbePort, 31718);
    EXPECT_EQ(background.R3300.SiteNamePort, 11001);
    EXPECT_EQ(background.R3300.SendPortBase, 21048);
    EXPECT_EQ(background.R3300.ListenPortBase, 11048);
    EXPECT_EQ(AdapterAddresses(background.R3302.Adapters), own);
    EXPECT_EQ(background.R3302.QueryPort, 6353);
    EXPECT_EQ(background.R3302.ListenPortBase, 12048);
    // 70000 is above the highest port, 65535, so the 80 seen without the key stays.
    EXPECT_EQ(background.R3302.SiteNamePort, 80);
}

// Runs once with a word that is no Boolean and once with an empty text. An empty Boolean is an
// error, although empty numbers and times take their defaults.
class BadBoolean : public ServerParametersTest, public testing::WithParamInterface<const char *> {};

TEST_P(BadBoolean, EndsTheLoadKeepingTheValuesReadBefore)
{
    WriteIni(std::string("[SERVER]\nPORT=15000\n[LOG]\nLogShutdown=") + GetParam() +
             "\n[EMAIL]\nEMAIL_PER_SITE=TRUE\n");
    EXPECT_FALSE(Load());

    // Ends the test unless there are two messages, as both are read by index below.
    ASSERT_EQ(FOSLog.size(), 2u);
    EXPECT_EQ(FOSLog[0], ReadError);
    EXPECT_EQ(FOSLog[1], "[LOG] LogShutdown: '" + std::string(GetParam()) + "' is not a valid boolean value");
    // Values are stored as they are read. PORT comes before the bad key and has its new value. The
    // e-mail settings come after it and keep the built-in ones, despite EMAIL_PER_SITE=TRUE in the
    // file.
    EXPECT_EQ(FParams.Server.Port, 15000);
    EXPECT_FALSE(FParams.Email.EmailPerSite);
    EXPECT_EQ(FParams.Email.EmailDropFolder, "./emaildropfolder");
    EXPECT_FALSE(fs::exists(FTemp / "inicheckfile.txt"));
    EXPECT_FALSE(fs::exists(FTemp / "LOG"));
}

// GoogleTest needs a name for each case that is not empty, so the empty text is called "Empty".
INSTANTIATE_TEST_SUITE_P(Texts, BadBoolean, testing::Values("maybe", ""),
                         [](const auto &info) { return *info.param ? std::string(info.param) : "Empty"; });

TEST_F(ServerParametersTest, CheckFileThatCannotBeWrittenEndsTheLoad)
{
    // A folder under the check file's name makes it impossible to open it for writing, whatever
    // rights the tests run with.
    fs::create_directory(FTemp / "inicheckfile.txt");
    EXPECT_FALSE(Load());
    ASSERT_FALSE(FOSLog.empty());
    EXPECT_EQ(FOSLog[0], ReadError);
    // The check file is written before the log folder is made, so a failure there leaves no folder
    // behind.
    EXPECT_FALSE(fs::exists(FTemp / "LOG"));
}

// Turns the schedules on in the file together with laptop mode. The parameters must have them off,
// while the check file goes on showing what the file says, so the two differ on purpose.
TEST_F(ServerParametersTest, LaptopModeTurnsSchedulesOffWhileTheCheckFileShowsTheFile)
{
    WriteIni("[SERVER]\nLAPTOP_MODE=TRUE\nSCHEDULE_MB_LIMITS_SYNC=TRUE\n"
             "[STATUS SCHEDULE]\nREADING_STATUS_ENABLED=TRUE\n"
             "[TIME SYNC]\nENABLED=TRUE\n"
             "[AUTO CLEAR]\nSCHEDULE ENABLED=TRUE\n"
             "[DOWNLOAD SCHEDULE]\nENABLED=TRUE\nCHECK_LIMITS=TRUE\nMEMORY_DOWNLOAD_DAILY_EXPORT=TRUE\n");
    ASSERT_TRUE(Load());

    const auto &p = FParams;
    EXPECT_TRUE(p.Server.LaptopMode);
    EXPECT_FALSE(p.Server.ScheduleMBLimitsSync);
    EXPECT_FALSE(p.StatusSchedule.ReadingStatusEnabled);
    EXPECT_FALSE(p.TimeSync.Enabled);
    EXPECT_FALSE(p.AutoClear.ScheduleEnabled);
    EXPECT_FALSE(p.DownloadSchedule.Enabled);
    EXPECT_FALSE(p.DownloadSchedule.CheckLimits);
    EXPECT_FALSE(p.DownloadSchedule.MemoryDownloadDailyExport);
    // Left alone by laptop mode.
    EXPECT_TRUE(p.MonitorSearch.FindR3300s);
    EXPECT_TRUE(p.LogClean.LogCleanEnabled);

    // These lines say on, as -1 or Yes, for the same settings that were just seen to be off in the
    // parameters.
    for (const char *line : {"SCHEDULE_MB_LIMITS_SYNC -1", "Reading Status enabled: Yes", "TIME_SYNC_ENABLED -1",
                             "AUTO_CLEAR_SCHEDULE_ENABLED -1", "Memory download schedule enabled: Yes",
                             "Memory download limits check: Yes", "MEMORY_DOWNLOAD_DAILY_EXPORT: -1"})
        EXPECT_TRUE(HasCheckLine(line)) << line;
}

// Runs with file export off and on; the parameter is the value of the ENABLED key.
class StartFolders : public ServerParametersTest, public testing::WithParamInterface<bool> {};

TEST_P(StartFolders, ExportFoldersOnlyWithFileExport)
{
    const bool fileExport = GetParam();
    WriteIni(std::string("[FILE EXPORT]\nENABLED=") + (fileExport ? "TRUE" : "FALSE") + "\n");
    ASSERT_TRUE(Load());

    // These three are made at each start, whatever the file export setting is.
    for (const char *folder : {"Data", "LOG", "Imports"})
        EXPECT_TRUE(fs::is_directory(In(folder))) << folder;
    // Compares with the flag, so the export folders have to exist in one case and be absent in the
    // other.
    for (const char *folder : {"Exports/Complete", "Exports/Downloads", "Exports/Processing"})
        EXPECT_EQ(fs::is_directory(In(folder)), fileExport) << folder;
    // Made by the programs that use them, not at start.
    for (const char *folder : {"Exports/Control", "Backups", "Error", "Emails"})
        EXPECT_FALSE(fs::exists(In(folder))) << folder;
}

INSTANTIATE_TEST_SUITE_P(FileExport, StartFolders, testing::Values(false, true),
                         [](const auto &info) { return info.param ? "On" : "Off"; });

TEST_F(ServerParametersTest, FolderThatCannotBeCreatedFailsTheLoadAfterTryingTheOthers)
{
    // A plain file stands where the parent folder would have to be, so "blocker/LOG" cannot be
    // created even with full rights.
    WriteWholeFile(FTemp / "blocker", "a file, not a folder");
    WriteIni("[DIRECTORIES]\nLOG=blocker/LOG\n");
    EXPECT_FALSE(Load());

    // The list holds this one message and not ReadError, as the settings file itself was read
    // without trouble.
    EXPECT_EQ(FOSLog, std::vector<std::string>{"Unable to create directory " + In("blocker/LOG")});
    EXPECT_TRUE(fs::is_directory(In("Data")));
    EXPECT_TRUE(fs::is_directory(In("Imports")));
    // The check file is there although the load failed, so it was written before the folders were
    // tried.
    EXPECT_TRUE(fs::exists(FTemp / "inicheckfile.txt"));
}

// Mixes absolute, relative and empty folders in one file. Absolute paths are taken unchanged,
// relative ones are put below the program folder, and an empty EmailServer stays empty.
TEST_F(ServerParametersTest, AbsoluteFoldersAsGivenRelativeOnesInTheProgramFolder)
{
    // A second temporary folder supplies absolute paths outside the program folder that the load
    // can really create.
    TTempFolder elsewhere;
    const std::string imports = (elsewhere / "imports").string();
    const std::string data = (elsewhere / "report data").string();
    WriteIni("[DIRECTORIES]\nIMPORT=" + imports + "\nReportServerData=" + data +
             "\nERROR=/var/tmp/velto-errors\nLOG=logs/server\nReportServer=reports\nEmailServer=\n"
             "Downloads=C:\\Backups\n"
             "[EMAIL]\nEMAIL_DROPFOLDER=/var/spool/velto/drop\n");
    ASSERT_TRUE(Load());

    const auto &d = FParams.Directories;
    EXPECT_EQ(d.Import, imports);
    EXPECT_EQ(d.ReportServerData, data);
    EXPECT_EQ(d.Error, "/var/tmp/velto-errors");
    EXPECT_EQ(d.Log, In("logs/server"));
    EXPECT_EQ(d.ReportServer, In("reports"));
    EXPECT_EQ(d.EmailServer, "");
    // A drive letter does not make a path absolute here: without a leading slash the text is one
    // relative name below the program folder.
    EXPECT_EQ(d.Downloads, In("C:\\Backups"));
    EXPECT_EQ(FParams.Email.EmailDropFolder, "/var/spool/velto/drop");

    EXPECT_TRUE(fs::is_directory(imports));
    EXPECT_TRUE(fs::is_directory(data));
    EXPECT_TRUE(fs::is_directory(In("logs/server")));
    // The default import folder is not made when the file points somewhere else.
    EXPECT_FALSE(fs::exists(In("Imports")));
}

TEST_F(ServerParametersTest, ProcessWideLoadUsesTheProgramFolder)
{
    ::setenv("VELTO_HOME", FTemp.Path().c_str(), 1);
    WriteIni("[SERVER]\nPORT=15001\n");
    // Without arguments the load fills ServerParameters() and finds the program folder through
    // VELTO_HOME. The result is kept for later so that the variable is cleared before a failed
    // ASSERT can leave the test.
    const bool loaded = InitialiseSettings();
    ::unsetenv("VELTO_HOME");

    ASSERT_TRUE(loaded);
    EXPECT_EQ(ServerParameters().ProgramFolder, In(""));
    EXPECT_EQ(ServerParameters().Server.Port, 15001);
    EXPECT_TRUE(HasCheckLine("RPM_PORT: 15001"));
}

// Commas and blanks separate the words and their case does not matter. Double quotes hold a text
// together, so "min" in quotes counts but "min max" is one unknown word. A semicolon does not
// separate, and longer words such as "minimum" are passed over.
TEST(ReadMinAvgMax, ListsOfStatistics)
{
    struct {
        const char *text;
        bool min, avg, max;
    } const cases[] = {
        {"MIN,AVG,MAX", true, true, true},
        {"max, Min", true, false, true},
        {"", false, false, false},
        {"Avg", false, true, false},
        {"\"min\" mean MAX", true, false, true},
        {"minimum,average", false, false, false},
        {"min;avg", false, false, false},
        {"\"min max\"", false, false, false},
    };
    for (const auto &c : cases) {
        // Starting from true proves that the function clears what the text does not name. Starting
        // from false, the empty text would pass even if nothing were written.
        bool min = true, avg = true, max = true;
        ReadMinAvgMax(c.text, min, avg, max);
        EXPECT_EQ(min, c.min) << c.text;
        EXPECT_EQ(avg, c.avg) << c.text;
        EXPECT_EQ(max, c.max) << c.text;
    }
}

} // namespace
