// RPC_GET_SERVERDATETIME, the call clients time their link with: the plain
// reply and the one carrying 2 MiB of incompressible bulk text, from the
// monitoring server program over TLS-SRP on loopback. Rates are per wall
// second, as a client sees them; the plain call is the bulk call's yardstick.

#include "bench/uBenchServer.h"
#include "protocol/uCvParamReader.h"
#include "protocol/uCvParamWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

using namespace protocol;

namespace {

void ServerDateTime(benchmark::State &state, bool bulk)
{
    TBenchServer &server = TBenchServer::Get();
    const auto call = [&] {
        std::size_t bytes = 0;
        server.Client().Call(
            "RPC_GET_SERVERDATETIME",
            [&](TCvParamWIndyCompression &w) {
                w.AddBoolean(false);
                w.AddBoolean(bulk);
            },
            [&](TCvParamRIndyCompression &r) {
                r.GetDateTime();
                if (bulk)
                    bytes = r.GetBytes().size();
            });
        if (bulk && bytes != 2'097'152)
            throw std::runtime_error("the bulk text is not 2 MiB");
    };
    call();
    server.Bytes().ReadBytes = 0;
    for (auto _ : state)
        call();
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(server.Bytes().ReadBytes));
}

void BM_ServerDateTime(benchmark::State &state)
{
    ServerDateTime(state, false);
}
void BM_ServerDateTimeWithBulk(benchmark::State &state)
{
    ServerDateTime(state, true);
    state.SetLabel("yardstick: BM_ServerDateTime");
}

} // namespace

BENCHMARK(BM_ServerDateTime)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ServerDateTimeWithBulk)->UseRealTime()->Unit(benchmark::kMillisecond);
