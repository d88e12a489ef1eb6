// The large reply of RPC_TEST (1000 data points with their limits) from the
// monitoring server program over one TLS-SRP connection on loopback: calls
// per second and reply bytes per second, beside two small calls on the same
// connection that do no work: RPC_WIPE_R3300 (one integer up, one boolean
// down; guarded by a right, which the dispatch checks first) and, as the
// yardstick, the open RPC_GET_NEW_CLIENT_MESSAGES (one boolean up, an empty
// text down), so that the figures show what the size of the reply and the
// check of the right cost.

#include "KroShare/uKroChallenge.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "bench/uCountingTransport.h"
#include "model/measurements/uDataPointWithLimit.h"
#include "model/uModelClasses.h"
#include "protocol/uCvClientConnection.h"
#include "protocol/uTlsSrpClientTransport.h"
#include "testing/uScratchDatabase.h"
#include "testing/uServerDaemon.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace {

// One server program for the whole run: its start takes seconds.
class TBenchServer {
public:
    static TBenchServer &Get()
    {
        static TBenchServer server;
        return server;
    }

    TCountingTransport &Bytes() { return *FBytes; }
    TCvClientConnection &Client() { return *FClient; }

private:
    TBenchServer() : FDatabase(TScratchDatabase::TKind::Server), FDaemon(FDatabase, Options())
    {
        RegisterFrameworkClasses();
        RegisterModelClasses();
        FDaemon.Start();
        const std::string hash = GetPasswordHash("GLOBAL", FDaemon.GlobalPassword());
        auto tls = std::make_unique<TTlsSrpClientTransport>(TTlsSrpOptions{}, "GLOBAL", hash);
        tls->Connect("127.0.0.1", FDaemon.Port(), std::chrono::seconds(10));
        auto counting = std::make_unique<TCountingTransport>(std::move(tls));
        FBytes = counting.get();
        FClient = std::make_unique<TCvClientConnection>(std::move(counting));
        FClient->SetReadTimeout(std::chrono::seconds(30));
        FClient->Login({"GLOBAL", hash, false, false, {}});
    }

    // The server's debug lines would be the larger part of its work.
    static TServerDaemon::TOptions Options()
    {
        TServerDaemon::TOptions options;
        options.Settings.push_back({"LOG", "LogDebug", "FALSE"});
        options.Settings.push_back({"LOG", "LogVerbose", "FALSE"});
        return options;
    }

    TScratchDatabase FDatabase;
    TServerDaemon FDaemon;
    TCountingTransport *FBytes = nullptr;
    std::unique_ptr<TCvClientConnection> FClient;
};

// Runs the call in the loop and reports calls and reply bytes per second.
template <class TCall>
void RunCalls(benchmark::State &state, TCall call)
{
    TBenchServer &server = TBenchServer::Get();
    call(server.Client());
    server.Bytes().ReadBytes = 0;
    for (auto _ : state)
        call(server.Client());
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(server.Bytes().ReadBytes));
    state.counters["reply_bytes"] =
        static_cast<double>(server.Bytes().ReadBytes) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
}

void BM_R3300TestCall(benchmark::State &state)
{
    RunCalls(state, [](TCvClientConnection &client) {
        client.Call(
            "RPC_TEST",
            [](TCvParamWIndyCompression &w) {
                w.AddInteger(0);
                w.AddInteger(0);
                w.AddInteger(0);
            },
            [](TCvParamRIndyCompression &r) {
                TDataPointWithLimits records;
                r.GetItems(records);
                if (records.Count() != 1000)
                    throw std::runtime_error("RPC_TEST did not reply 1000 records");
            });
    });
    state.SetLabel("yardstick: BM_R3300OpenCall");
}
BENCHMARK(BM_R3300TestCall)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_R3300OneIntegerCall(benchmark::State &state)
{
    RunCalls(state, [](TCvClientConnection &client) {
        client.Call(
            "RPC_WIPE_R3300", [](TCvParamWIndyCompression &w) { w.AddInteger(0); },
            [](TCvParamRIndyCompression &r) {
                if (!r.GetBoolean())
                    throw std::runtime_error("RPC_WIPE_R3300 did not reply True");
            });
    });
}
BENCHMARK(BM_R3300OneIntegerCall)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same without a right to check: what the guard adds to the yardstick.
void BM_R3300OpenCall(benchmark::State &state)
{
    RunCalls(state, [](TCvClientConnection &client) {
        client.Call(
            "RPC_GET_NEW_CLIENT_MESSAGES", [](TCvParamWIndyCompression &w) { w.AddBoolean(false); },
            [](TCvParamRIndyCompression &r) {
                if (!r.GetParam().empty())
                    throw std::runtime_error("RPC_GET_NEW_CLIENT_MESSAGES did not reply an empty text");
            });
    });
}
BENCHMARK(BM_R3300OpenCall)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
