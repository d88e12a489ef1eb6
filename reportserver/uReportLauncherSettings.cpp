#include "reportserver/uReportLauncherSettings.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"

#include <algorithm>
#include <array>
#include <utility>

namespace reportserver {

namespace fs = std::filesystem;

namespace {

constexpr const char *Main = "Main";

void LogUnreadable(const TIniFile &settings, std::string_view section, std::string_view key, std::string_view value,
                   std::string_view used)
{
    KroLog("Unreadable value \"" + std::string(value) + "\" of key " + std::string(key) + " in section [" +
               std::string(section) + "] of " + settings.FileName() + ": " + std::string(used) + " used",
           kltError);
}

} // namespace

int ReadSettingInteger(const TIniFile &settings, std::string_view section, std::string_view key, int defaultValue)
{
    if (!settings.ValueExists(section, key))
        return defaultValue;
    const std::string raw = settings.ReadString(section, key, "");
    const std::string text(Trim(raw));
    int value = 0;
    if (TryStrToInt(text, value))
        return value;
    LogUnreadable(settings, section, key, text, std::to_string(defaultValue));
    return defaultValue;
}

bool ReadSettingBool(const TIniFile &settings, std::string_view section, std::string_view key, bool defaultValue)
{
    if (!settings.ValueExists(section, key))
        return defaultValue;
    const std::string raw = settings.ReadString(section, key, "");
    const std::string text(Trim(raw));
    try {
        return StrToBool(text);
    } catch (const std::exception &) {
        LogUnreadable(settings, section, key, text, defaultValue ? "True" : "False");
        return defaultValue;
    }
}

fs::path SettingsFolder(std::string value, const fs::path &baseFolder)
{
    std::replace(value.begin(), value.end(), '\\', '/');
    const fs::path path(value);
    return (path.is_absolute() ? path : baseFolder / path).lexically_normal();
}

fs::path ReportLauncherLogFolder(const TIniFile &settings, const fs::path &baseFolder)
{
    return SettingsFolder(settings.ReadString("DIRECTORIES", "log", "LOG"), baseFolder);
}

TReportLauncherSettings ReadReportLauncherSettings(const TIniFile &settings, const fs::path &baseFolder)
{
    TReportLauncherSettings s;
    s.Database = settings.ReadString(Main, "Database", "");
    s.FilePath = SettingsFolder(settings.ReadString(Main, "FilePath", ""), baseFolder);
    s.KeepReports = ReadSettingInteger(settings, Main, "KeepReports", s.KeepReports);
    s.KeepFailedReports = ReadSettingInteger(settings, Main, "KeepFailedReports", s.KeepFailedReports);
    s.ExecutionTimeout = ReadSettingInteger(settings, Main, "ExecutionTimeout", s.ExecutionTimeout);
    s.MaxReports = ReadSettingInteger(settings, Main, "MaxReports", s.MaxReports);
    s.EnableTidyup = ReadSettingBool(settings, Main, "EnableTidyup", s.EnableTidyup);
    s.EnableStats = ReadSettingBool(settings, Main, "EnableStats", s.EnableStats);
    s.EmailDropFolder = SettingsFolder(settings.ReadString(Main, "EmailDropFolder", "Emails/Drop/Reports"), baseFolder);
    s.ReportProcessLevel = settings.ReadString(Main, "ReportProcessLevel", s.ReportProcessLevel);
    s.LogFolder = ReportLauncherLogFolder(settings, baseFolder);
    s.SchemaWait = std::chrono::seconds(
        std::max(0, ReadSettingInteger(settings, Main, "SchemaWait", static_cast<int>(s.SchemaWait.count()))));
    return s;
}

int ReportProcessNice(std::string_view level)
{
    static constexpr std::array<std::pair<const char *, int>, 6> Levels{{
        {"IDLE_PRIORITY_CLASS", 19},
        {"BELOW_NORMAL_PRIORITY_CLASS", 10},
        {"NORMAL_PRIORITY_CLASS", 0},
        {"ABOVE_NORMAL_PRIORITY_CLASS", -5},
        {"HIGH_PRIORITY_CLASS", -10},
        {"REALTIME_PRIORITY_CLASS", -15},
    }};
    const std::string upper = UpperCase(level);
    for (const auto &[name, nice] : Levels)
        if (upper == name)
            return nice;
    return 0;
}

} // namespace reportserver
