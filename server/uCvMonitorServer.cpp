/*
 * Runs the server as a daemon: reads the switches, prepares classes and settings, then starts the
 * manager, waits for a stop signal and stops it. PrepareServerProgram must have succeeded before
 * RunServerDaemon, which takes the loaded settings by address.
 */
#include "server/uCvMonitorServer.h"

#include "KroShare/uFbClient.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroSystem.h"
#include "model/uCaptionTable.h"
#include "model/uModelClasses.h"
#include "platform/uOSLog.h"
#include "platform/uStopSignals.h"
#include "server/controllers/r3300/uModBTransports.h"
#include "server/uCvVeltoServerMgr.h"
#include "server/uServerClasses.h"
#include "server/settings/uServerParameters.h"

#include <cstring>
#include <exception>
#include <memory>
#include <string>

namespace server {

namespace {

constexpr const char *ApplicationName = "CvMonitorServer";

void OSLogError(const std::string &text)
{
    LogToOSLog(ApplicationName, text, true);
}

} // namespace

TServerCommandLine ParseServerCommandLine(const std::vector<std::string> &arguments)
{
    TServerCommandLine commandLine;
    for (const std::string &argument : arguments) {
        const std::string lower = LowerCase(argument);
        // Or-ing keeps a switch once it is found, so later arguments cannot clear it. For "-APP"
        // followed by "x", WindowMode stays true. Unknown arguments are ignored.
        commandLine.WindowMode |= lower == "-app";
        commandLine.StartAtOnce |= lower == "-start";
        commandLine.DebugBatteryModel |= lower == "-debug";
    }
    return commandLine;
}

bool PrepareServerProgram()
{
    // The stop signals stop the server in order, with its connections.
    FbLeaveStopSignalsToTheProgram();
    RegisterFrameworkClasses();
    RegisterModelClasses();
    RegisterServerClasses();
    RegisterCaptionTable();
    // The R3300 connections' TCP and serial transports.
    RegisterModBTransports();
    // Must come before the use of ServerParameters below; on failure that line is not reached.
    if (!InitialiseSettings())
        return false;
    SetCallStackMethod(ServerParameters().Debugging.GetCallStackMethod);
    return true;
}

int RunServerDaemon(const TServerCommandLine &commandLine)
{
    // A stop requested while the server starts is kept until the start is
    // done.
    platform::TStopSignals stopSignals;

    TVeltoServerMgrOptions options;
    options.Parameters = &ServerParameters();
    options.DebugBatteryModel = commandLine.DebugBatteryModel;
    auto mgr = std::make_unique<TCvVeltoServerMgr>(std::move(options));
    try {
        // The result needs no check: Start either returns true or throws.
        mgr->Start();
    } catch (const std::exception &e) {
        OSLogError(std::string("Service start exception. ") + e.what());
        mgr.reset();
        KroLog(e.what(), kltException);
        return 1;
    }

    const int signal = stopSignals.Wait();
    // The abbreviation comes without its prefix, so SIGTERM is logged as "TERM".
    KroLog(std::string("[CvMonitorServer]Stop requested by ") + sigabbrev_np(signal), kltNormal);
    bool stopped = false;
    try {
        stopped = mgr->Stop();
    } catch (const std::exception &e) {
        OSLogError(std::string("Service stop exception. ") + e.what());
        KroLog(e.what(), kltException);
    }
    // The destructor calls Stop again. After a first call that does nothing more than release what
    // is left, because the manager no longer counts as started.
    mgr.reset();
    return stopped ? 0 : 1;
}

} // namespace server
