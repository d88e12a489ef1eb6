#include "importexport/uImporterSettings.h"

#include "KroShare/uIniFile.h"
#include "services/uSettingsValues.h"

namespace importexport {

namespace fs = std::filesystem;
using namespace SettingsValues;

namespace {

constexpr const char *Directories = "DIRECTORIES";
constexpr const char *Main = "Main";

} // namespace

TImporterSettings ReadImporterSettings(const fs::path &baseFolder)
{
    // The monitoring server's own defaults where its file says nothing.
    const TMemIniFile server((baseFolder / "CvMonitorServer.ini").string());
    const std::string serverLog = TextOr(server, Directories, "LOG", "LOG");
    const std::string serverImport = TextOr(server, Directories, "IMPORT", "Imports");
    const std::string serverDatabase = "localhost:" + TextOr(server, "SERVER", "DATABASE", "/var/lib/velto/velto.fdb");

    const TMemIniFile file((baseFolder / "Importer.ini").string());
    TImporterSettings s;
    s.LogFolder = FolderOf(TextOr(file, Directories, "log", serverLog), baseFolder);
    s.ImportFolder = FolderOf(TextOr(file, Directories, "Import", serverImport), baseFolder);
    s.WorkingFolder = FolderOf(TextOr(file, Directories, "Working", "Imports/Working"), baseFolder);
    s.LoggingFolder = FolderOf(TextOr(file, Directories, "Logging", "Imports/Logging"), baseFolder);
    s.CompleteFolder = FolderOf(TextOr(file, Directories, "Complete", "Imports/Complete"), baseFolder);
    s.Database = TextOr(file, Main, "Database", serverDatabase);
    s.Debug = BoolOr(file, Main, "Debug", s.Debug);
    s.Threads = NumberOr(file, Main, "Threads", s.Threads, 1);
    s.CheckDuplicates = BoolOr(file, Main, "CheckDuplicates", s.CheckDuplicates);
    s.ArchiveLimits.MaxEntries = NumberOr(file, Main, "MaxArchiveEntries", s.ArchiveLimits.MaxEntries, 1);
    s.ArchiveLimits.MaxExpandedBytes = NumberOr(file, Main, "MaxExpandedBytes", s.ArchiveLimits.MaxExpandedBytes, 1);
    s.SchemaWait = std::chrono::seconds(NumberOr(file, Main, "SchemaWait", s.SchemaWait.count(), 0));
    return s;
}

} // namespace importexport
