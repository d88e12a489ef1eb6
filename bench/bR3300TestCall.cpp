// The large reply of RPC_TEST (1000 data points with their limits) from the
// monitoring server program over one TLS-SRP connection on loopback: calls
// per second and reply bytes per second, beside two small calls on the same
// connection that do no work: RPC_WIPE_R3300 (one integer up, one boolean
// down; guarded by a right, which the dispatch checks first) and, as the
// yardstick, the open RPC_GET_NEW_CLIENT_MESSAGES (one boolean up, an empty
// text down), so that the figures show what the size of the reply and the
// check of the right cost.

#include "bench/uBenchServer.h"
#include "model/measurements/uDataPointWithLimit.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

using namespace model;

namespace {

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
