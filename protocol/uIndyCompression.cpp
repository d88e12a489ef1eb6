#include "protocol/uIndyCompression.h"

#include "protocol/uCvFraming.h"
#include "protocol/uCvProtocolErrors.h"

#include <algorithm>
#include <exception>
#include <zlib.h>

namespace protocol {

namespace {

// The zlib stream of one stored block, byte for byte what deflate makes of
// the bytes at level 0 with a 512-byte window: the stream header, the block
// header with the length and its complement, the bytes, and their Adler-32.
void AppendStoredStream(std::string_view bytes, std::string &out)
{
    static_assert(TIndyCompression::StoredSliceMost <= 0xFFFF, "one stored block holds at most 65,535 bytes");
    const auto length = static_cast<unsigned>(bytes.size());
    const auto adler = static_cast<std::uint32_t>(
        adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(bytes.data()), static_cast<uInt>(length)));
    const char header[] = {'\x18',
                           '\x19',
                           '\x01',
                           static_cast<char>(length & 0xFF),
                           static_cast<char>(length >> 8),
                           static_cast<char>(~length & 0xFF),
                           static_cast<char>((~length >> 8) & 0xFF)};
    out.append(header, sizeof header);
    out.append(bytes);
    for (const int shift : {24, 16, 8, 0})
        out += static_cast<char>((adler >> shift) & 0xFF);
}

} // namespace

struct TIndyCompression::TDeflater {
    z_stream Stream{};
    // The window of 2^windowBits bytes and the memory level size the match
    // index and the block buffer.
    TDeflater(int level, int windowBits, int memLevel)
    {
        if (deflateInit2(&Stream, level, Z_DEFLATED, windowBits, memLevel, Z_DEFAULT_STRATEGY) != Z_OK)
            throw ECvProtocolError("Packet compression failed");
    }
    ~TDeflater() { deflateEnd(&Stream); }
    TDeflater(const TDeflater &) = delete;
    TDeflater &operator=(const TDeflater &) = delete;
};

struct TIndyCompression::TInflater {
    z_stream Stream{};
    TInflater()
    {
        if (inflateInit(&Stream) != Z_OK)
            throw ECvProtocolError("Packet decompression could not start");
    }
    ~TInflater() { inflateEnd(&Stream); }
    TInflater(const TInflater &) = delete;
    TInflater &operator=(const TInflater &) = delete;
};

TIndyCompression::TIndyCompression(TCvTransport &connection, std::size_t maxPacket)
    : FConnection(&connection), FMaxPacket(maxPacket)
{
}

TIndyCompression::~TIndyCompression() = default;

void TIndyCompression::TransmitPacketEx(std::string_view bytes)
{
    FConnection->Write(CvHex8(static_cast<std::uint32_t>(bytes.size())));
    for (std::size_t at = 0; at < bytes.size(); at += CvWritePiece)
        FConnection->Write(bytes.substr(at, CvWritePiece));
}

std::size_t TIndyCompression::TransmitPacketExZip(std::string_view packet)
{
    if (packet.size() > UINT32_MAX)
        throw ECvProtocolError("Packet too large to send");
    FConnection->Write(CvHex8(static_cast<std::uint32_t>(packet.size())));
    std::size_t taken = 0;
    std::string compressed;
    do {
        const std::string_view slice = packet.substr(taken, SliceSize);
        Deflate(slice, compressed);
        TransmitPacketEx(compressed);
        taken += slice.size();
    } while (taken < packet.size());
    return packet.size();
}

void TIndyCompression::Deflate(std::string_view slice, std::string &out)
{
    out.clear();
    if (slice.size() <= StoredSliceMost) {
        AppendStoredStream(slice, out);
        return;
    }
    if (!FDeflater)
        FDeflater = std::make_unique<TDeflater>(Z_DEFAULT_COMPRESSION, MAX_WBITS, 8);
    z_stream &stream = FDeflater->Stream;
    // One complete zlib stream per slice, as a fresh compressor makes it.
    if (deflateReset(&stream) != Z_OK)
        throw ECvProtocolError("Packet compression failed");
    out.resize(deflateBound(&stream, static_cast<uLong>(slice.size())));
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(slice.data()));
    stream.avail_in = static_cast<uInt>(slice.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        throw ECvProtocolError("Packet compression failed");
    out.resize(out.size() - stream.avail_out);
}

