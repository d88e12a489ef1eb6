/*
 * Checks the packet format in both directions over an in-memory pair: a total of eight hexadecimal
 * digits, then slices, each an eight-digit compressed length and a complete zlib stream. The
 * helpers build such bytes with plain zlib, so the reader meets streams the writer did not make,
 * and the writer's output is inflated without the reader. Writing comes before reading on the same
 * thread, which relies on the pair to hold the bytes. Refusals are told apart by the exception and
 * by the bytes still pending.
 */
#include "protocol/uCvFraming.h"
#include "protocol/uCvMemoryTransport.h"
#include "protocol/uCvProtocolErrors.h"
#include "protocol/uIndyCompression.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

using namespace protocol;

namespace {

// Bytes that hardly compress, so that compressed slices span several pieces.
std::string Noise(std::size_t size, unsigned seed = 1)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char &c : bytes)
        c = static_cast<char>(random());
    return bytes;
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

// Makes the stream of one slice as a peer would send it. compress2 replaces length with the bytes
// really used; without the cut to that length the padding would count as bytes after the stream.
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

// A complete zlib stream of exactly `length` bytes: empty stored blocks, then
// one final stored block with a few bytes of 'a' (the caller learns how many).
std::string StoredZlibOfLength(std::size_t length, std::string *content)
{
    // Eleven bytes are fixed: 2 of zlib header, 5 of final block header and 4 of checksum. Empty
    // blocks of 5 bytes fill the rest, and the remainder becomes content. For length 24, 13 bytes
    // are left: 3 of data and 2 empty blocks, so 2 + 10 + 5 + 3 + 4 = 24. A length below 11 would
    // wrap around in the unsigned subtraction.
    const std::size_t dataLength = (length - 11) % 5;
    const std::size_t emptyBlocks = (length - 11 - dataLength) / 5;
    *content = std::string(dataLength, 'a');
    std::string stream = "\x78\x01";
    // The explicit count of 5 keeps the zero bytes, at which a plain C string would end. A first
    // byte of 0 marks a stored block with more to follow; then come the length 0 and its
    // complement, low byte first.
    for (std::size_t i = 0; i < emptyBlocks; ++i)
        stream += std::string("\x00\x00\x00\xFF\xFF", 5);
    stream += '\x01';
    stream += static_cast<char>(dataLength);
    stream += '\0';
    stream += static_cast<char>(~dataLength & 0xFF);
    stream += '\xFF';
    stream += *content;
    const uLong sum = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(content->data()),
                              static_cast<uInt>(content->size()));
    for (int shift = 24; shift >= 0; shift -= 8)
        stream += static_cast<char>(sum >> shift & 0xFF);
    EXPECT_EQ(stream.size(), length);
    return stream;
}

// A sub-packet as it stands on the wire.
std::string SubPacket(std::string_view bytes)
{
    return CvHex8(static_cast<std::uint32_t>(bytes.size())) + std::string(bytes);
}

// Packets go from FLocal to FPeer. Some tests call SetUp again inside a loop to get an unused
// pair, because a refused packet can leave unread bytes behind and a time-out a closed connection.
class CompressedPacketTest : public testing::Test {
protected:
    std::unique_ptr<TCvMemoryTransport> FLocal;
    std::unique_ptr<TCvMemoryTransport> FPeer;

    void SetUp() override
    {
        std::tie(FLocal, FPeer) = TCvMemoryTransport::CreatePair();
        // A reader that waits for bytes that never come fails the test.
        FPeer->SetReadTimeout(std::chrono::seconds(1));
    }

    // What the reader makes of the bytes, under the cap.
    std::string Receive(const std::string &wire, std::size_t maxPacket = CvDefaultMaxPacket)
    {
        FLocal->Write(wire);
        TIndyCompression reader(*FPeer, maxPacket);
        std::string out;
        reader.ReceivePacketExUnZip(out);
        return out;
    }
};

