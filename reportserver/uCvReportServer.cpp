#include "reportserver/uCvReportServer.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKrLoggingThread.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroSystem.h"
#include "KroShare/uKroVersion.h"
#include "platform/uDebugger.h"
#include "platform/uStopSignals.h"
#include "reportserver/uReportLauncherSettings.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

constexpr const char *ApplicationName = "CvReportServer";

void OSLog(const std::string &text, bool isError = false)
{
    LogToOSLog(ApplicationName, text, isError);
}

// The operating system's log and the debugger both get the service's own
// message.
void ServiceLog(const std::string &text, bool isError = false)
{
    platform::DebuggerOutput(text);
    OSLog(text, isError);
}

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
    writer.SetApplicationName(ApplicationName);
    KroLog(text, level);
    // Never started, the writer flushes what it holds as it goes.
}

} // namespace

TReportServerCommandLine ReportServerCommandLine()
{
    TReportServerCommandLine commandLine;
    commandLine.WindowMode = CommandLineParameterSet("-app");
    commandLine.Debug = CommandLineParameterSet("-debug");
    commandLine.StatsFullSpeed = CommandLineParameterSet("-ds");
    return commandLine;
}

TCvReportServer::TCvReportServer(TReportLauncherOptions options) : FOptions(std::move(options)) {}

TCvReportServer::~TCvReportServer()
{
    if (FLauncher)
        Stop();
}

bool TCvReportServer::Failed(const std::string &osText, const std::string &serviceText, const std::string &message)
{
    FLastError = message;
    OSLog(osText + message, true);
    ServiceLog(serviceText + message, true);
    return false;
}

bool TCvReportServer::Start()
{
    try {
        if (!FLauncher)
            FLauncher = std::make_unique<TReportLauncher>(FOptions);
        FLauncher->Run();
    } catch (const std::exception &e) {
        // A launcher that could not be made, or not run, is of no use.
        FLauncher.reset();
        return Failed("Unable to start. ", "Velto Report Server failed to start. ", e.what());
    }
    OSLog("Started.");
    ServiceLog("Velto Report Server started. Version " + ProgramVersion());
    return true;
}

void TCvReportServer::FreeLauncher(const std::string &logText)
{
    FLauncher->Stop();
    FLauncher.reset();
    LogWithoutLauncher(FOptions.BaseFolder, logText, kltNormal);
}

bool TCvReportServer::Stop()
{
    try {
        if (FLauncher)
            FreeLauncher("Stop event, freed report launcher.");
    } catch (const std::exception &e) {
        FLauncher.reset();
        return Failed("Unable to stop. ", "Velto Report Server failed to stop. ", e.what());
    }
    OSLog("Stopped.");
    ServiceLog("Velto Report Server stopped. Version " + ProgramVersion());
    return true;
}

bool TCvReportServer::Pause()
{
    if (!FLauncher)
        return Failed("Unable to pause. ", "Velto Report Server failed to pause. ", "The report server is not started");
    try {
        FLauncher->Stop();
    } catch (const std::exception &e) {
        return Failed("Unable to pause. ", "Velto Report Server failed to pause. ", e.what());
    }
    OSLog("Paused.");
    return true;
}

bool TCvReportServer::Continue()
{
    if (!FLauncher)
        return Failed("Unable to continue. ", "Velto Report Server failed to resume. ",
                      "The report server is not started");
    try {
        FLauncher->Run();
    } catch (const std::exception &e) {
        return Failed("Unable to continue. ", "Velto Report Server failed to resume. ", e.what());
    }
    OSLog("Continued.");
    return true;
}

int RunReportServerDaemon(const TReportServerCommandLine &commandLine)
{
    using std::chrono::steady_clock;
    // Signals that arrive while the launcher is made are kept until then.
    platform::TStopSignals signals(platform::TStopSignals::TPauseSignals::Caught);
    TReportLauncherOptions options;
    options.StatsFullSpeed = commandLine.StatsFullSpeed;
    TCvReportServer server(std::move(options));
    if (!server.Start())
        return 1;

    auto nextTick = steady_clock::now() + TReportLauncher::TimerInterval;
    for (;;) {
        const bool ticking = server.Launcher() && server.Launcher()->Enabled();
        const auto wait = ticking ? std::max(std::chrono::ceil<std::chrono::milliseconds>(nextTick - steady_clock::now()),
                                             std::chrono::milliseconds(0))
                                  : std::chrono::milliseconds(std::chrono::hours(1));
        const std::optional<int> signal = signals.WaitFor(wait);
        if (!signal) {
            if (ticking) {
                server.Launcher()->TimerCallback();
                // The interval counts from the end of a tick, as a timer
                // switched off while it runs.
                nextTick = steady_clock::now() + TReportLauncher::TimerInterval;
            }
            continue;
        }
        KroLog(std::string("[CvReportServer]Signal ") + sigabbrev_np(*signal) + " received", kltDebug);
        switch (*signal) {
        case SIGUSR1:
            server.Pause();
            break;
        case SIGUSR2:
            if (server.Continue())
                nextTick = steady_clock::now() + TReportLauncher::TimerInterval;
            break;
        default:
            return server.Stop() ? 0 : 1;
        }
    }
}
