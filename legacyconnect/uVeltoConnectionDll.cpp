#include "legacyconnect/uVeltoConnectionDll.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uKroExceptions.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uR3300AndConnection.h"
#include "model/sites/uSiteInfo.h"
#include "model/uModelClasses.h"
#include "protocol/uCvServerModule.h"
#include "protocol/uCvProtocolErrors.h"

#include <chrono>
#include <dlfcn.h>
#include <mutex>
#include <string>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace {

// Velto30ConnectionDll times the monitor list; Velto40ConnectionDll does not.
constexpr bool RpcTimer = VELTO_RPC_TIMER;

// The library keeps its own copy of the log, with no writer of its own. A
// host program of ours that runs a log writer and exports its symbols
// receives the library's entries through its own log sink, found by the
// mangled name of kroshare::LogProcCallback(const std::string &,
// kroshare::TKroLogType): the library's copy of that function is local, so
// only the host's is seen. Without such a host the entries go nowhere.
void UseTheHostsLog()
{
    static constexpr const char *HostSink =
        "_ZN8kroshare15LogProcCallbackERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEENS_11TKroLogTypeE";
    TKroLogSink sink = nullptr;
    *reinterpret_cast<void **>(&sink) = dlsym(RTLD_DEFAULT, HostSink);
    KroLogSetSink(sink);
}

std::string SectionOf(int r3300Id)
{
    return "R3300_" + std::to_string(r3300Id);
}

// Switches the monitor's connection record on or off with the server's own
// save, so that the server starts or stops talking to the controller at once.
void SetSiteEnabled(TCvServerModule &server, int r3300Id, bool enabled)
{
    const auto bundle = TR3300AndConnection::Create();
    bundle->EndUpdate();
    std::unique_ptr<TCvR3300> r3300 = server.GetR3300(r3300Id);
    if (!r3300)
        return;
    const int connectionInfoId = r3300->GetConnectionInfoID();
    bundle->SetR3300(std::move(r3300));
    if (std::unique_ptr<TConnectionInfo> connectionInfo = server.GetConnectionInfo(connectionInfoId))
        bundle->SetConnectionInfo(std::move(connectionInfo));
    if (std::unique_ptr<TSiteInfo> siteInfo = server.GetSiteInfoForR3300(r3300Id))
        bundle->SetSiteInfo(std::move(siteInfo));
    TConnectionInfo *connectionInfo = bundle->GetConnectionInfo();
    if (!connectionInfo)
        throw Exception("Cannot save system configuration, no connection information.");
    {
        TItemUpdate update(*connectionInfo);
        connectionInfo->SetEnabled(enabled);
    }
    server.SaveR3300(*bundle);
}

void GetR3300s(TCvServerModule &server, TCvR3300s &list)
{
    const auto start = std::chrono::steady_clock::now();
    server.GetR3300s(list);
    if constexpr (RpcTimer) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        Log("[RPCTimer]Duration. RPC_GETALLR3300S=" + std::to_string(elapsed.count()) + "ms", ltNormal);
    }
}

void Disconnect(TCvServerModule &server, TIniFile &state)
{
    TCvR3300s r3300s;
    GetR3300s(server, r3300s);
    TConnectionInfoes connectionInfos;
    server.GetConnectionInfos(connectionInfos);
    for (const TCvR3300 *r3300 : r3300s.Records()) {
        const int r3300Id = r3300->GetR3300ID();
        const std::string section = SectionOf(r3300Id);
        state.WriteString(section, "Sitename", r3300->GetSiteName());
        state.WriteInteger(section, "Id", r3300Id);
        state.WriteBool(section, "Deleted", r3300->GetDeleted());
        if (const TConnectionInfo *connectionInfo =
                connectionInfos.GetItemByPrimaryKey(r3300->GetConnectionInfoID())) {
            state.WriteBool(section, "Enabled", connectionInfo->GetEnabled());
            if (connectionInfo->GetEnabled())
                SetSiteEnabled(server, r3300Id, false);
        }
    }
}

void Connect(TCvServerModule &server, const TIniFile &state)
{
    TCvR3300s r3300s;
    GetR3300s(server, r3300s);
    for (const TCvR3300 *r3300 : r3300s.Records())
        if (state.ReadBool(SectionOf(r3300->GetR3300ID()), "Enabled", false))
            SetSiteEnabled(server, r3300->GetR3300ID(), true);
}

template <typename TWork>
const char *Run(const char *user, const char *password, const char *host, uint16_t port, const char *stateFile,
                TWork work)
{
    // One answer for the process, kept until the next call.
    static std::mutex lock;
    static std::string result;
    static std::once_flag registered;
    const std::lock_guard guard(lock);
    try {
        std::call_once(registered, RegisterModelClasses);
        UseTheHostsLog();
        TIniFile state(stateFile ? stateFile : "");
        TCvCallClientOptions options;
        options.Host = host ? host : "";
        options.Port = port;
        options.UserName = user ? user : "";
        options.Password = password ? password : "";
        options.ConnectTimeout = std::chrono::milliseconds(10000);
        options.ReadTimeout = std::chrono::milliseconds(80000);
        // Released when the call ends, also after an error.
        TCvServerModule server(ConnectCallClient(options));
        work(server, state);
        result = "SUCCESS";
    } catch (const std::exception &e) {
        result = "FAIL:" + CvExceptionClassName(e) + ":" + e.what();
    }
    return result.c_str();
}

} // namespace

const char *DisconnectSites(const char *user, const char *password, const char *host, uint16_t port,
                            const char *stateFile)
{
    return Run(user, password, host, port, stateFile, Disconnect);
}

const char *ConnectSites(const char *user, const char *password, const char *host, uint16_t port,
                         const char *stateFile)
{
    return Run(user, password, host, port, stateFile, Connect);
}
