#pragma once

#include "KroShare/uSchemaPolicy.h"
#include "reportserver/uReportServerNamespace.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace kroshare {
class TIniFile;
} // namespace kroshare

namespace reportserver {

// The report server's settings of reports.ini, read once at the launcher's
// creation; constant afterwards. Folders are absolute: relative values are
// joined to the base folder.
struct TReportLauncherSettings {
    std::string Database;
    std::filesystem::path FilePath;         // the report folder
    int KeepReports = 14;                   // days
    int KeepFailedReports = 5;              // minutes
    int ExecutionTimeout = 86400;           // seconds
    int MaxReports = 1;
    bool EnableTidyup = true;
    bool EnableStats = true;
    std::filesystem::path EmailDropFolder;
    std::string ReportProcessLevel = "NORMAL_PRIORITY_CLASS";
    std::filesystem::path LogFolder;
    // How long the start waits for the monitoring server to build the
    // tables of a new database ("SchemaWait", seconds; below 0 is 0).
    std::chrono::seconds SchemaWait = DefaultSchemaWait;
};

// Section "Main" and the log folder of "DIRECTORIES".
TReportLauncherSettings ReadReportLauncherSettings(const TIniFile &settings, const std::filesystem::path &baseFolder);

// A value that is not a whole number (or not a boolean text) takes the
// default, with an error log line naming the section, key and value; a
// missing key takes it silently.
int ReadSettingInteger(const TIniFile &settings, std::string_view section, std::string_view key, int defaultValue);
bool ReadSettingBool(const TIniFile &settings, std::string_view section, std::string_view key, bool defaultValue);

// A folder value with "\" or "/" between its parts: an absolute one as
// given, a relative one inside the base folder.
std::filesystem::path SettingsFolder(std::string value, const std::filesystem::path &baseFolder);

// The log folder: "log" of section "DIRECTORIES", "LOG" by default.
std::filesystem::path ReportLauncherLogFolder(const TIniFile &settings, const std::filesystem::path &baseFolder);

// The nice value of a "ReportProcessLevel" (any case): IDLE 19, BELOW_NORMAL
// 10, NORMAL 0, ABOVE_NORMAL -5, HIGH -10, REALTIME -15; any other text 0.
int ReportProcessNice(std::string_view level);

} // namespace reportserver