TEST_F(CompressedPacketTest, PacketTravelsInSlicesOf65536BytesWrittenInPiecesOf1024)
{
    // The slice sizes sum to the packet size, for example 3 * 65536 + 3392 = 200000. An empty
    // packet still carries one slice, that of zero bytes, while 65536 bytes fill one slice with no
    // empty one after it.
    const struct {
        std::size_t size;
        std::vector<std::size_t> slices;
    } cases[] = {
        {0, {0}},
        {1, {1}},
        {65536, {65536}},
        {65537, {65536, 1}},
        {200000, {65536, 65536, 65536, 3392}},
    };
    for (const auto &c : cases) {
        const std::string packet = Noise(c.size);
        FLocal->ClearWrites();
        TIndyCompression writer(*FLocal);
        EXPECT_EQ(writer.TransmitPacketExZip(packet), c.size);

        // Walk the writes: the total, then per slice its length and pieces.
        const std::vector<std::string> writes = FLocal->Writes();
        std::size_t at = 0;
        ASSERT_EQ(writes.at(at++), CvHex8(static_cast<std::uint32_t>(c.size)));
        std::string inflated;
        for (const std::size_t sliceSize : c.slices) {
            const std::size_t compressedSize = *CvParseHex8(writes.at(at++));
            std::string compressed;
            while (compressed.size() < compressedSize) {
                EXPECT_LE(writes.at(at).size(), CvWritePiece);
                compressed += writes.at(at++);
            }
            ASSERT_EQ(compressed.size(), compressedSize);
            // One byte of room beyond the expected size lets a slice that is a byte too long
            // inflate and show up in the length check, and gives the empty slice a buffer that is
            // not empty.
            std::string slice(sliceSize + 1, '\0');
            uLongf length = static_cast<uLongf>(slice.size());
            ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(slice.data()), &length,
                                 reinterpret_cast<const Bytef *>(compressed.data()), compressedSize),
                      Z_OK);
            EXPECT_EQ(length, sliceSize) << c.size;
            inflated.append(slice.data(), length);
        }
        EXPECT_EQ(at, writes.size()) << c.size;
        EXPECT_EQ(inflated, packet);

        TIndyCompression reader(*FPeer);
        // The reader appends: what the string held before stays in front of the packet.
        std::string received = "kept";
        reader.ReceivePacketExUnZip(received);
        EXPECT_EQ(received, "kept" + packet);
        EXPECT_EQ(FPeer->Pending(), 0u);
    }
}

TEST_F(CompressedPacketTest, PacketCapHoldsAtItsEdge)
{
    const std::string packet(1000, 'p');
    EXPECT_EQ(Receive(CvHex8(1000) + SubPacket(Deflate(packet)), 1000), packet);

    FLocal->Write(CvHex8(1001) + SubPacket(Deflate(packet + "p")));
    TIndyCompression reader(*FPeer, 1000);
    std::string out;
    EXPECT_THROW(reader.ReceivePacketExUnZip(out), ECvProtocolError);
    // Refused on the total alone: the slice was not read.
    EXPECT_EQ(FPeer->Pending(), 8 + Deflate(packet + "p").size());

    // A total beyond 2^31 is no negative number that never matches.
    FLocal->Write("FFFFFFFF");
    EXPECT_THROW(reader.ReceivePacketExUnZip(out), ECvProtocolError);
}

// The room for a packet grows with the slices inflated but never beyond the
// announced total: a string left to itself doubles past it, which at the
// server's cap would take twice the cap.
TEST_F(CompressedPacketTest, RoomForAPacketNeverExceedsItsTotal)
{
    for (const std::size_t size : {3 * TIndyCompression::SliceSize + 5, 5 * TIndyCompression::SliceSize}) {
        const std::string packet = Sample(size, 7);
        std::string wire = CvHex8(static_cast<std::uint32_t>(size));
        for (std::size_t at = 0; at < size; at += TIndyCompression::SliceSize)
            wire += SubPacket(Deflate(std::string_view(packet).substr(at, TIndyCompression::SliceSize)));
        FLocal->Write(wire);
        TIndyCompression reader(*FPeer, size);
        std::string out = "held";
        reader.ReceivePacketExUnZip(out);
        EXPECT_EQ(out, "held" + packet);
        // The bound counts the 4 bytes of "held", the packet and one byte more. Growth by doubling
        // would pass it: room for 4 slices becomes room for 8, against the 5 announced.
        EXPECT_LE(out.capacity(), 4 + size + 1) << size;
    }
}

