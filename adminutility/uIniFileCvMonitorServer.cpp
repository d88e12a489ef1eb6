#include "adminutility/uIniFileCvMonitorServer.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"
#include "server/settings/uServerParameters.h"

#include <climits>
#include <optional>
#include <string_view>

using namespace kroshare;
using namespace server;

namespace adminutility {

namespace {

namespace Defaults = ServerIniDefaults;

// Keys the server does not read; the values the utility has always shown.
constexpr int ServerNotifyPort = 15001;
constexpr int NotificationReadTimeout = 1000;
constexpr bool QueueModbus = true;
constexpr bool ReadingStatusForce = false;
constexpr int ReadingStatusSleep = 1;
constexpr bool LogExtensive = false;
constexpr std::string_view ImagesPath = ".\\Images";

using S = TMonitorSettings;

// Every key the model reads and writes, in the file's order, each with the
// server's reading of it.
template <typename TVisitor> void ForEachKey(TVisitor &&v)
{
    v.Integer("SERVER", "PORT", &S::PORT, Defaults::Port);
    v.Bool("SERVER", "LOCAL_HOST_ONLY", &S::LOCAL_HOST_ONLY, Defaults::LocalHostOnly);
    v.Bool("SERVER", "GLOBAL_USER", &S::GLOBAL_USER, Defaults::GlobalUser);
    v.Integer("SERVER", "SERVER_NOTIFY_PORT", &S::SERVER_NOTIFY_PORT, ServerNotifyPort);
    v.Integer("SERVER", "NOTIFICATION_READ_TIMEOUT", &S::NOTIFICATION_READ_TIMEOUT, NotificationReadTimeout);
    v.Text("SERVER", "DATABASE", &S::DATABASE, Defaults::Database);
    v.Text("SERVER", "SERVER_LOCATION", &S::SERVER_LOCATION, "");
    v.Text("SERVER", "SERVER_COUNTRY", &S::SERVER_COUNTRY, "");
    v.Integer("SERVER", "JOB_MANAGER_MAXTHREADS", &S::JOB_MANAGER_MAXTHREADS, Defaults::JobManagerMaxThreads);
    v.Bool("SERVER", "LAPTOP_MODE", &S::LAPTOP_MODE, Defaults::LaptopMode);
    v.Bool("SERVER", "THREADED CONNECT", &S::THREADED_CONNECT, Defaults::ThreadedConnect);
    v.Bool("SERVER", "QUEUE MODBUS", &S::QUEUE_MODBUS, QueueModbus);
    v.Bool("SERVER", "SCHEDULE_MB_LIMITS_SYNC", &S::SCHEDULE_MB_LIMITS_SYNC, Defaults::ScheduleMBLimitsSync);
    v.Bool("SERVER", "TLS_VALIDATE_CONTROLLER_CERTIFICATE", &S::TLS_VALIDATE_CONTROLLER_CERTIFICATE,
           Defaults::TLSValidateControllerCertificate);
    v.Bool("SERVER", "DOMAIN_ENABLED", &S::DOMAIN_ENABLED, Defaults::DomainEnabled);
    v.Text("SERVER", "DOMAIN_NAME", &S::DOMAIN_NAME, "");
    v.Text("SERVER", "DOMAIN_SECURITY_GROUP", &S::DOMAIN_SECURITY_GROUP, "");

    v.Bool("STATUS SCHEDULE", "READING_STATUS_FORCE", &S::READING_STATUS_FORCE, ReadingStatusForce);
    v.Bool("STATUS SCHEDULE", "READING_STATUS_ENABLED", &S::READING_STATUS_ENABLED, Defaults::ReadingStatusEnabled);
    v.Integer("STATUS SCHEDULE", "READING_STATUS_TIME_INTERVAL", &S::READING_STATUS_TIME_INTERVAL,
              Defaults::ReadingStatusTimeInterval);
    v.Integer("STATUS SCHEDULE", "READING_STATUS_PASSES", &S::READING_STATUS_PASSES, Defaults::ReadingStatusPasses);
    v.Integer("STATUS SCHEDULE", "READING_STATUS_SLEEP", &S::READING_STATUS_SLEEP, ReadingStatusSleep);
    v.Time("STATUS SCHEDULE", "PERMANENT_LOG_START_TIME_OF_DAY", &S::PERMANENT_LOG_START_TIME_OF_DAY,
           Defaults::PermanentLogStartTimeOfDay);

    v.Bool("LOG", "LogDebug", &S::LogDebug, Defaults::LogDebug);
    v.Bool("LOG", "LogException", &S::LogException, Defaults::LogException);
    v.Bool("LOG", "LogVerbose", &S::LogVerbose, Defaults::LogVerbose);
    v.Bool("LOG", "LogNormal", &S::LogNormal, Defaults::LogNormal);
    v.Bool("LOG", "LogError", &S::LogError, Defaults::LogError);
    v.Bool("LOG", "LogExtensive", &S::LogExtensive, LogExtensive);
    v.Bool("LOG", "LogShutdown", &S::LogShutdown, Defaults::LogShutdown);
    v.Bool("LOG", "LogDetailsResponseTime", &S::LogDetailsResponseTime, Defaults::LogDetailsResponseTime);

    v.Folder("EMAIL", "EMAIL_DROPFOLDER", &S::EMAIL_DROPFOLDER, Defaults::EmailDropFolder);
    v.Bool("EMAIL", "EMAIL_PER_SITE", &S::EMAIL_PER_SITE, Defaults::EmailPerSite);

    v.Bool("TIME SYNC", "ENABLED", &S::ENABLED, Defaults::TimeSyncEnabled);
    v.Integer("TIME SYNC", "TEST_INTERVAL", &S::TEST_INTERVAL, Defaults::TimeSyncTestInterval);
    v.Time("TIME SYNC", "TIME_WINDOW_MIN", &S::TIME_WINDOW_MIN, Defaults::TimeWindowMin);
    v.Time("TIME SYNC", "TIME_WINDOW_MAX", &S::TIME_WINDOW_MAX, Defaults::TimeWindowMax);
    v.Integer("TIME SYNC", "MAX_DRIFT", &S::MAX_DRIFT, Defaults::MaxDrift);

    v.Folder("DIRECTORIES", "ReportServer", &S::ReportServer, Defaults::ReportServerFolder);
    v.Folder("DIRECTORIES", "EmailServer", &S::EmailServer, Defaults::EmailServerFolder);
    v.Folder("DIRECTORIES", "ReportServerData", &S::ReportServerData, Defaults::ReportServerDataFolder);
    v.Folder("DIRECTORIES", "ImagesPath", &S::ImagesPath, ImagesPath);

    v.Bool("MONITOR", "DELETE_MEMORIES", &S::DELETE_MEMORIES, Defaults::DeleteMemories);
    v.Bool("MONITOR", "DISABLE MONITOR NOTIFICATION", &S::DISABLE_MONITOR_NOTIFICATION,
           Defaults::DisableMonitorNotification);

    v.Bool("FILE EXPORT", "ENABLED", &S::FILE_EXPORT_ENABLED, Defaults::FileExportEnabled);

    v.Bool("AUTO CLEAR", "LOGGING", &S::AUTO_CLEAR_LOGGING, Defaults::AutoClearLogging);
    v.Bool("AUTO CLEAR", "ENABLED", &S::AUTO_CLEAR_ENABLED, Defaults::AutoClearEnabled);
    v.Integer("AUTO CLEAR", "THREAD_COUNT", &S::AUTO_CLEAR_THREAD_COUNT, Defaults::AutoClearThreadCount);
    v.Text("AUTO CLEAR", "AUTO_CLEAR_MONITOR_SCHEDULE", &S::AUTO_CLEAR_MONITOR_SCHEDULE,
           Defaults::AutoClearMonitorSchedule);
    v.Time("AUTO CLEAR", "AUTO_CLEAR_MONITOR_SCHEDULE_TIME_OF_DAY", &S::AUTO_CLEAR_MONITOR_SCHEDULE_TIME_OF_DAY,
           Defaults::AutoClearMonitorScheduleTimeOfDay);
    v.Integer("AUTO CLEAR", "AUTO_CLEAR_MONITOR_SCHEDULE_DAY_OF_WEEK", &S::AUTO_CLEAR_MONITOR_SCHEDULE_DAY_OF_WEEK,
              Defaults::AutoClearMonitorScheduleDayOfWeek);
    v.Integer("AUTO CLEAR", "AUTO_CLEAR_REACTIVATE_GAP", &S::AUTO_CLEAR_REACTIVATE_GAP,
              Defaults::AutoClearReactivateGap);
    v.Integer("AUTO CLEAR", "AUTO_CLEAR_REACTIVATE_IMPEDANCE_GAP", &S::AUTO_CLEAR_REACTIVATE_IMPEDANCE_GAP,
              Defaults::AutoClearReactivateImpedanceGap);
    v.Integer("AUTO CLEAR", "STATUS_POLL_GAP", &S::AUTO_CLEAR_STATUS_POLL_GAP, Defaults::AutoClearStatusPollGap);
    v.Integer("AUTO CLEAR", "DETAIL_POLL_GAP", &S::AUTO_CLEAR_DETAIL_POLL_GAP, Defaults::AutoClearDetailPollGap);
}

// Reads as the server does: an empty value is missing, except for folders,
// where it names the program folder.
class TReader {
public:
    TReader(const TIniFile &file, TMonitorSettings &settings) : FFile(file), FSettings(settings) {}

