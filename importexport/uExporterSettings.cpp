#include "importexport/uExporterSettings.h"

#include "KroShare/uIniFile.h"
#include "services/uSettingsValues.h"

namespace importexport {

namespace fs = std::filesystem;
using namespace SettingsValues;

namespace {

constexpr const char *Directories = "DIRECTORIES";
constexpr const char *Main = "Main";
constexpr const char *Automatic = "Automatic";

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
    s.SchemaWait = std::chrono::seconds(NumberOr(file, Main, "SchemaWait", s.SchemaWait.count(), 0));
    return s;
}

} // namespace importexport
