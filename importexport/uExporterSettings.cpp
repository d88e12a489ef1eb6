#include "importexport/uExporterSettings.h"

#include "KroShare/uIniFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace fs = std::filesystem;

namespace {

constexpr const char *Directories = "DIRECTORIES";
constexpr const char *Main = "Main";
constexpr const char *Automatic = "Automatic";

// Absolute as written, else relative to the base folder; "\" separators of
// older files read as "/".
fs::path FolderOf(std::string value, const fs::path &baseFolder)
{
    std::replace(value.begin(), value.end(), '\\', '/');
    const fs::path path(value);
    return (path.is_absolute() ? path : baseFolder / path).lexically_normal();
}

// The key's text, or `fallback` when it is missing or empty.
std::string TextOr(const TIniFile &file, const char *section, const char *key, const std::string &fallback)
{
    const std::string text = file.ReadString(section, key, "");
    return text.empty() ? fallback : text;
}

// A whole number not below `minimum`, else `fallback`.
int NumberOr(const TIniFile &file, const char *section, const char *key, int fallback, int minimum)
{
    const std::string text = file.ReadString(section, key, "");
    int value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value >= minimum ? value : fallback;
}

// "1"/"0" as the old program wrote them, and "true"/"false" in any case.
bool BoolOr(const TIniFile &file, const char *section, const char *key, bool fallback)
{
    std::string text = file.ReadString(section, key, "");
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    if (text == "true" || text == "1")
        return true;
    if (text == "false" || text == "0")
        return false;
    return fallback;
}

} // namespace

TExporterSettings ReadExporterSettings(const fs::path &baseFolder)
{
    // The monitoring server's own defaults where its file says nothing.
    const TMemIniFile server((baseFolder / "CvMonitorServer.ini").string());
    const std::string serverLog = TextOr(server, Directories, "LOG", "LOG");
    const std::string serverExport = TextOr(server, Directories, "Export", "Exports/Complete");
    const std::string serverDownloads = TextOr(server, Directories, "ExportDownloads", "Exports/Downloads");
    const std::string serverDatabase = "localhost:" + TextOr(server, "SERVER", "DATABASE", "/var/lib/velto/velto.fdb");

    const TMemIniFile file((baseFolder / "Exporter.ini").string());
    TExporterSettings s;
    s.LogFolder = FolderOf(TextOr(file, Directories, "log", serverLog), baseFolder);
    s.WorkingFolder = FolderOf(TextOr(file, Directories, "Working", "Exports/InProgress"), baseFolder);
    s.CompleteFolder = FolderOf(TextOr(file, Directories, "Complete", serverExport), baseFolder);
    s.DirectExportFolder = FolderOf(TextOr(file, Directories, "DirectExport", serverDownloads), baseFolder);
    s.Database = TextOr(file, Main, "Database", serverDatabase);
    s.PerformanceLogging = BoolOr(file, Main, "PerformanceLogging", s.PerformanceLogging);
    s.KeepExports = NumberOr(file, Main, "KeepExports", s.KeepExports, 0);
    s.MaxThreads = NumberOr(file, Main, "MaxThreads", s.MaxThreads, 0);
    s.Debug = BoolOr(file, Main, "Debug", s.Debug);
    s.MaxExportDays = NumberOr(file, Main, "MaxExportDays", s.MaxExportDays, 1);
    s.AutomaticEnabled = BoolOr(file, Automatic, "Enabled", s.AutomaticEnabled);
    s.AutomaticAlarms = BoolOr(file, Automatic, "Alarms", s.AutomaticAlarms);
    s.AutomaticSiteLogs = BoolOr(file, Automatic, "SiteLogs", s.AutomaticSiteLogs);
    s.AutomaticCommStats = BoolOr(file, Automatic, "CommStats", s.AutomaticCommStats);
    return s;
}