    void Integer(const char *section, const char *key, int S::*field, int defaultValue)
    {
        // As the server reads it, "0x" and hexadecimal digits included.
        const std::optional<long long> number = ParseServerNumber(Value(section, key));
        FSettings.*field = number && *number >= INT_MIN && *number <= INT_MAX ? static_cast<int>(*number) : defaultValue;
    }
    void Bool(const char *section, const char *key, bool S::*field, bool defaultValue)
    {
        FSettings.*field = BoolFromString(Value(section, key), defaultValue);
    }
    void Text(const char *section, const char *key, std::string S::*field, std::string_view defaultValue)
    {
        const std::string value = Value(section, key);
        FSettings.*field = value.empty() ? std::string(defaultValue) : value;
    }
    void Folder(const char *section, const char *key, std::string S::*field, std::string_view defaultValue)
    {
        FSettings.*field = FFile.ReadString(section, key, defaultValue);
    }
    void Time(const char *section, const char *key, TDateTime S::*field, const TServerTimeDefault &defaults)
    {
        FSettings.*field = TimeOf(section, key, defaults);
    }

    TDateTime TimeOf(const char *section, const char *key, const TServerTimeDefault &defaults) const
    {
        std::string text = Value(section, key);
        if (text.empty())
            text = defaults.Text;
        TDateTime value;
        if (!TryParseTimeOfDay(text, value))
            value = EncodeTime(defaults.FallbackHour, defaults.FallbackMinute, 0, 0);
        return value;
    }

private:
    std::string Value(const char *section, const char *key) const { return FFile.ReadString(section, key, ""); }

