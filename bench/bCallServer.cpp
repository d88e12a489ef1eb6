// Small calls on one TLS-SRP connection to the call server on loopback:
// RPC_GETUSER of a cached user, calls per second and the latency of the
// median and the 99th percentile call, beside two yardsticks of the same
// bytes (what the client writes and reads per call): a bare TLS-SRP echo on
// the same transports, and a bare TCP round trip. Client and server each send
// their part of a call in one write.

#include "KroShare/uKroChallenge.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroLog.h"
#include "bench/uBareTcpExchange.h"
#include "bench/uCountingTransport.h"
#include "bench/uTlsSrpExchange.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "model/users/uCvUser.h"
#include "protocol/uCvClientConnection.h"
#include "protocol/uTlsSrpClientTransport.h"
#include "server/calls/uCVTCPConnectionManager.h"
#include "server/calls/uCvVeltoBORemoteProcManager.h"
#include "server/engine/uGlobalDataCache.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uRecordRoundTrip.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace {

// Answers RPC_GETUSER as the server's user handler does, from the engine's
// cached users; the server's own handler, once registered, comes first.
class TBenchUserHandler : public TCvVeltoServerRPCHandler {
public:
    using TCvVeltoServerRPCHandler::TCvVeltoServerRPCHandler;
    static std::string Messages() { return "RPC_GETUSER"; }
    void Execute() override
    {
        const int key = NewReader()->GetInteger();
        auto user = TCvUser::Create();
        user->EndUpdate();
        GetEngine().Users().GetUser(key, *user);
        const auto writer = NewWriter();
        writer->AddItem(user.get());
        writer->Commit();
    }
};

void SetPercentiles(benchmark::State &state, std::vector<std::chrono::nanoseconds> &latencies)
{
    if (latencies.empty())
        return;
    std::ranges::sort(latencies);
    const auto at = [&](double share) {
        const auto index = static_cast<std::size_t>(share * static_cast<double>(latencies.size() - 1));
        return std::chrono::duration<double, std::micro>(latencies[index]).count();
    };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
}

// Times each round of the loop.
template <class TRound> void TimeRounds(benchmark::State &state, TRound round)
{
    std::vector<std::chrono::nanoseconds> latencies;
    latencies.reserve(1 << 20);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        round();
        latencies.push_back(std::chrono::steady_clock::now() - start);
    }
    SetPercentiles(state, latencies);
    state.SetItemsProcessed(state.iterations());
}

// A scratch database with one user, the call server on a free loopback port
// and a client logged in to it whose RPC_GETUSER of that user is answered
// from the engine's copy of the users. The thread that made it calls.
class TGetUserWorld {
public:
    TGetUserWorld()
        : FDatabase(TScratchDatabase::TKind::Embedded, PersistedClasses(),
                    [] {
                        RegisterFrameworkClasses();
                        RegisterModelClasses();
                    }),
          FMask(KroLogMask())
    {
        // The server's debug lines would be the larger part of the work.
        KroLogSetMask({kltError, kltException});
        {
            TVeltoServerEngine engine(FCache, FServices);
            auto user = TCvUser::Create();
            user->SetUserName("BENCH");
            user->SetEMail("bench@example.com");
            user->SetPhoneNumber("+44 1632 960000");
            user->SetAccessLevel(1);
            user->EndUpdate();
            engine.Users().SaveUser(*user);
            engine.Users().SaveUserPassword(user->GetUserPasswordID(), GetPasswordHash("BENCH", "bench"));
            FUserId = user->GetUserID();
        }
        TCallServerOptions options;
        options.Port = 0;
        FServer = std::make_unique<TCvVeltoBORemoteProcManager>(FServices, options, FCache);
        FServer->AddHandlerClass(HandlerClass<TBenchUserHandler>("TBenchUserHandler"));
        FServer->SetActive(true);
        auto tls = std::make_unique<TTlsSrpClientTransport>(TTlsSrpOptions{}, "bench", GetPasswordHash("BENCH", "bench"));
        tls->Connect("127.0.0.1", FServer->BoundPort(), std::chrono::seconds(5));
        auto counting = std::make_unique<TCountingTransport>(std::move(tls));
        FBytes = counting.get();
        FClient = std::make_unique<TCvClientConnection>(std::move(counting));
        FClient->Login({"bench", GetPasswordHash("BENCH", "bench"), false, false, {}});
        Call(); // the engine's copy of the users is made
    }
    ~TGetUserWorld()
    {
        FClient->Abort();
        FClient.reset();
        FServer->SetActive(false);
        KroLogSetMask(FMask);
    }
    TGetUserWorld(const TGetUserWorld &) = delete;
    TGetUserWorld &operator=(const TGetUserWorld &) = delete;

