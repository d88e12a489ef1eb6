// Compressed packets as a peer sends them, read under the server's packet
// cap. What the reader accepts stays within the cap and travels again
// unchanged, and no allocation on the way is larger than the cap allows.

#include "KroShare/uKroLog.h"
#include "fuzz/FuzzSupport.h"
#include "protocol/uCvMemoryTransport.h"
#include "protocol/uIndyCompression.h"

#include <sanitizer/allocator_interface.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace kroshare;
using namespace protocol;

namespace {

// The server's own cap when its settings name none.
constexpr std::size_t MaxPacket = CvDefaultMaxPacket;
// The packet's bytes, the byte its last slice's inflation probes with and
// the string's end mark.
constexpr std::size_t MaxAllocation = MaxPacket + 2;

void CheckAllocation(const volatile void *, std::size_t size)
{
    Require(size <= MaxAllocation, "no allocation beyond the packet cap");
}

void IgnoreFree(const volatile void *) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Require(__sanitizer_install_malloc_and_free_hooks(CheckAllocation, IgnoreFree) != 0,
            "the allocation hook can be installed");
    return 0;
}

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
