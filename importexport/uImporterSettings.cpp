#include "importexport/uImporterSettings.h"

#include "KroShare/uIniFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace fs = std::filesystem;

namespace {

constexpr const char *Directories = "DIRECTORIES";
constexpr const char *Main = "Main";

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

template <typename TNumber>
TNumber NumberOr(const TIniFile &file, const char *section, const char *key, TNumber fallback)
{
    const std::string text = file.ReadString(section, key, "");
    TNumber value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value > 0 ? value : fallback;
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
    s.Threads = NumberOr(file, Main, "Threads", s.Threads);
    s.CheckDuplicates = BoolOr(file, Main, "CheckDuplicates", s.CheckDuplicates);
    s.ArchiveLimits.MaxEntries = NumberOr(file, Main, "MaxArchiveEntries", s.ArchiveLimits.MaxEntries);
    s.ArchiveLimits.MaxExpandedBytes = NumberOr(file, Main, "MaxExpandedBytes", s.ArchiveLimits.MaxExpandedBytes);
    return s;
}
