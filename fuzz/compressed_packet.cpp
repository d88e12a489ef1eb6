// Compressed packets as a peer sends them. What the reader accepts stays
// within the packet cap and travels again unchanged.

#include "KroShare/uKroLog.h"
#include "fuzz/FuzzSupport.h"
#include "protocol/uCvMemoryTransport.h"
#include "protocol/uIndyCompression.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {
// Small, so that the fuzzer also meets the cap.
constexpr std::size_t MaxPacket = 1024 * 1024;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    auto [peer, reader] = TCvMemoryTransport::CreatePair();
    peer->Write(std::string_view(reinterpret_cast<const char *>(data), size));
    peer->Close();
    TIndyCompression wire(*reader, MaxPacket);
    try {
        for (;;) {
            std::string packet;
            wire.ReceivePacketExUnZip(packet);
            Require(packet.size() <= MaxPacket, "a packet within its cap");

            auto [sender, receiver] = TCvMemoryTransport::CreatePair();
            TIndyCompression(*sender).TransmitPacketExZip(packet);
            std::string again;
            TIndyCompression(*receiver).ReceivePacketExUnZip(again);
            Require(again == packet, "a packet read travels again unchanged");
        }
    } catch (const ECvNetworkError &) {
    }
    return 0;
}
