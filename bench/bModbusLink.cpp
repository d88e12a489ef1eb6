// Round trips per second of a 100-register read through a controller
// connection (request queue, frame, transport) against a minimal responder
// on loopback, beside the bare loopback round trip of a 400-byte echo: the
// difference is what the link adds to the wire.

#include "model/sites/uConnectionInfoSocket.h"
#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/controllers/r3300/uModBTransports.h"
#include "testing/uLoopbackPeer.h"

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/resource.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

using namespace model;
using namespace server;

namespace {

// A loopback server that answers each request of its one client through
// `answer` until the client goes.
class TLoopbackServer : public TLoopbackPeer {
public:
    // The loop calls answer once per request and ends at the first false, which also ends the
    // peer's handler. The callable is copied into the handler, but whatever it captured by
    // reference must outlive this server.
    explicit TLoopbackServer(const std::function<bool(int client)> &answer)
        : TLoopbackPeer([answer](int client) {
              while (answer(client)) {
              }
          })
    {
    }
};

// Collects one request, returning false once the client closes or a receive fails. The whole line
// is tested for its ending, so a CR and LF that arrive in separate receives are still recognised.
// The client must wait for its reply before sending again: bytes behind a terminator would land in
// the same line.
bool ReadLine(int client, std::string &line)
{
    line.clear();
    char buffer[512];
    while (!line.ends_with("\r\n")) {
        const ssize_t count = ::recv(client, buffer, sizeof buffer, 0);
        if (count <= 0)
            return false;
        line.append(buffer, static_cast<std::size_t>(count));
    }
    return true;
}

// A send may accept only part of the text, so the loop goes on from the first unsent byte.
// MSG_NOSIGNAL turns a vanished peer into a false result instead of a SIGPIPE that would end the
// benchmark process.
bool SendAll(int socket, const std::string &text)
{
    for (std::size_t sent = 0; sent < text.size();) {
        const ssize_t count = ::send(socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (count <= 0)
            return false;
        sent += static_cast<std::size_t>(count);
    }
    return true;
}

// The process's processor time, user and system, in microseconds: beside
// the wall time it shows what a request costs the machine, waiting included.
double ProcessCpuMicroseconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // For example, 2 s and 500000 µs give 2500000.
    const auto micro = [](const timeval &time) { return time.tv_sec * 1e6 + static_cast<double>(time.tv_usec); };
    return micro(usage.ru_utime) + micro(usage.ru_stime);
}

// Reports the processor time of the whole process (both peers) per round trip.
void SetCpuPerRequest(benchmark::State &state, double cpuBefore)
{
    // The floor of 1 keeps the division defined when no iteration ran.
    const double iterations = std::max<double>(1, static_cast<double>(state.iterations()));
    state.counters["cpu_us_per_req"] = (ProcessCpuMicroseconds() - cpuBefore) / iterations;
}

// The byte count of 200 is two bytes for each of the 100 words that follow, which hold 0 to 99.
std::string HundredRegisterReply()
{
    TCvModBSubFrame frame;
    frame.Add(247, 3, {});
    frame.AddDataByte(200);
    for (int i = 0; i < 100; ++i)
        frame.AddDataWord(static_cast<std::uint16_t>(i));
    return frame.GetText();
}

class TReadHundred : public TCvModBSequence {
public:
    explicit TReadHundred(TCvModBConnection &connection) : TCvModBSequence(connection, 247, "TReadHundred") {}
    // No separate count goes into the read, so this size has to agree with the 100 words in
    // HundredRegisterReply.
    std::vector<std::uint16_t> Values = std::vector<std::uint16_t>(100);

protected:
    void DoExecute() override { TCvModBHelper::ReadHoldingRegs(SubFrame(), &Connection(), Values, 0x1000, 247); }
};

void BM_ModbusRead100Registers(benchmark::State &state)
{
    // Built once, ahead of the timing, and declared before the responder because the handler
    // refers to it from there.
    const std::string reply = HundredRegisterReply();
    TLoopbackServer responder([&reply](int client) {
        std::string request;
        return ReadLine(client, request) && SendAll(client, reply);
    });
    // The transports are registered before the connection is made and unregistered only after the
    // inner block has destroyed it.
    RegisterModBTransports();
    const TModBLinkSettings settings{.Retries = 2, .Nagle = true};
    auto info = TConnectionInfoSocket::Create();
    info->SetHost("127.0.0.1");
    info->SetPort(responder.Port());
    info->EndUpdate();
    {
        const std::unique_ptr<TCvModBConnection> connection = TCvModBConnection::NewModBConnection(*info, settings);
        connection->Open();
        connection->SetActive(true);
        TReadHundred read(*connection);
        const double cpuBefore = ProcessCpuMicroseconds();
        for (auto _ : state)
            read.Read();
        // Taken while the connection still exists, so closing it does not count towards the
        // requests.
        SetCpuPerRequest(state, cpuBefore);
    }
    UnRegisterModBTransports();
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("yardstick: BM_LoopbackEcho400Bytes");
}
// Wall time is the measure because this thread spends much of a round trip waiting for the peer,
// which its own processor time would not show.
BENCHMARK(BM_ModbusRead100Registers)->UseRealTime();

void BM_LoopbackEcho400Bytes(benchmark::State &state)
{
    // Answers only after a full 400 bytes, however TCP splits them, so each message gets exactly
    // one echo.
    TLoopbackServer echo([](int client) {
        char buffer[400];
        std::size_t received = 0;
        while (received < sizeof buffer) {
            const ssize_t count = ::recv(client, buffer + received, sizeof buffer - received, 0);
            if (count <= 0)
                return false;
            received += static_cast<std::size_t>(count);
        }
        return SendAll(client, std::string(buffer, sizeof buffer));
    });
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(echo.Port()));
    if (::connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot connect");
    const int on = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // The length must equal the echo server's buffer: with a shorter message the server would wait
    // for the rest while the client waits for the reply.
    const std::string message(400, 'x');
    char buffer[400];
    const double cpuBefore = ProcessCpuMicroseconds();
    for (auto _ : state) {
        SendAll(client, message);
        std::size_t received = 0;
        while (received < sizeof buffer)
            received += static_cast<std::size_t>(::recv(client, buffer + received, sizeof buffer - received, 0));
    }
    SetCpuPerRequest(state, cpuBefore);
    ::close(client);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoopbackEcho400Bytes)->UseRealTime();

} // namespace
