#include "protocol/uCvFraming.h"
#include "protocol/uCvMemoryTransport.h"
#include "protocol/uIndyCompression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

namespace {

std::string Deflate(std::string_view bytes)
{
    uLongf length = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(length, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef *>(out.data()), &length, reinterpret_cast<const Bytef *>(bytes.data()),
                        static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION),
              Z_OK);
    out.resize(length);
    return out;
}

// Text that compresses, with some noise so that no two slices look alike.
std::string Sample(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes;
    while (bytes.size() < size)
        bytes += "<MAIN><USERNAME>OPERATOR" + std::to_string(random() % 1000) + "</USERNAME></MAIN>";
    bytes.resize(size);
    return bytes;
}

// One transport compresses packet after packet with the same compressor: each
// slice is still the complete zlib stream a fresh compressor makes of it.
TEST(PacketCompressor, EverySliceOfEveryPacketIsTheStreamAFreshCompressorMakes)
{
    auto [local, peer] = TCvMemoryTransport::CreatePair();
    TIndyCompression writer(*local);
    unsigned seed = 0;
    for (const std::size_t size : {225u, 0u, 1u, 65536u, 140000u, 225u, 70000u, 3u}) {
        SCOPED_TRACE(size);
        const std::string packet = Sample(size, ++seed);
        local->ClearWrites();
        writer.TransmitPacketExZip(packet);
        std::string wire;
        for (const std::string &write : local->Writes())
            wire += write;
        std::string expected = CvHex8(static_cast<std::uint32_t>(size));
        std::size_t taken = 0;
        do {
            const std::string compressed = Deflate(std::string_view(packet).substr(taken, TIndyCompression::SliceSize));
            expected += CvHex8(static_cast<std::uint32_t>(compressed.size())) + compressed;
            taken += TIndyCompression::SliceSize;
        } while (taken < size);
        EXPECT_EQ(wire, expected);
    }
}

} // namespace
