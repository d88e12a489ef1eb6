/*
 * Builds the settings from two INI files in the base folder: the backup's own, which must exist,
 * and the monitoring server's, which supplies the log folder and the database when the first names
 * none.
 */
#include "tools/controllerbackup/uControllerBackupSettings.h"

#include "KroShare/uIniFile.h"
#include "services/uSettingsValues.h"
#include "server/settings/uServerParameters.h"

using namespace kroshare;
using namespace server;

namespace fs = std::filesystem;
using namespace SettingsValues;

namespace {

constexpr const char *Database = "Database";
constexpr const char *Main = "Main";

} // namespace

TControllerBackupSettings ReadControllerBackupSettings(const fs::path &baseFolder)
{
    const fs::path path = baseFolder / "CvControllerBackup.ini";
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        throw EControllerBackupSettings("Missing INI file:" + path.string());

    const TMemIniFile server((baseFolder / "CvMonitorServer.ini").string());
    const TMemIniFile file(path.string());
    TControllerBackupSettings s;
    // The server's value gets "localhost:" in front, which makes the client connect through the
    // local engine; with neither value set the result is "localhost:/var/lib/velto/velto.fdb". A
    // Name of its own is taken as written.
    s.Database = TextOr(file, Database, "Name",
                        "localhost:" + TextOr(server, "SERVER", "DATABASE", "/var/lib/velto/velto.fdb"));
    s.DatabaseDLL = TextOr(file, Database, "DLL", "fbclient.dll");
    s.BackupPath = FolderOf(TextOr(file, Main, "BackupPath", "Backups/Controllers"), baseFolder);
    // The result is dropped on purpose: text that does not parse leaves the default set in the
    // struct.
    TryParseTimeOfDay(file.ReadString(Main, "Schedule", ""), s.Schedule);
    s.ValidateCertificate = BoolOr(file, Main, "TLS_VALIDATE_CONTROLLER_CERTIFICATE", false);
    s.LogFolder = FolderOf(TextOr(server, "DIRECTORIES", "LOG", "LOG"), baseFolder);
    return s;
}
