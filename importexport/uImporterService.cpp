#include "importexport/uImporterService.h"

#include "KroShare/uKroLog.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroSystem.h"
#include "KroShare/uKroVersion.h"
#include "platform/uDebugger.h"
#include "platform/uProgramFolder.h"
#include "platform/uStopSignals.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstring>
#include <exception>
#include <optional>

namespace {

constexpr const char *ApplicationName = "CvImporter";

void OSLog(const std::string &text, bool isError = false)
{
    LogToOSLog(ApplicationName, text, isError);
}

// What the service reports of itself goes to the debugger and to the
// operating system's log alike (there is no separate service log here).
void ServiceLog(const std::string &text, bool isError = false)
{
    platform::DebuggerOutput(text);
    OSLog(text, isError);
}

} // namespace

TImporterCommandLine ImporterCommandLine()
{
    TImporterCommandLine commandLine;
    commandLine.WindowMode = CommandLineParameterSet("-app");
    constexpr std::string_view IntervalSwitch = "-passinterval=";
    for (const std::string &argument : platform::CommandLineArguments()) {
        if (argument.size() <= IntervalSwitch.size() ||
            LowerCase(argument.substr(0, IntervalSwitch.size())) != IntervalSwitch)
            continue;
        const std::string_view digits = std::string_view(argument).substr(IntervalSwitch.size());
        long long milliseconds = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), milliseconds);
        if (error == std::errc() && end == digits.data() + digits.size() && milliseconds >= 1 &&
            milliseconds <= 600000)
            commandLine.PassInterval = std::chrono::milliseconds(milliseconds);
    }
    return commandLine;
}

TCvImporter::TCvImporter(TImporterOptions options) : FOptions(std::move(options)) {}

TCvImporter::~TCvImporter()
{
    if (FImporter)
        Stop();
}

bool TCvImporter::Failed(const std::string &osText, const std::string &serviceText, const std::string &message)
{
    FLastError = message;
    OSLog(osText + message, true);
    ServiceLog(serviceText + message, true);
    return false;
}

bool TCvImporter::Start()
{
    try {
        if (!FImporter)
            FImporter = std::make_unique<TImporter>(FOptions);
        FImporter->Run();
    } catch (const std::exception &e) {
        // An importer that could not be made, or not run, is of no use.
        FImporter.reset();
        return Failed("Unable to start. ", "Velto Import Service failed to start. ", e.what());
    }
    OSLog("Started.");
    platform::DebuggerOutput("Velto Import Service started. Version " + ProgramVersion());
    OSLog("Velto Report Import Service. Version " + ProgramVersion());
    return true;
}

bool TCvImporter::Stop()
{
    try {
        if (FImporter) {
            FImporter->Stop();
            // The importer's log writer goes with it: the line is written
            // while it is still there.
            KroLog("Stop event, freed Import Service.", kltNormal);
            FImporter.reset();
        }
    } catch (const std::exception &e) {
        FImporter.reset();
        return Failed("Unable to stop. ", "Velto Import Service failed to stop. ", e.what());
    }
    OSLog("Stopped.");
    ServiceLog("Velto Import Service stopped. Version " + ProgramVersion());
    return true;
}

bool TCvImporter::Pause()
{
    if (!FImporter)
        return Failed("Unable to pause. ", "Velto Import Service failed to pause. ", "The import service is not started");
    try {
        FImporter->Stop();
    } catch (const std::exception &e) {
        return Failed("Unable to pause. ", "Velto Import Service failed to pause. ", e.what());
    }
    OSLog("Paused.");
    return true;
}

bool TCvImporter::Continue()
{
    if (!FImporter)
        return Failed("Unable to continue. ", "Velto Import Service failed to resume. ",
                      "The import service is not started");
    try {
        FImporter->Run();
    } catch (const std::exception &e) {
        return Failed("Unable to continue. ", "Velto Import Service failed to resume. ", e.what());
    }
    OSLog("Continued.");
    return true;
}

int RunImporterDaemon(std::chrono::milliseconds passInterval)
{
    using std::chrono::steady_clock;
    // Signals that arrive while the importer is made are kept until then.
    platform::TStopSignals signals(platform::TStopSignals::TPauseSignals::Caught);
    TCvImporter service{TImporterOptions()};
    if (!service.Start())
        return 1;

    auto nextTick = steady_clock::now() + passInterval;
    for (;;) {
        const bool ticking = service.Importer() && service.Importer()->Enabled();
        const auto wait = ticking ? std::max(std::chrono::ceil<std::chrono::milliseconds>(nextTick - steady_clock::now()),
                                             std::chrono::milliseconds(0))
                                  : std::chrono::milliseconds(std::chrono::hours(1));
        const std::optional<int> signal = signals.WaitFor(wait);
        if (!signal) {
            if (ticking) {
                service.Importer()->TimerCallback();
                // The next pass starts an interval after this one ended.
                nextTick = steady_clock::now() + passInterval;
            }
            continue;
        }
        KroLog(std::string("[CvImporter]Signal ") + sigabbrev_np(*signal) + " received", kltDebug);
        switch (*signal) {
        case SIGUSR1:
            service.Pause();
            break;
        case SIGUSR2:
            if (service.Continue())
                nextTick = steady_clock::now() + passInterval;
            break;
        default:
            return service.Stop() ? 0 : 1;
        }
    }
}
