#include "tools/controllerbackup/uControllerBackupSettings.h"

#include "KroShare/uIniFile.h"
#include "importexport/uSettingsValues.h"

#include <charconv>
#include <string_view>

namespace fs = std::filesystem;
using namespace SettingsValues;

namespace {

constexpr const char *Database = "Database";
constexpr const char *Main = "Main";

} // namespace

bool ReadTimeOfDay(const std::string &text, TDateTime &time)
{
    int parts[3] = {0, 0, 0};
    int count = 0;
    std::string_view rest = text;
    while (count < 3) {
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), parts[count]);
        if (error != std::errc() || end == rest.data())
            return false;
        ++count;
        rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
        if (rest.empty() || rest.front() != ':')
            break;
        rest.remove_prefix(1);
    }
    if (!rest.empty() || count < 2 || parts[0] < 0 || parts[0] > 23 || parts[1] < 0 || parts[1] > 59 ||
        parts[2] < 0 || parts[2] > 59)
        return false;
    time = EncodeTime(parts[0], parts[1], parts[2], 0);
    return true;
}

TControllerBackupSettings ReadControllerBackupSettings(const fs::path &baseFolder)
{
    const fs::path path = baseFolder / "CvControllerBackup.ini";
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        throw EControllerBackupSettings("Missing INI file:" + path.string());

    const TMemIniFile server((baseFolder / "CvMonitorServer.ini").string());
    const TMemIniFile file(path.string());
    TControllerBackupSettings s;
    s.Database = TextOr(file, Database, "Name",
                        "localhost:" + TextOr(server, "SERVER", "DATABASE", "/var/lib/velto/velto.fdb"));
    s.DatabaseDLL = TextOr(file, Database, "DLL", "fbclient.dll");
    s.BackupPath = FolderOf(TextOr(file, Main, "BackupPath", "Backups/Controllers"), baseFolder);
    ReadTimeOfDay(file.ReadString(Main, "Schedule", ""), s.Schedule);
    s.ValidateCertificate = BoolOr(file, Main, "TLS_VALIDATE_CONTROLLER_CERTIFICATE", false);
    s.LogFolder = FolderOf(TextOr(server, "DIRECTORIES", "LOG", "LOG"), baseFolder);
    return s;
}
