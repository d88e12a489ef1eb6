#pragma once

#include "importexport/uImportExportNamespace.h"
#include "KroShare/uSchemaPolicy.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace importexport {

// The export service's settings: Exporter.ini in the base folder, sections
// and keys matched without regard to case. What Exporter.ini leaves unset
// comes from the monitoring server's CvMonitorServer.ini beside it, so both
// agree on where logs go, which database holds the requests, where finished
// client exports lie (the server's "Export", which its download call serves)
// and where automatic exports go (the server's "ExportDownloads").
struct TExporterSettings {
    // [DIRECTORIES] "log", else the server's LOG folder.
    std::filesystem::path LogFolder;
    // One sub-folder per running request; under base/Exports/InProgress
    // unless set.
    std::filesystem::path WorkingFolder;
    std::filesystem::path CompleteFolder;
    std::filesystem::path DirectExportFolder;
    // [Main] "Database", else the server's DATABASE.
    std::string Database;
    bool PerformanceLogging = false;
    int KeepExports = 14;
    // The number of export workers; 0 leaves every request in processing.
    int MaxThreads = 1;
    bool Debug = false;
    // The longest period, in days, a client's export may cover.
    int MaxExportDays = 3660;
    // [Automatic]: a missing key reads as on.
    bool AutomaticEnabled = true;
    bool AutomaticAlarms = true;
    bool AutomaticSiteLogs = true;
    bool AutomaticCommStats = true;
    // [Main] "SchemaWait": how long the start waits for the monitoring
    // server to build the tables of a new database.
    std::chrono::seconds SchemaWait = DefaultSchemaWait;
};

TExporterSettings ReadExporterSettings(const std::filesystem::path &baseFolder);

} // namespace importexport