void TIndyCompression::ReadExactly(char *buffer, std::size_t count)
{
    for (;;) {
        std::exception_ptr timeout;
        try {
            FConnection->Read(buffer, count);
            return;
        } catch (const ECvReadTimeout &) {
            timeout = std::current_exception();
        }
        // Asked outside the handler: a prompt's event loop handles no
        // exception. A read that timed out took nothing, so waiting again
        // stays in step.
        if (FOnReadTimeout && FOnReadTimeout())
            continue;
        FConnection->Close();
        std::rethrow_exception(timeout);
    }
}

std::size_t TIndyCompression::ReadLength(const char *what)
{
    char field[8];
    ReadExactly(field, sizeof field);
    const std::optional<std::uint32_t> length = CvParseHex8(std::string_view(field, sizeof field));
    if (!length)
        throw ECvProtocolError(std::string("'") + std::string(field, sizeof field) + "' is not a valid " + what +
                               " length");
    return *length;
}

void TIndyCompression::ReceivePacketEx(std::string &out, std::size_t maxBytes)
{
    const std::size_t length = ReadLength("sub-packet");
    if (length > maxBytes)
        throw ECvProtocolError("Sub-packet of " + std::to_string(length) + " bytes exceeds the limit of " +
                               std::to_string(maxBytes));
    const std::size_t start = out.size();
    out.resize(start + length);
    ReadExactly(out.data() + start, length);
}

void TIndyCompression::Grow(std::string &out, std::size_t needed, std::size_t most)
{
    if (out.capacity() >= needed)
        return;
    // A string's own growth doubles past any bound; a fresh one reserves
    // exactly what it is asked for.
    std::string grown;
    grown.reserve(std::min(std::max(needed, 2 * out.capacity()), most));
    grown += out;
    out.swap(grown);
}

void TIndyCompression::InflateSlice(std::string_view slice, std::size_t limit, std::string &out)
{
    if (!FInflater)
        FInflater = std::make_unique<TInflater>();
    z_stream &stream = FInflater->Stream;
    if (inflateReset(&stream) != Z_OK)
        throw ECvProtocolError("Packet decompression could not start");
    const std::size_t start = out.size();
    // One byte beyond the limit shows a slice that inflates too far.
    out.resize(start + limit + 1);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(slice.data()));
    stream.avail_in = static_cast<uInt>(slice.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data() + start);
    stream.avail_out = static_cast<uInt>(limit + 1);
    const int result = inflate(&stream, Z_FINISH);
    const std::size_t produced = limit + 1 - stream.avail_out;
    const std::string message = stream.msg ? stream.msg : "";
    const bool trailing = stream.avail_in != 0;
    out.resize(start + std::min(produced, limit));
    if (produced > limit)
        throw ECvProtocolError("Packet slice inflates beyond " + std::to_string(limit) + " bytes");
    if (result != Z_STREAM_END)
        throw ECvProtocolError("Damaged packet slice" + (message.empty() ? std::string() : ": " + message));
    if (trailing)
        throw ECvProtocolError("Damaged packet slice: bytes after its end");
}

void TIndyCompression::ReceivePacketExUnZip(std::string &out)
{
    const std::size_t total = ReadLength("packet");
    if (total > FMaxPacket)
        throw ECvProtocolError("Packet of " + std::to_string(total) + " bytes exceeds the limit of " +
                               std::to_string(FMaxPacket));
    const std::size_t start = out.size();
    std::size_t inflated = 0;
    std::string slice;
    do {
        slice.clear();
        ReceivePacketEx(slice, MaxCompressedSlice);
        const std::size_t before = out.size();
        const std::size_t limit = std::min(SliceSize, total - inflated);
        // The inflation writes up to one byte beyond the limit.
        Grow(out, before + limit + 1, start + total + 1);
        InflateSlice(slice, limit, out);
        inflated += out.size() - before;
    } while (inflated < total);
}

} // namespace protocol