    const TIniFile &FFile;
    TMonitorSettings &FSettings;
};

// Writes a key that the file held or whose field a page changed.
class TWriter {
public:
    TWriter(TIniWriteList &list, const TMonitorSettings &now, const TMonitorSettings &read)
        : FList(list), FNow(now), FRead(read)
    {
    }

    void Integer(const char *section, const char *key, int S::*field, int)
    {
        FList.Add(section, key, Changed(field), IntegerText(FNow.*field));
    }
    void Bool(const char *section, const char *key, bool S::*field, bool)
    {
        FList.Add(section, key, Changed(field), BoolText(FNow.*field));
    }
    void Text(const char *section, const char *key, std::string S::*field, std::string_view)
    {
        FList.Add(section, key, Changed(field), FNow.*field);
    }
    void Folder(const char *section, const char *key, std::string S::*field, std::string_view)
    {
        FList.Add(section, key, Changed(field), FNow.*field);
    }
    void Time(const char *section, const char *key, TDateTime S::*field, const TServerTimeDefault &)
    {
        FList.Add(section, key, Changed(field), TimeText(FNow.*field));
    }

private:
    template <typename T> bool Changed(T S::*field) const { return FNow.*field != FRead.*field; }

    TIniWriteList &FList;
    const TMonitorSettings &FNow;
    const TMonitorSettings &FRead;
};

// The server opens its database through the server process: a plain path
// gets "localhost:" in front. Only the prefix compares without regard to
// case; the path keeps its own.
std::string ServerPath(const std::string &database)
{
    return SameText(std::string_view(database).substr(0, 9), "localhost") ? database : "localhost:" + database;
}

} // namespace

TIniFileCvMonitorServer::TIniFileCvMonitorServer(std::string fileName) : TIniFileModel(std::move(fileName)) {}

void TIniFileCvMonitorServer::Read()
{
    const TMemIniFile file(FileName());
    FHeld.Read(file);
    TMonitorSettings settings;
    TReader reader(file, settings);
    ForEachKey(reader);
    // The server compares the schedule in lower case.
    settings.AUTO_CLEAR_MONITOR_SCHEDULE = LowerCase(settings.AUTO_CLEAR_MONITOR_SCHEDULE);
    reader.Bool("DOWNLOAD SCHEDULE", "ENABLED", &S::DOWNLOAD_ENABLED, Defaults::DownloadEnabled);
    reader.Time("DOWNLOAD SCHEDULE", "TIME_OF_DAY", &S::DOWNLOAD_TIME_OF_DAY, Defaults::DownloadTimeOfDay);
    reader.Integer("DOWNLOAD SCHEDULE", "POLL_INTERVAL", &S::DOWNLOAD_POLL_INTERVAL, Defaults::DownloadPollInterval);
    settings.DATABASE_LOCALHOST = ServerPath(settings.DATABASE);
    FSettings = settings;
    FRead = settings;
}

// [DOWNLOAD SCHEDULE] is the server's own: never written.
std::vector<TIniWrite> TIniFileCvMonitorServer::Writes() const
{
    TIniWriteList list(FHeld);
    ForEachKey(TWriter(list, FSettings, FRead));
    return list.Take();
}

} // namespace adminutility
