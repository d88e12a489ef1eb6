/*
 * Prepares a home folder for the export service in the constructor and runs the program through
 * FProcess. A folder of the fixture's own gets the database credentials and name; one given by the
 * test is used with what it already holds. Start launches the program and waits until it reports
 * that it has started.
 */
#include "testing/uExporterDaemon.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uVeltoSecurity.h"
#include "testing/uScratchDatabase.h"

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

void Raise(const std::string &message)
{
    throw EExporterDaemonError(message);
}

} // namespace

TExporterDaemon::TExporterDaemon(const TScratchDatabase &database, TOptions options)
    : FOptions(std::move(options)),
      FHome(FOptions.Home.empty() ? FTemp / "home" : FOptions.Home),
      FMachineKey(FOptions.MachineKey.empty() ? FTemp / "machine.key" : FOptions.MachineKey),
      FProcess({.Name = "export service",
                .Program = VELTO_EXPORTER_PROGRAM,
                .Home = FHome,
                .MachineKey = FMachineKey,
                .ShareMachineKey = FOptions.MachineKey.empty(),
                .Throw = Raise})
{
    // The folder must exist before the settings file is copied into it.
    fs::create_directories(FHome);
    if (FOptions.ShippedSettings) {
        const char *source = std::getenv("VELTO_SOURCE_DIR");
        if (!source)
            throw EExporterDaemonError("VELTO_SOURCE_DIR must name the source tree for the shipped Exporter.ini");
        // Copied before the settings are opened, so the values written below go on top of the
        // shipped ones.
        fs::copy_file(fs::path(source) / "deploy" / "Exporter.ini", SettingsFile(),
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
    // Written last, so a test's setting replaces an earlier value of the same key, even the
    // Database key written above.
    for (const TSetting &setting : FOptions.Settings)
        settings.WriteString(setting.Section, setting.Key, setting.Value);
}

TExporterDaemon::TExporterDaemon(const TScratchDatabase &database) : TExporterDaemon(database, TOptions()) {}

TExporterDaemon::~TExporterDaemon() = default;

void TExporterDaemon::Start(std::chrono::seconds timeout)
{
    // Counted before the launch, so that lines of earlier starts do not end the wait: with one
    // such line present, Start waits for the second. Counting after Spawn could already include
    // the new line.
    const int before = FProcess.CountInErrors(": Started.\n");
    Spawn();
    WaitForErrors(": Started.\n", before + 1, timeout);
}