TEST_F(CompressedPacketTest, CompressedSliceCapHoldsAtItsEdge)
{
    std::string content;
    // The stream is padded to the exact length with empty blocks and holds 4 bytes of content at
    // most, so the compressed length is what is tested and not the inflated one.
    const std::string longest = StoredZlibOfLength(TIndyCompression::MaxCompressedSlice, &content);
    EXPECT_EQ(Receive(CvHex8(static_cast<std::uint32_t>(content.size())) + SubPacket(longest)), content);

    // content is filled again here, so the total sent below matches this stream and the length one
    // past the cap is the sole reason to refuse it.
    const std::string tooLong = StoredZlibOfLength(TIndyCompression::MaxCompressedSlice + 1, &content);
    FLocal->Write(CvHex8(static_cast<std::uint32_t>(content.size())) + SubPacket(tooLong));
    TIndyCompression reader(*FPeer);
    std::string out;
    EXPECT_THROW(reader.ReceivePacketExUnZip(out), ECvProtocolError);
    EXPECT_EQ(FPeer->Pending(), tooLong.size());
}

TEST_F(CompressedPacketTest, SliceThatInflatesBeyondItsShareFailsTheConnection)
{
    const std::string slice(65536, 's');
    // A slice may give at most 65536 bytes and at most what is left of the total. In the second
    // case the total of 70000 would allow 65537 bytes, so the slice limit refuses it; in the
    // fifth, 10 of 12 bytes have come, and the 3 of the next slice exceed the 2 left. The first
    // case adds up: 65536 + 4464 = 70000.
    const struct {
        const char *name;
        std::string wire;
        bool accepted;
    } cases[] = {
        {"a full slice", CvHex8(70000) + SubPacket(Deflate(slice)) + SubPacket(Deflate(std::string(4464, 't'))), true},
        {"a slice of 65537", CvHex8(70000) + SubPacket(Deflate(slice + "s")), false},
        {"the total exactly", CvHex8(10) + SubPacket(Deflate("0123456789")), true},
        {"one beyond the total", CvHex8(10) + SubPacket(Deflate("0123456789A")), false},
        {"beyond the total in the second slice", CvHex8(12) + SubPacket(Deflate("0123456789")) + SubPacket(Deflate("ABC")),
         false},
        {"an empty packet with bytes", CvHex8(0) + SubPacket(Deflate("x")), false},
    };
    for (const auto &c : cases) {
        SetUp();
        if (c.accepted)
            EXPECT_NO_THROW(Receive(c.wire)) << c.name;
        else
            EXPECT_THROW(Receive(c.wire), ECvProtocolError) << c.name;
    }
}

TEST_F(CompressedPacketTest, MalformedPacketsFailTheConnection)
{
    const std::string good = Deflate("hello");
    std::string damaged = good;
    // The byte lies behind the two header bytes, so the header stays whole and the damage has to
    // be found while inflating or by the checksum.
    damaged[3] = static_cast<char>(damaged[3] ^ 0x55);
    // The truncated stream loses half of its 4-byte checksum. The extra x is counted in the
    // sub-packet length, so it belongs to the slice and not to what follows. In the last case "he"
    // is 0x6865, which is no multiple of 31 as a zlib header must be.
    const struct {
        const char *name;
        std::string wire;
    } cases[] = {
        {"total not hexadecimal", "0000000G" + SubPacket(good)},
        {"slice length not hexadecimal", CvHex8(5) + "0000000X" + good},
        {"damaged stream", CvHex8(5) + SubPacket(damaged)},
        {"truncated stream", CvHex8(5) + SubPacket(good.substr(0, good.size() - 2))},
        {"bytes after the stream", CvHex8(5) + SubPacket(good + "x")},
        {"no zlib header", CvHex8(5) + SubPacket("hello")},
    };
    for (const auto &c : cases) {
        SetUp();
        EXPECT_THROW(Receive(c.wire), ECvProtocolError) << c.name;
    }
}

