// What the call policy adds to a call guarded by a level's rights: two
// one-integer calls of the same handler, both answered from the server's
// connection statistics in memory, from the monitoring server program over
// TLS-SRP on loopback as GLOBAL. RPC_SITECONNSTATS_TIMEOUTCOUNT is open to
// every user; RPC_SITECONNSTATS_RESETSITE needs a right of the caller's
// level, and the open call is its yardstick.

#include "bench/uBenchServer.h"
#include "protocol/uCvParamReader.h"
#include "protocol/uCvParamWriter.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

using namespace protocol;

namespace {

// No controller has this key: both calls touch nothing but a lookup.
constexpr int Controller = 987654;

// The reply is the call's one value, read as what it is.
void OneIntegerCall(benchmark::State &state, const std::string &name,
                    void (*readReply)(TCvParamRIndyCompression &))
{
    TBenchServer &server = TBenchServer::Get();
    const auto call = [&] {
        server.Client().Call(
            name, [](TCvParamWIndyCompression &w) { w.AddInteger(Controller); }, readReply);
    };
    call();
    for (auto _ : state)
        call();
    state.SetItemsProcessed(state.iterations());
}

void BM_OpenOneIntegerCall(benchmark::State &state)
{
    OneIntegerCall(state, "RPC_SITECONNSTATS_TIMEOUTCOUNT", [](TCvParamRIndyCompression &r) { r.GetInteger(); });
}
void BM_GuardedOneIntegerCall(benchmark::State &state)
{
    OneIntegerCall(state, "RPC_SITECONNSTATS_RESETSITE", [](TCvParamRIndyCompression &r) {
        if (!r.GetBoolean())
            throw std::runtime_error("the reset was not done");
    });
    state.SetLabel("yardstick: BM_OpenOneIntegerCall");
}

} // namespace

BENCHMARK(BM_OpenOneIntegerCall)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GuardedOneIntegerCall)->UseRealTime()->Unit(benchmark::kMicrosecond);
