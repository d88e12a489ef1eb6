// Request/reply exchanges over the TLS-SRP transports on loopback (64 bytes
// up, 256 bytes down, Nagle off) beside the same exchange over bare TCP: the
// ratio is what TLS adds to a small call.

#include "protocol/uTlsSrpClientTransport.h"
#include "protocol/uTlsSrpServerTransport.h"

#include "KroShare/uKroChallenge.h"
#include "bench/uBareTcpExchange.h"
#include "testing/uLoopbackPeer.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>

namespace {

constexpr std::size_t RequestSize = 64;
constexpr std::size_t ReplySize = 256;

class TOneAccount : public ISrpVerifierSource {
public:
    std::shared_ptr<const TSrpVerifierSet> CurrentSet() override { return FSet; }
    void LoginFailed() override {}

private:
    std::shared_ptr<const TSrpVerifierSet> FSet = std::make_shared<const TSrpVerifierSet>(
        std::vector<TSrpAccount>{{"BENCH", GetPasswordHash("BENCH", "bench")}});
};

void BM_TlsSrpRequestReply(benchmark::State &state)
{
    TOneAccount accounts;
    const TTlsSrpServerContext context({});
    TLoopbackPeer server([&](int client) {
        // The peer closes its own handle; the transport takes a copy.
        TTlsSrpServerTransport transport(::dup(client), context, accounts);
        try {
            transport.Handshake();
            transport.SetNoDelay();
            std::string request(RequestSize, '\0');
            const std::string reply(ReplySize, 'r');
            for (;;) {
                transport.Read(request.data(), request.size());
                transport.Write(reply);
            }
        } catch (const ECvNetworkError &) {
            // The client went.
        }
    });
    TTlsSrpClientTransport client({}, "bench", GetPasswordHash("BENCH", "bench"));
    client.Connect("127.0.0.1", server.Port(), std::chrono::seconds(5));
    client.SetNoDelay();
    const std::string request(RequestSize, 'q');
    std::string reply(ReplySize, '\0');
    for (auto _ : state) {
        client.Write(request);
        client.Read(reply.data(), reply.size());
    }
    client.Close();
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