TEST_F(CompressedPacketTest, PlainSubPacketRoundTripAndCap)
{
    // A plain sub-packet has no total and no compression: 1500 is 5DC in hexadecimal, then come
    // pieces of 1024 and 476 bytes. The cap is inclusive.
    TIndyCompression writer(*FLocal);
    writer.TransmitPacketEx(std::string(1500, 'b'));
    EXPECT_EQ(FLocal->Writes(), (std::vector<std::string>{"000005DC", std::string(1024, 'b'), std::string(476, 'b')}));
    TIndyCompression reader(*FPeer);
    std::string out;
    reader.ReceivePacketEx(out, 1500);
    EXPECT_EQ(out, std::string(1500, 'b'));

    writer.TransmitPacketEx(std::string(1501, 'b'));
    EXPECT_THROW(reader.ReceivePacketEx(out, 1500), ECvProtocolError);
}

TEST_F(CompressedPacketTest, TimeOutHookWaitsAgainForTheSameBytes)
{
    FPeer->SetReadTimeout(std::chrono::milliseconds(20));
    const std::string wire = CvHex8(5) + SubPacket(Deflate("hello"));
    // Part of the length arrives, then the time-out: nothing is lost by it.
    FLocal->Write(wire.substr(0, 5));
    int asked = 0;
    TIndyCompression reader(*FPeer);
    // Both time-outs fall inside a length field. The wire starts with two of them, 16 digits in
    // all: 5 are there at first, the first call adds 7, which completes the total and gives 4
    // digits of the slice length, and the second adds the rest. Returning true makes the reader
    // wait again, and the digits it already has must still count.
    reader.SetReadTimeoutHook([&] {
        if (++asked == 1)
            FLocal->Write(wire.substr(5, 7));
        else
            FLocal->Write(wire.substr(12));
        return true;
    });
    std::string out;
    reader.ReceivePacketExUnZip(out);
    EXPECT_EQ(out, "hello");
    EXPECT_EQ(asked, 2);
}

TEST_F(CompressedPacketTest, TimeOutWithoutRetryClosesTheConnection)
{
    FPeer->SetReadTimeout(std::chrono::milliseconds(10));
    for (const bool hooked : {false, true}) {
        SetUp();
        // SetUp brought a new pair with a wait of one second, so the short time-out has to be set
        // after it.
        FPeer->SetReadTimeout(std::chrono::milliseconds(10));
        TIndyCompression reader(*FPeer);
        if (hooked)
            reader.SetReadTimeoutHook([] { return false; });
        std::string out;
        EXPECT_THROW(reader.ReceivePacketExUnZip(out), ECvReadTimeout);
        EXPECT_THROW(FLocal->Write("x"), ECvConnectionClosed) << hooked;
    }
}

// What a fresh compressor at the level with a window of 2^windowBits bytes
// makes of the bytes.
std::string DeflateWindow(std::string_view bytes, int level, int windowBits, int memLevel)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, windowBits, memLevel, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound is asked after deflateInit2 because the bound depends on the stream's settings.
    // With that much room a single deflate call with Z_FINISH reaches the end of the stream.
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    return out;
}

// The compressed slices of a packet on the wire, in order.
std::vector<std::string> CompressedSlices(std::string_view wire)
{
    std::vector<std::string> slices;
    // Skips the packet total. The wire has to be whole: a bad length field would leave no value to
    // dereference, and a short slice would move the view past its end.
    wire.remove_prefix(8);
    while (!wire.empty()) {
        const std::size_t length = *CvParseHex8(wire.substr(0, 8));
        slices.emplace_back(wire.substr(8, length));
        wire.remove_prefix(8 + length);
    }
    return slices;
}

std::string Concatenated(const std::vector<std::string> &writes)
{
    std::string wire;
    for (const std::string &write : writes)
        wire += write;
    return wire;
}

