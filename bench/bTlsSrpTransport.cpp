// Request/reply exchanges over the TLS-SRP transports on loopback (64 bytes
// up, 256 bytes down, Nagle off) beside the same exchange over bare TCP: the
// ratio is what TLS adds to a small call.

#include "bench/uBareTcpExchange.h"
#include "bench/uTlsSrpExchange.h"

#include <benchmark/benchmark.h>

namespace {

constexpr std::size_t RequestSize = 64;
constexpr std::size_t ReplySize = 256;

void BM_TlsSrpRequestReply(benchmark::State &state)
{
    TTlsSrpExchange exchange(RequestSize, ReplySize);
    for (auto _ : state)
        exchange.RoundTrip();
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("yardstick: BM_TcpRequestReply");
}
BENCHMARK(BM_TlsSrpRequestReply)->UseRealTime();

void BM_TcpRequestReply(benchmark::State &state)
{
    TBareTcpExchange exchange(RequestSize, ReplySize);
    for (auto _ : state)
        exchange.RoundTrip();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TcpRequestReply)->UseRealTime();

} // namespace
