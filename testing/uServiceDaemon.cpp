/*
 * Prepares a base folder for a service program and runs the program in it as a child process. The
 * constructor fills the folder in a fixed order: credentials, shipped settings file, then single
 * settings. Start spawns the program and waits for its started line in the error output, and Stop
 * ends it. Derived fixtures pass their own preparation and can override Spawn, Start and Stop.
 */
#include "testing/uServiceDaemon.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uVeltoSecurity.h"
#include "testing/uScratchDatabase.h"

#include <cstdlib>

using namespace kroshare;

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

// The options are copied, not moved, because the other argument reads options.Home and the order
// in which arguments are evaluated is not fixed.
TServiceDaemon::TServiceDaemon(const TScratchDatabase &database, TOptions options)
    : TServiceDaemon(options, OwnFolderPreparation(database, options.Home.empty()))
{
}

// Credentials and the database setting are supplied just for a folder of the fixture's own. A
// folder given by the caller is expected to hold them already, and its values are not overwritten.
TServiceDaemon::TPreparation TServiceDaemon::OwnFolderPreparation(const TScratchDatabase &database, bool ownFolder)
{
    TPreparation preparation{.Throw = Raise};
    if (ownFolder) {
        preparation.Credentials = DatabaseCredentials(database);
        preparation.Settings = {{"Main", "Database", database.Params().Database}};
    }
    return preparation;
}

std::vector<TServiceDaemon::TCredential> TServiceDaemon::DatabaseCredentials(const TScratchDatabase &database)
{
    return {{VeltoSecuritySlot::DatabaseUser, database.Params().User},
            {VeltoSecuritySlot::DatabasePassword, database.Params().Password}};
}

// Once the parameter has been moved from, the initialisers read FOptions. FHome and FMachineKey
// have to be set before FProcess, which takes both.
TServiceDaemon::TServiceDaemon(TOptions options, TPreparation preparation)
    : FOptions(std::move(options)),
      FHome(FOptions.Home.empty() ? FTemp / "home" : FOptions.Home),
      FMachineKey(FOptions.MachineKey.empty() ? FTemp / "machine.key" : FOptions.MachineKey),
      FProcess({.Name = FOptions.Program.Name,
                .Program = FOptions.Program.Path,
                .Home = FHome,
                .MachineKey = FMachineKey,
                .ShareMachineKey = FOptions.MachineKey.empty() || preparation.ShareMachineKey,
                .Throw = preparation.Throw})
{
    fs::create_directories(FHome);
    if (!preparation.Credentials.empty()) {
        // Opening the store reads what it holds already.
        TVeltoSecurity store((FHome / "security.dat").string());
        for (const TCredential &credential : preparation.Credentials)
            store.WriteData(credential.Slot, credential.Value);
        store.SaveToFile();
    }
    // Has to come before the single settings: the copy replaces the whole file and would wipe out
    // keys written earlier.
    if (FOptions.ShippedSettings)
        CopyShippedFile(FOptions.Program.SettingsFile);
    TIniFile settings(SettingsFile().string());
    // The test's settings follow the preparation's, so for the same section and key the test's
    // value stays.
    for (const std::vector<TSetting> *list : {&preparation.Settings, &FOptions.Settings})
        for (const TSetting &setting : *list)
            settings.WriteString(setting.Section, setting.Key, setting.Value);
}

TServiceDaemon::~TServiceDaemon() = default;

// Replaces a file of the same name that a given folder already holds.
void TServiceDaemon::CopyShippedFile(const std::string &name) const
{
    const char *source = std::getenv("VELTO_SOURCE_DIR");
    if (!source)
        FProcess.Raise("VELTO_SOURCE_DIR must name the source tree for the shipped " + name);
    fs::copy_file(fs::path(source) / "deploy" / name, FHome / name, fs::copy_options::overwrite_existing);
}

void TServiceDaemon::Spawn()
{
    FProcess.Spawn(FOptions.Arguments, FOptions.Environment);
}

void TServiceDaemon::Start(std::optional<std::chrono::seconds> timeout)
{
    const std::string &started = FOptions.Program.StartedLine;
    // Counted before the spawn, because the error output may hold lines of earlier runs: with one
    // line there already, the wait is for the second. Counting afterwards could include a quick
    // child's line and wait for one more that does not come.
    const int before = FProcess.CountInErrors(started);
    Spawn();
    WaitForErrors(started, before + 1, timeout.value_or(FOptions.Program.StartTime));
}

int TServiceDaemon::Stop(int signal, std::optional<std::chrono::seconds> timeout)
{
    return FProcess.Stop(signal, timeout.value_or(FOptions.Program.StopTime));
}

// A program without a log file of its own answers with the process's log. A log file that does not
// exist yet reads as empty text, so a test can poll before the first entry.
std::string TServiceDaemon::Log() const
{
    if (FOptions.Program.LogFile.empty())
        return FProcess.Log();
    std::error_code error;
    const fs::path file = FHome / "LOG" / FOptions.Program.LogFile;
    return fs::exists(file, error) ? ReadWholeFile(file) : std::string();
}