// One transport compresses packet after packet with the same compressors:
// each slice is still the complete zlib stream a fresh compressor makes of
// it: stored blocks for a small slice, compress2's stream for a larger one.
TEST(PacketCompressor, EverySliceOfEveryPacketIsTheStreamAFreshCompressorMakes)
{
    auto [local, peer] = TCvMemoryTransport::CreatePair();
    TIndyCompression writer(*local);
    unsigned seed = 0;
    // Small and large sizes alternate, so state left in a compressor by one packet would change
    // the stream of a later one. 225 comes twice, the second time after larger packets, and 65736
    // puts a slice of 200 bytes behind a full one.
    for (const std::size_t size :
         {225u, 0u, 1u, 65536u, 140000u, 225u, 70000u, 3u, 392u, 1024u, 1025u, 65536u + 1500u, 65536u + 200u}) {
        SCOPED_TRACE(size);
        const std::string packet = Sample(size, ++seed);
        local->ClearWrites();
        writer.TransmitPacketExZip(packet);
        std::string expected = CvHex8(static_cast<std::uint32_t>(size));
        std::size_t taken = 0;
        // The body runs once even for size 0, as an empty packet carries one empty slice; a while
        // loop would expect none.
        do {
            const std::string_view slice = std::string_view(packet).substr(taken, TIndyCompression::SliceSize);
            const std::string compressed =
                slice.size() <= TIndyCompression::StoredSliceMost ? DeflateWindow(slice, Z_NO_COMPRESSION, 9, 1)
                                                                  : Deflate(slice);
            expected += CvHex8(static_cast<std::uint32_t>(compressed.size())) + compressed;
            taken += TIndyCompression::SliceSize;
        } while (taken < size);
        EXPECT_EQ(Concatenated(local->Writes()), expected);
    }
}

// A peer inflates every slice with zlib's plain inflate and compresses its
// own with compress2: packets small and large, text and noise, travel both
// ways. A small slice is stored: its bytes and 11 more, in one block.
TEST(PacketCompressor, PacketsTravelToAndFromAPlainZlibPeer)
{
    auto [local, peer] = TCvMemoryTransport::CreatePair();
    peer->SetReadTimeout(std::chrono::seconds(1));
    TIndyCompression writer(*local);
    TIndyCompression reader(*peer);
    unsigned seed = 100;
    for (const std::size_t size : {0u, 1u, 50u, 193u, 392u, 1024u, 1025u, 4096u, 65536u, 65537u, 140000u}) {
        for (const bool noise : {false, true}) {
            SCOPED_TRACE(std::to_string(size) + (noise ? " noise" : " text"));
            const std::string packet = noise ? Noise(size, ++seed) : Sample(size, ++seed);

            local->ClearWrites();
            writer.TransmitPacketExZip(packet);
            const std::string sent = Concatenated(local->Writes());
            // Takes the packet off the wire as raw bytes; left there, it would stand in front of
            // the packet the reader gets further down.
            std::string drained(sent.size(), '\0');
            peer->Read(drained.data(), drained.size());
            std::string inflated;
            std::size_t taken = 0;
            for (const std::string &compressed : CompressedSlices(sent)) {
                const std::string_view slice = std::string_view(packet).substr(taken, TIndyCompression::SliceSize);
                std::string out(slice.size() + 1, '\0');
                uLongf length = static_cast<uLongf>(out.size());
                ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(out.data()), &length,
                                     reinterpret_cast<const Bytef *>(compressed.data()),
                                     static_cast<uLong>(compressed.size())),
                          Z_OK);
                inflated.append(out.data(), length);
                if (slice.size() <= TIndyCompression::StoredSliceMost) {
                    EXPECT_EQ(compressed.size(), slice.size() + 11);
                }
                taken += TIndyCompression::SliceSize;
            }
            EXPECT_EQ(inflated, packet);
            // The same packet as the peer writes it, read by one long-lived reader.
            std::string wire = CvHex8(static_cast<std::uint32_t>(size));
            taken = 0;
            do {
                wire += SubPacket(Deflate(std::string_view(packet).substr(taken, TIndyCompression::SliceSize)));
                taken += TIndyCompression::SliceSize;
            } while (taken < size);
            local->Write(wire);
            std::string received;
            reader.ReceivePacketExUnZip(received);
            EXPECT_EQ(received, packet);
            // Nothing may stay behind, or the next round would find it in front of its own packet.
            EXPECT_EQ(peer->Pending(), 0u);
        }
    }
}

} // namespace
