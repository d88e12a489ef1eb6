#pragma once

#include "importexport/uImportExportNamespace.h"
#include "KroShare/uArchive.h"

#include "KroShare/uSchemaPolicy.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace importexport {

// The import service's settings: Importer.ini in the base folder, sections
// and keys matched without regard to case. What Importer.ini leaves unset
// comes from the monitoring server's CvMonitorServer.ini beside it, so both
// programs agree on where uploads lie, where logs go and which database
// holds the jobs.
struct TImporterSettings {
    // The daily log's folder: Importer.ini's [DIRECTORIES] "log", else the
    // server's LOG folder.
    std::filesystem::path LogFolder;
    // Where uploaded files lie: Importer.ini's [DIRECTORIES] "Import", else
    // the server's IMPORT folder.
    std::filesystem::path ImportFolder;
    // Temporary folders and request files, one log per import, imported
    // files; under base/Imports unless set.
    std::filesystem::path WorkingFolder;
    std::filesystem::path LoggingFolder;
    std::filesystem::path CompleteFolder;
    // [Main] "Database", else the server's DATABASE.
    std::string Database;
    bool Debug = false;
    int Threads = 10;
    bool CheckDuplicates = true;
    // [Main] "MaxArchiveEntries" and "MaxExpandedBytes": what reading one
    // import archive may cost.
    TArchiveLimits ArchiveLimits;
    // [Main] "SchemaWait": how long the start waits for the monitoring
    // server to build the tables of a new database.
    std::chrono::seconds SchemaWait = DefaultSchemaWait;
};

TImporterSettings ReadImporterSettings(const std::filesystem::path &baseFolder);

} // namespace importexport
