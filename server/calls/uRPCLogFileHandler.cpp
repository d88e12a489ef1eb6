#include "server/calls/uRPCLogFileHandler.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroSystem.h"
#include "model/settings/uVeltoLogItem.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <atomic>
#include <thread>

namespace server {

namespace {

// The server's switch a name stands for; nullptr for the names that switch
// nothing stored and for unknown names.
std::atomic<bool> *Switch(const TServerParameters &parameters, const std::string &name)
{
    const TServerParameters::TLog &log = parameters.Log;
    const struct {
        const char *Name;
        std::atomic<bool> *Flag;
    } switches[] = {
        {"LOG_DEBUG", &log.LogDebug},
        {"AUTO_CLEAR_LOGGING", &parameters.AutoClear.Logging},
        {"SHUTDOWN_LOGGING", &log.LogShutdown},
        {"DETAIL_RESPONSE_TIME_LOGGING", &log.LogDetailsResponseTime},
        {"RT_OPTIMIZED", &parameters.Monitor.RealTimeOptimizedRead},
        {"LOG_MEMORIES", &log.LogMemories},
        {"LOG_DASHBOARD", &log.LogDashboard},
        {"LOG_SOCKET", &log.LogSocket},
        {"LOG_CONNECT", &log.LogConnect},
        {"LOG_CONNECT_MGR", &log.LogConnectMgr},
        {"LOG_CONNECT_MGR_TICK", &log.LogConnectMgrTick},
    };
    for (const auto &entry : switches)
        if (name == entry.Name)
            return entry.Flag;
    return nullptr;
}

// Keeps the caller waiting for the time by the process's clock, which tests
// move. The call server's stop waits for this call, so it never waits longer
// than that time by the steady clock either.
void WaitForTimeoutTest(std::chrono::milliseconds wait)
{
    const auto until = KroClockNow() + wait;
    const auto limit = std::chrono::steady_clock::now() + wait;
    KroLog("[RPC_SETLOGGINGFLAG] RPC_TIMEOUT: answering in " + std::to_string(wait.count()) + " ms", kltDebug);
    while (KroClockNow() < until && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

} // namespace

std::span<const TCvCall<TRPCLogFileHandler>> TRPCLogFileHandler::Calls()
{
    using H = TRPCLogFileHandler;
    static const TCvCall<H> calls[] = {
        {"RPC_VIEWSERVERLOGFILE", &H::ViewServerLogFile},
        // The server's diagnostics.
        {"RPC_SETLOGGINGFLAG", &H::SetLoggingFlag, ForAdministrator()},
    };
    return calls;
}

void TRPCLogFileHandler::ViewServerLogFile()
{
    const TVeltoLogItems none;
    const auto writer = NewWriter(true);
    writer->AddItems(none);
    writer->Commit();
}

void TRPCLogFileHandler::SetLoggingFlag()
{
    std::string name;
    bool value = false;
    {
        const auto reader = NewReader();
        name = UpperCase(reader->GetParam());
        value = reader->GetBoolean();
    }
    bool known = true;
    if (std::atomic<bool> *flag = Switch(Services().Settings(), name))
        flag->store(value);
    else if (name == "RPC_TIMEOUT")
        // Lets a client try its reply time-out.
        WaitForTimeoutTest(TimeoutTestWait);
    else if (name == "GET_CALL_STACK_ENABLED")
        SetCallStackMethod(value ? 1 : 0);
    else
        known = name == "SUSPEND_ALARMS";
    const auto writer = NewWriter(true);
    writer->AddBoolean(known);
    writer->Commit();
}

} // namespace server
