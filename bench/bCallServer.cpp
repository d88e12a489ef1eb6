// Small calls on one TLS-SRP connection to the call server on loopback:
// RPC_GETUSER of a cached user, calls per second and the latency of the
// median and the 99th percentile call, beside a bare TCP round trip of the
// same bytes (what the client writes and reads per call) as the yardstick.
// Client and server each send their part of a call in one write.

#include "KroShare/uKroChallenge.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroLog.h"
#include "bench/uBareTcpExchange.h"
#include "bench/uCountingTransport.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "model/users/uCvUser.h"
#include "protocol/uCvClientConnection.h"
#include "protocol/uTlsSrpClientTransport.h"
#include "server/calls/uCVTCPConnectionManager.h"
#include "server/calls/uCvVeltoBORemoteProcManager.h"
#include "server/engine/uGlobalDataCache.h"
#include "testing/uRecordRoundTrip.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <vector>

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
        GetEngine().GetUser(key, *user);
        const auto writer = NewWriter();
        writer->AddItem(user.get());
        writer->Commit();
    }
};

// What one call writes and reads, measured by the call benchmark.
std::atomic<std::size_t> CallUp{0};
std::atomic<std::size_t> CallDown{0};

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

void BM_CallServerGetUser(benchmark::State &state)
{
    TStoredClassesDatabase database(TScratchDatabase::TKind::Embedded, PersistedClasses(), [] {
        RegisterFrameworkClasses();
        RegisterModelClasses();
    });
    // The server's debug lines would be the larger part of the work.
    const TKroLogTypes mask = KroLogMask();
    KroLogSetMask({kltError, kltException});
    TGlobalDataCache cache;
    int userId = 0;
    {
        TVeltoServerEngine engine(cache);
        auto user = TCvUser::Create();
        user->SetUserName("BENCH");
        user->SetEMail("bench@example.com");
        user->SetPhoneNumber("+44 1632 960000");
        user->SetAccessLevel(1);
        user->EndUpdate();
        engine.SaveUser(*user);
        engine.SaveUserPassword(user->GetUserPasswordID(), GetPasswordHash("BENCH", "bench"));
        userId = user->GetUserID();
    }
    TCallServerOptions options;
    options.Port = 0;
    TCvVeltoBORemoteProcManager server(options, cache);
    server.AddHandlerClass(HandlerClass<TBenchUserHandler>("TBenchUserHandler"));
    server.SetActive(true);
    {
        auto tls = std::make_unique<TTlsSrpClientTransport>(TTlsSrpOptions{}, "bench", GetPasswordHash("BENCH", "bench"));
        tls->Connect("127.0.0.1", server.BoundPort(), std::chrono::seconds(5));
        auto counting = std::make_unique<TCountingTransport>(std::move(tls));
        TCountingTransport &bytes = *counting;
        TCvClientConnection client(std::move(counting));
        client.Login({"bench", GetPasswordHash("BENCH", "bench"), false, false, {}});
        const auto call = [&] {
            client.Call(
                "RPC_GETUSER", [&](TCvParamWIndyCompression &w) { w.AddInteger(userId); },
                [&](TCvParamRIndyCompression &r) {
                    if (!r.GetItem())
                        throw std::runtime_error("no user");
                });
        };
        call(); // the engine's copy of the users is made
        bytes.Written = bytes.ReadBytes = 0;
        call();
        CallUp = bytes.Written;
        CallDown = bytes.ReadBytes;

        std::vector<std::chrono::nanoseconds> latencies;
        latencies.reserve(1 << 20);
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            call();
            latencies.push_back(std::chrono::steady_clock::now() - start);
        }
        client.Abort();
        SetPercentiles(state, latencies);
    }
    server.SetActive(false);
    KroLogSetMask(mask);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("yardstick: BM_CallServerRawRoundTrip");
}
BENCHMARK(BM_CallServerGetUser)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The bytes of one call, request up and reply down, over bare TCP with
// Nagle off: what the network alone costs.
void BM_CallServerRawRoundTrip(benchmark::State &state)
{
    const std::size_t up = CallUp, down = CallDown;
    if (up == 0 || down == 0) {
        state.SkipWithError("BM_CallServerGetUser must run first: it measures the bytes of a call");
        return;
    }
    TBareTcpExchange exchange(up, down);
    std::vector<std::chrono::nanoseconds> latencies;
    latencies.reserve(1 << 20);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        exchange.RoundTrip();
        latencies.push_back(std::chrono::steady_clock::now() - start);
    }
    SetPercentiles(state, latencies);
    state.counters["bytes_up"] = static_cast<double>(up);
    state.counters["bytes_down"] = static_cast<double>(down);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CallServerRawRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
