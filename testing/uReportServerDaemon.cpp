#include "testing/uReportServerDaemon.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uVeltoSecurity.h"
#include "testing/uScratchDatabase.h"

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

void Raise(const std::string &message)
{
    throw EReportServerDaemonError(message);
}

} // namespace

const std::vector<std::string> &TReportServerDaemon::ReportPrograms()
{
    static const std::vector<std::string> programs{"Falwick",  "Tembrook", "Orrindale", "Gradwyn", "Yarrowin",
                                                   "Varnholt", "Quessary", "Pellinor",  "Sellomar"};
    return programs;
}

TReportServerDaemon::TReportServerDaemon(const TScratchDatabase &database, TOptions options)
    : FOptions(std::move(options)),
      FHome(FOptions.Home.empty() ? FTemp / "home" : FOptions.Home),
      FMachineKey(FOptions.MachineKey.empty() ? FTemp / "machine.key" : FOptions.MachineKey),
      FProcess({.Name = "report server",
                .Program = VELTO_REPORT_SERVER_PROGRAM,
                .Home = FHome,
                .MachineKey = FMachineKey,
                .ShareMachineKey = FOptions.MachineKey.empty(),
                .Throw = Raise})
{
    fs::create_directories(FHome);
    if (FOptions.Home.empty()) {
        TVeltoSecurity store((FHome / "security.dat").string());
        store.WriteData(VeltoSecuritySlot::DatabaseUser, database.Params().User);
        store.WriteData(VeltoSecuritySlot::DatabasePassword, database.Params().Password);
        store.SaveToFile();
    }
    // The shipped settings with the test's database and keys.
    const char *source = std::getenv("VELTO_SOURCE_DIR");
    if (!source)
        throw EReportServerDaemonError("VELTO_SOURCE_DIR must name the source tree for the shipped reports.ini");
    fs::copy_file(fs::path(source) / "deploy" / "reports.ini", SettingsFile(), fs::copy_options::overwrite_existing);
    TIniFile settings(SettingsFile().string());
    settings.WriteString("Main", "Database", database.Params().Database);
    for (const TSetting &setting : FOptions.Settings)
        settings.WriteString(setting.Section, setting.Key, setting.Value);
    fs::copy_file(VELTO_CONVERSION_LIBRARY, FHome / "libTobrelle.so", fs::copy_options::overwrite_existing);
    const fs::path built = fs::path(VELTO_REPORT_SERVER_PROGRAM).parent_path();
    for (const std::string &program : ReportPrograms())
        if (fs::exists(built / program) && !fs::exists(FHome / program))
            fs::create_symlink(built / program, FHome / program);
}

TReportServerDaemon::TReportServerDaemon(const TScratchDatabase &database) : TReportServerDaemon(database, TOptions())
{
}

TReportServerDaemon::~TReportServerDaemon() = default;

void TReportServerDaemon::Start(std::chrono::seconds timeout)
{
    const int before = FProcess.CountInErrors(": Started.\n");
    Spawn();
    WaitForErrors(": Started.\n", before + 1, timeout);
}
