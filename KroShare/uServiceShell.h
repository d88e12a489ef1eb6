#pragma once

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
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kroshare {

// The service shell of a polling program (a daemon that a systemd unit runs,
// or the window of "-app"): the service events around one core object and
// the daemon's loop. The programs differ only in their texts and their core.

// What a program's shell writes; each a constant text of the program.
struct TServiceTexts {
    // The operating system's log ident, e.g. "CvExporter".
    const char *ApplicationName;
    // The service's own name in its texts, e.g. "Velto Export Service".
    const char *ServiceName;
    // The second start line in the operating system's log, before the
    // version, e.g. "Velto Report Export Service. Version ".
    const char *StartedVersion;
    // Written to the core's log as the core goes.
    const char *StopEvent;
    // Why pause and continue fail without a core.
    const char *NotStarted;
};

// "-passinterval=<milliseconds>" (1 to 600000) among the arguments, in any
// letter case: the daemon's time between the end of one pass and the start
// of the next, so that tests of the whole program need not wait the
// service's own; any other value keeps the default.
inline std::chrono::milliseconds PassIntervalSwitch(std::chrono::milliseconds defaultInterval)
{
    constexpr std::string_view IntervalSwitch = "-passinterval=";
    std::chrono::milliseconds interval = defaultInterval;
    for (const std::string &argument : platform::CommandLineArguments()) {
        if (argument.size() <= IntervalSwitch.size() ||
            LowerCase(argument.substr(0, IntervalSwitch.size())) != IntervalSwitch)
            continue;
        const std::string_view digits = std::string_view(argument).substr(IntervalSwitch.size());
        long long milliseconds = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), milliseconds);
        if (error == std::errc() && end == digits.data() + digits.size() && milliseconds >= 1 &&
            milliseconds <= 600000)
            interval = std::chrono::milliseconds(milliseconds);
    }
    return interval;
}

// The service events around one core: Start makes it when there is none and
// runs it; Stop stops and frees it; Pause and Continue stop and run the same
// core. Each event writes its outcome to the operating system's log under
// the program's ident and, where the service says more, to the debugger
// output. TCore is made from TOptions and has Run(), Stop(), Enabled() and
// TimerCallback().
//
// The thread that makes the shell owns it: it sends the events, ticks the
// core and destroys it (the core belongs to the thread that creates it).
template <class TCore, class TOptions>
class TServiceShell {
public:
    // Writes the stop event once the core has gone, for a core that frees
    // with itself the log writer the event would need.
    using TFreedCoreLog = std::function<void(const std::string &text)>;

    // The texts must outlive the shell (a program's constants do). Without
    // `freedCoreLog` the stop event goes through the core's log writer while
    // the core is still there.
    TServiceShell(const TServiceTexts &texts, TOptions options, TFreedCoreLog freedCoreLog = {})
        : FTexts(texts), FOptions(std::move(options)), FFreedCoreLog(std::move(freedCoreLog))
    {
    }
    // A core still there is stopped and freed as by Stop.
    ~TServiceShell()
    {
        if (FCore)
            Stop();
    }
    TServiceShell(const TServiceShell &) = delete;
    TServiceShell &operator=(const TServiceShell &) = delete;

    // Each answers whether the event succeeded; after a failure LastError
    // holds the message. A core whose creation failed is freed, so the next
    // Start makes a new one.
    bool Start()
    {
        try {
            if (!FCore)
                FCore = std::make_unique<TCore>(FOptions);
            FCore->Run();
        } catch (const std::exception &e) {
            // A core that could not be made, or not run, is of no use.
            FCore.reset();
            return Failed("Unable to start. ", " failed to start. ", e.what());
        }
        OSLog("Started.");
        platform::DebuggerOutput(Service(" started. Version ") + ProgramVersion());
        OSLog(FTexts.StartedVersion + ProgramVersion());
        return true;
    }

