#pragma once

#include "adminutility/uIniFileModel.h"

#include "KroShare/uKroDateTime.h"

#include <string>

using namespace kroshare;

namespace adminutility {

// The keys of CvMonitorServer.ini that the utility edits or shows, one field
// per key, named as the key with blanks turned into underscores.
struct TMonitorSettings {
    // [SERVER]
    int PORT = 0;
    bool LOCAL_HOST_ONLY = false;
    bool GLOBAL_USER = false;
    int SERVER_NOTIFY_PORT = 0;
    int NOTIFICATION_READ_TIMEOUT = 0;
    std::string DATABASE;
    std::string SERVER_LOCATION;
    std::string SERVER_COUNTRY;
    int JOB_MANAGER_MAXTHREADS = 0;
    bool LAPTOP_MODE = false;
    bool THREADED_CONNECT = false;
    bool QUEUE_MODBUS = false;
    bool SCHEDULE_MB_LIMITS_SYNC = false;
    bool TLS_VALIDATE_CONTROLLER_CERTIFICATE = false;
    bool DOMAIN_ENABLED = false;
    std::string DOMAIN_NAME;
    std::string DOMAIN_SECURITY_GROUP;
    // [STATUS SCHEDULE]
    bool READING_STATUS_FORCE = false;
    bool READING_STATUS_ENABLED = false;
    int READING_STATUS_TIME_INTERVAL = 0;
    int READING_STATUS_PASSES = 0;
    int READING_STATUS_SLEEP = 0;
    TDateTime PERMANENT_LOG_START_TIME_OF_DAY;
    // [LOG]
    bool LogDebug = false;
    bool LogException = false;
    bool LogVerbose = false;
    bool LogNormal = false;
    bool LogError = false;
    bool LogExtensive = false;
    bool LogShutdown = false;
    bool LogDetailsResponseTime = false;
    // [DOWNLOAD SCHEDULE]: read only.
    bool DOWNLOAD_ENABLED = false;
    TDateTime DOWNLOAD_TIME_OF_DAY;
    int DOWNLOAD_POLL_INTERVAL = 0;
    // [EMAIL]
    std::string EMAIL_DROPFOLDER;
    bool EMAIL_PER_SITE = false;
    // [TIME SYNC]
    bool ENABLED = false;
    int TEST_INTERVAL = 0;
    TDateTime TIME_WINDOW_MIN;
    TDateTime TIME_WINDOW_MAX;
    int MAX_DRIFT = 0;
    // [DIRECTORIES]
    std::string ReportServer;
    std::string EmailServer;
    std::string ReportServerData;
    std::string ImagesPath;
    // [MONITOR]
    bool DELETE_MEMORIES = false;
    bool DISABLE_MONITOR_NOTIFICATION = false;
    // [FILE EXPORT]
    bool FILE_EXPORT_ENABLED = false;
    // [AUTO CLEAR]
    bool AUTO_CLEAR_LOGGING = false;
    bool AUTO_CLEAR_ENABLED = false;
    int AUTO_CLEAR_THREAD_COUNT = 0;
    std::string AUTO_CLEAR_MONITOR_SCHEDULE;
    TDateTime AUTO_CLEAR_MONITOR_SCHEDULE_TIME_OF_DAY;
    int AUTO_CLEAR_MONITOR_SCHEDULE_DAY_OF_WEEK = 0;
    int AUTO_CLEAR_REACTIVATE_GAP = 0;
    int AUTO_CLEAR_REACTIVATE_IMPEDANCE_GAP = 0;
    int AUTO_CLEAR_STATUS_POLL_GAP = 0;
    int AUTO_CLEAR_DETAIL_POLL_GAP = 0;

    // DATABASE as a server path ("localhost:" in front), for the pages that
    // open the database through the server; never written.
    std::string DATABASE_LOCALHOST;
};

// The utility's model of the monitoring server's settings file. Each key is
// read as the server reads it, a missing one as the server's default.
class TIniFileCvMonitorServer : public TIniFileModel {
public:
    // Nothing is read yet.
    explicit TIniFileCvMonitorServer(std::string fileName);

    // Fills Settings() from the file; a missing file gives the defaults.
    void Read();

    TMonitorSettings &Settings() { return FSettings; }
    const TMonitorSettings &Settings() const { return FSettings; }

private:
    std::vector<TIniWrite> Writes() const override;
    void Saved() override { FRead = FSettings; }

    TMonitorSettings FSettings;
    // The fields as Read gave them: a field that differs has been changed.
    TMonitorSettings FRead;
};

} // namespace adminutility
