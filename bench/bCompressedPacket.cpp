// A small call's reply as a compressed packet, sent and received on one
// connection's transport, beside compress2 and uncompress of the same bytes
// (a fresh compressor with the full window per packet) as the yardstick.

#include "protocol/uIndyCompression.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <stdexcept>
#include <string>

using namespace protocol;

namespace {

// The reply of RPC_GETUSER is a packet of about this size.
constexpr std::size_t SmallPacket = 392;

std::string Reply()
{
    std::string bytes;
    while (bytes.size() < SmallPacket)
        bytes += "<MAIN><USERNAME>BENCH</USERNAME><EMAIL>bench@example.com</EMAIL><ACCESSLEVEL>1</ACCESSLEVEL></MAIN>";
    bytes.resize(SmallPacket);
    return bytes;
}

// Keeps what is written and reads it back: a loop of one connection's bytes.
class TLoopTransport final : public TCvTransport {
public:
    void Write(std::string_view bytes) override { FBytes += bytes; }
    void Read(char *buffer, std::size_t count) override
    {
        if (FBytes.size() - FAt < count)
            throw ECvConnectionClosed("nothing more");
        FBytes.copy(buffer, count, FAt);
        FAt += count;
        if (FAt == FBytes.size()) {
            FBytes.clear();
            FAt = 0;
        }
    }
    void SetReadTimeout(std::chrono::milliseconds) override {}
    void Close() noexcept override {}
    std::string PeerAddress() const override { return "loop"; }

private:
    std::string FBytes;
    std::size_t FAt = 0;
};

void BM_CompressedPacketSmall(benchmark::State &state)
{
    const std::string packet = Reply();
    TLoopTransport loop;
    TIndyCompression transport(loop);
    std::string received;
    for (auto _ : state) {
        transport.TransmitPacketExZip(packet);
        received.clear();
        transport.ReceivePacketExUnZip(received);
    }
    if (received != packet)
        state.SkipWithError("the packet did not come back whole");
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("yardstick: BM_Compress2Small");
}
BENCHMARK(BM_CompressedPacketSmall);

void BM_Compress2Small(benchmark::State &state)
{
    const std::string packet = Reply();
    std::string compressed(compressBound(SmallPacket), '\0');
    std::string inflated(SmallPacket, '\0');
    for (auto _ : state) {
        uLongf length = static_cast<uLongf>(compressed.size());
        uLongf inflatedLength = static_cast<uLongf>(inflated.size());
        if (compress2(reinterpret_cast<Bytef *>(compressed.data()), &length,
                      reinterpret_cast<const Bytef *>(packet.data()), SmallPacket, Z_DEFAULT_COMPRESSION) != Z_OK ||
            uncompress(reinterpret_cast<Bytef *>(inflated.data()), &inflatedLength,
                       reinterpret_cast<const Bytef *>(compressed.data()), length) != Z_OK)
            throw std::runtime_error("zlib failed");
        benchmark::DoNotOptimize(inflated.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Compress2Small);

} // namespace
