#include "testing/uServiceDaemon.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uVeltoSecurity.h"
#include "testing/uScratchDatabase.h"

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

void Raise(const std::string &message)
{
    throw EServiceDaemonError(message);
}

} // namespace

TServiceProgram ImportService()
{
    return {.Name = "import service", .Path = VELTO_IMPORTER_PROGRAM, .SettingsFile = "Importer.ini"};
}

TServiceProgram ExportService()
{
    return {.Name = "export service", .Path = VELTO_EXPORTER_PROGRAM, .SettingsFile = "Exporter.ini"};
}

TServiceDaemon::TServiceDaemon(const TScratchDatabase &database, TOptions options)
    : FOptions(std::move(options)),
      FHome(FOptions.Home.empty() ? FTemp / "home" : FOptions.Home),
      FMachineKey(FOptions.MachineKey.empty() ? FTemp / "machine.key" : FOptions.MachineKey),
      FProcess({.Name = FOptions.Program.Name,
                .Program = FOptions.Program.Path,
                .Home = FHome,
                .MachineKey = FMachineKey,
                .ShareMachineKey = FOptions.MachineKey.empty(),
                .Throw = Raise})
{
    fs::create_directories(FHome);
    if (FOptions.ShippedSettings) {
        const char *source = std::getenv("VELTO_SOURCE_DIR");
        if (!source)
            throw EServiceDaemonError("VELTO_SOURCE_DIR must name the source tree for the shipped " +
                                      FOptions.Program.SettingsFile);
        fs::copy_file(fs::path(source) / "deploy" / FOptions.Program.SettingsFile, SettingsFile(),
                      fs::copy_options::overwrite_existing);
    }
    TIniFile settings(SettingsFile().string());
    if (FOptions.Home.empty()) {
        TVeltoSecurity store((FHome / "security.dat").string());
        store.WriteData(VeltoSecuritySlot::DatabaseUser, database.Params().User);
        store.WriteData(VeltoSecuritySlot::DatabasePassword, database.Params().Password);
        store.SaveToFile();
        settings.WriteString("Main", "Database", database.Params().Database);
    }
    for (const TSetting &setting : FOptions.Settings)
        settings.WriteString(setting.Section, setting.Key, setting.Value);
}

TServiceDaemon::~TServiceDaemon() = default;

void TServiceDaemon::Start(std::chrono::seconds timeout)
{
    const int before = FProcess.CountInErrors(": Started.\n");
    Spawn();
    WaitForErrors(": Started.\n", before + 1, timeout);
}
