#include "emaildispatcher/uCvEmailDispatcher.h"

#include "KroShare/uKroLog.h"
#include "KroShare/uKroSystem.h"
#include "platform/uOSLog.h"
#include "platform/uStopSignals.h"

#include <exception>
#include <string>

namespace emaildispatcher {

namespace {

constexpr const char *ApplicationName = "CvEmailDispatcher";

} // namespace

TEmailDispatcherCommandLine EmailDispatcherCommandLine()
{
    TEmailDispatcherCommandLine commandLine;
    commandLine.WindowMode = CommandLineParameterSet("-app");
    return commandLine;
}

TCvEmailDispatcher::TCvEmailDispatcher(TEmailDispatcherOptions options) : FOptions(std::move(options)) {}

TCvEmailDispatcher::~TCvEmailDispatcher()
{
    if (FDispatcher)
        Stop();
}

bool TCvEmailDispatcher::Start()
{
    if (FDispatcher)
        return true;
    try {
        FDispatcher = std::make_unique<TEmailDispatcher>(FOptions);
        FDispatcher->Start();
    } catch (const std::exception &e) {
        // Freeing it stops whatever part of it had started.
        FDispatcher.reset();
        LogToOSLog(ApplicationName, std::string("Service exception on start. Exception=") + e.what(), false);
        return false;
    }
    LogToOSLog(ApplicationName, "Service started.", false);
    return true;
}

bool TCvEmailDispatcher::Stop()
{
    try {
        if (FDispatcher)
            FDispatcher->Stop();
    } catch (const std::exception &e) {
        FDispatcher.reset();
        LogToOSLog(ApplicationName, std::string("Service exception on stop. Exception=") + e.what(), false);
        return false;
    }
    FDispatcher.reset();
    LogToOSLog(ApplicationName, "Service stopped.", false);
    return true;
}

int RunEmailDispatcherDaemon()
{
    // Signals that arrive while the dispatcher starts are kept until then.
    platform::TStopSignals signals;
    TCvEmailDispatcher service{TEmailDispatcherOptions()};
    if (!service.Start())
        return 1;
    signals.Wait();
    return service.Stop() ? 0 : 1;
}

} // namespace emaildispatcher