    void Call()
    {
        FClient->Call(
            "RPC_GETUSER", [&](TCvParamWIndyCompression &w) { w.AddInteger(FUserId); },
            [&](TCvParamRIndyCompression &r) {
                if (!r.GetItem())
                    throw std::runtime_error("no user");
            });
    }
    // What one call writes and reads.
    std::pair<std::size_t, std::size_t> MeasureCall()
    {
        FBytes->Written = FBytes->ReadBytes = 0;
        Call();
        return {FBytes->Written, FBytes->ReadBytes};
    }

private:
    TStoredClassesDatabase FDatabase;
    const TKroLogTypes FMask;
    TGlobalDataCache FCache;
    const TServerServices FServices{ServerParameters()};
    int FUserId = 0;
    std::unique_ptr<TCvVeltoBORemoteProcManager> FServer;
    // Owned by the client connection.
    TCountingTransport *FBytes = nullptr;
    std::unique_ptr<TCvClientConnection> FClient;
};

// The bytes of one call, up and down, measured once per run on a world of
// its own, so that each yardstick stands alone.
std::pair<std::size_t, std::size_t> CallBytes()
{
    static const std::pair<std::size_t, std::size_t> bytes = [] {
        TGetUserWorld world;
        return world.MeasureCall();
    }();
    return bytes;
}

void SetCallBytes(benchmark::State &state, std::pair<std::size_t, std::size_t> bytes)
{
    state.counters["bytes_up"] = static_cast<double>(bytes.first);
    state.counters["bytes_down"] = static_cast<double>(bytes.second);
}

void BM_CallServerGetUser(benchmark::State &state)
{
    TGetUserWorld world;
    SetCallBytes(state, world.MeasureCall());
    TimeRounds(state, [&] { world.Call(); });
    state.SetLabel("yardstick: BM_CallServerTlsSrpEcho");
}
BENCHMARK(BM_CallServerGetUser)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The bytes of one call over the call connection's TLS-SRP transports alone:
// what the call protocol and the server add is the gap to the call.
void BM_CallServerTlsSrpEcho(benchmark::State &state)
{
    const auto bytes = CallBytes();
    TTlsSrpExchange exchange(bytes.first, bytes.second);
    SetCallBytes(state, bytes);
    TimeRounds(state, [&] { exchange.RoundTrip(); });
    state.SetLabel("yardstick: BM_CallServerRawRoundTrip");
}
BENCHMARK(BM_CallServerTlsSrpEcho)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The echo with the call connection's check before each call that the peer
// is not gone already (a poll of the socket and a look into the TLS
// session): the check's cost is the gap to the echo.
void BM_CallServerTlsSrpEchoPeerGoneCheck(benchmark::State &state)
{
    const auto bytes = CallBytes();
    TTlsSrpExchange exchange(bytes.first, bytes.second);
    SetCallBytes(state, bytes);
    TimeRounds(state, [&] { exchange.CheckedRoundTrip(); });
    state.SetLabel("yardstick: BM_CallServerTlsSrpEcho");
}
BENCHMARK(BM_CallServerTlsSrpEchoPeerGoneCheck)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The bytes of one call, request up and reply down, over bare TCP with
// Nagle off: what the network alone costs.
void BM_CallServerRawRoundTrip(benchmark::State &state)
{
    const auto bytes = CallBytes();
    TBareTcpExchange exchange(bytes.first, bytes.second);
    SetCallBytes(state, bytes);
    TimeRounds(state, [&] {
        if (!exchange.RoundTrip())
            throw std::runtime_error("the loopback peer went");
    });
}
BENCHMARK(BM_CallServerRawRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