    bool Stop()
    {
        try {
            if (FCore) {
                FCore->Stop();
                if (FFreedCoreLog) {
                    FCore.reset();
                    FFreedCoreLog(FTexts.StopEvent);
                } else {
                    // The core's log writer goes with it: the line is
                    // written while it is still there.
                    KroLog(FTexts.StopEvent, kltNormal);
                    FCore.reset();
                }
            }
        } catch (const std::exception &e) {
            FCore.reset();
            return Failed("Unable to stop. ", " failed to stop. ", e.what());
        }
        OSLog("Stopped.");
        ServiceLog(Service(" stopped. Version ") + ProgramVersion());
        return true;
    }

    // Fail without a core.
    bool Pause()
    {
        if (!FCore)
            return Failed("Unable to pause. ", " failed to pause. ", FTexts.NotStarted);
        try {
            FCore->Stop();
        } catch (const std::exception &e) {
            return Failed("Unable to pause. ", " failed to pause. ", e.what());
        }
        OSLog("Paused.");
        return true;
    }

    bool Continue()
    {
        if (!FCore)
            return Failed("Unable to continue. ", " failed to resume. ", FTexts.NotStarted);
        try {
            FCore->Run();
        } catch (const std::exception &e) {
            return Failed("Unable to continue. ", " failed to resume. ", e.what());
        }
        OSLog("Continued.");
        return true;
    }

    // The core from Start to Stop, else nullptr.
    TCore *Core() const { return FCore.get(); }
    const std::string &LastError() const { return FLastError; }
    const TServiceTexts &Texts() const { return FTexts; }

private:
    std::string Service(const char *text) const { return std::string(FTexts.ServiceName) + text; }
    void OSLog(const std::string &text, bool isError = false) const
    {
        LogToOSLog(FTexts.ApplicationName, text, isError);
    }
    // What the service reports of itself goes to the debugger and to the
    // operating system's log alike (there is no separate service log here).
    void ServiceLog(const std::string &text, bool isError = false) const
    {
        platform::DebuggerOutput(text);
        OSLog(text, isError);
    }
    bool Failed(const std::string &osText, const char *serviceText, const std::string &message)
    {
        FLastError = message;
        OSLog(osText + message, true);
        ServiceLog(Service(serviceText) + message, true);
        return false;
    }

    // Constant after construction.
    const TServiceTexts &FTexts;
    const TOptions FOptions;
    const TFreedCoreLog FFreedCoreLog;

    // The owning thread's.
    std::unique_ptr<TCore> FCore;
    std::string FLastError;
};

// Runs the service as a daemon on the calling (main) thread: starts it,
// ticks the core every pass interval while it is enabled, pauses on SIGUSR1,
// continues on SIGUSR2 and stops on SIGTERM or SIGINT. Answers the exit
// code: 0 when the stop ran through, 1 after a failed start or stop.
template <class TShell>
int RunServiceDaemon(TShell &service, std::chrono::milliseconds passInterval)
{
    using std::chrono::steady_clock;
    // Signals that arrive while the core is made are kept until then.
    platform::TStopSignals stopSignals(platform::TStopSignals::TPauseSignals::Caught);
    if (!service.Start())
        return 1;

    auto nextTick = steady_clock::now() + passInterval;
    for (;;) {
        const bool ticking = service.Core() && service.Core()->Enabled();
        const auto wait = ticking ? std::max(std::chrono::ceil<std::chrono::milliseconds>(nextTick - steady_clock::now()),
                                             std::chrono::milliseconds(0))
                                  : std::chrono::milliseconds(std::chrono::hours(1));
        const std::optional<int> signal = stopSignals.WaitFor(wait);
        if (!signal) {
            if (ticking) {
                service.Core()->TimerCallback();
                // The next pass starts an interval after this one ended.
                nextTick = steady_clock::now() + passInterval;
            }
            continue;
        }
        KroLog(std::string("[") + service.Texts().ApplicationName + "]Signal " + sigabbrev_np(*signal) + " received",
               kltDebug);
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

} // namespace kroshare
