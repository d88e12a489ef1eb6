// Request/reply exchanges over the TLS-SRP transports on loopback (64 bytes
// up, 256 bytes down, Nagle off) beside the same exchange over bare TCP: the
// ratio is what TLS adds to a small call.

#include "protocol/uTlsSrpClientTransport.h"
#include "protocol/uTlsSrpServerTransport.h"

#include "KroShare/uKroChallenge.h"
#include "testing/uLoopbackPeer.h"

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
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

bool Exchange(int socket, const char *out, std::size_t outSize, char *in, std::size_t inSize)
{
    for (std::size_t sent = 0; sent < outSize;) {
        const ssize_t count = ::send(socket, out + sent, outSize - sent, MSG_NOSIGNAL);
        if (count <= 0)
            return false;
        sent += static_cast<std::size_t>(count);
    }
    for (std::size_t received = 0; received < inSize;) {
        const ssize_t count = ::recv(socket, in + received, inSize - received, 0);
        if (count <= 0)
            return false;
        received += static_cast<std::size_t>(count);
    }
    return true;
}

void BM_TcpRequestReply(benchmark::State &state)
{
    TLoopbackPeer server([](int client) {
        char request[RequestSize];
        const std::string reply(ReplySize, 'r');
        // Reads the first request, then answers each and reads the next.
        if (!Exchange(client, nullptr, 0, request, sizeof request))
            return;
        while (Exchange(client, reply.data(), reply.size(), request, sizeof request)) {
        }
    });
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(server.Port()));
    if (::connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot connect");
    const int on = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const std::string request(RequestSize, 'q');
    char reply[ReplySize];
    for (auto _ : state)
        Exchange(client, request.data(), request.size(), reply, sizeof reply);
    ::close(client);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TcpRequestReply)->UseRealTime();

} // namespace
