#include "testing/uReportServerDaemon.h"

#include "testing/uScratchDatabase.h"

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
    : TServiceDaemon(OptionsFor({.Name = "report server",
                                 .Path = VELTO_REPORT_SERVER_PROGRAM,
                                 .SettingsFile = "reports.ini"},
                                options, true),
                     {.Credentials = options.Home.empty() ? DatabaseCredentials(database) : std::vector<TCredential>{},
                      .Settings = {{"Main", "Database", database.Params().Database}},
                      .Throw = Raise})
{
    fs::copy_file(VELTO_CONVERSION_LIBRARY, Home() / "libTobrelle.so", fs::copy_options::overwrite_existing);
    const fs::path built = fs::path(VELTO_REPORT_SERVER_PROGRAM).parent_path();
    for (const std::string &program : ReportPrograms())
        if (fs::exists(built / program) && !fs::exists(Home() / program))
            fs::create_symlink(built / program, Home() / program);
}

TReportServerDaemon::TReportServerDaemon(const TScratchDatabase &database) : TReportServerDaemon(database, TOptions())
{
}
