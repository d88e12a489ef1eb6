#include "reportserver/uCvReportServer.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKrLoggingThread.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroSystem.h"
#include "reportserver/uReportLauncherSettings.h"

#include <filesystem>

namespace reportserver {

namespace fs = std::filesystem;

namespace {

// The launcher writes the process log while it exists and frees its log
// writer with itself; a line logged after it has gone goes through a writer
// of its own into the same folder (the "log" value of reports.ini).
void LogWithoutLauncher(const fs::path &baseFolder, const std::string &text, TKroLogType level)
{
    const fs::path logFolder = ReportLauncherLogFolder(TIniFile((baseFolder / "reports.ini").string()), baseFolder);
    std::error_code error;
    fs::create_directories(logFolder, error);
    TKrLoggingThread writer;
    writer.SetLogFileType(lftDaily);
    writer.SetLogFolder(logFolder.string());
    writer.SetApplicationName(ReportServerServiceTexts.ApplicationName);
    KroLog(text, level);
    // Never started, the writer flushes what it holds as it goes.
}

} // namespace

const TServiceTexts ReportServerServiceTexts{.ApplicationName = "CvReportServer",
                                             .ServiceName = "Velto Report Server",
                                             .StartedVersion = "Velto Report Server started. Version ",
                                             .StopEvent = "Stop event, freed report launcher.",
                                             .NotStarted = "The report server is not started"};

TReportServerCommandLine ReportServerCommandLine()
{
    TReportServerCommandLine commandLine;
    commandLine.WindowMode = CommandLineParameterSet("-app");
    commandLine.Debug = CommandLineParameterSet("-debug");
    commandLine.StatsFullSpeed = CommandLineParameterSet("-ds");
    return commandLine;
}

TCvReportServer::TCvReportServer(TReportLauncherOptions options)
    : TServiceShell(ReportServerServiceTexts, options,
                    [baseFolder = options.BaseFolder](const std::string &text) {
                        LogWithoutLauncher(baseFolder, text, kltNormal);
                    })
{
}

int RunReportServerDaemon(const TReportServerCommandLine &commandLine)
{
    TReportLauncherOptions options;
    options.StatsFullSpeed = commandLine.StatsFullSpeed;
    TCvReportServer server(std::move(options));
    return RunServiceDaemon(server, TReportLauncher::TimerInterval);
}

} // namespace reportserver
