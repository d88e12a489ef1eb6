#pragma once

#include "protocol/uCvTransport.h"
#include "protocol/uProtocolNamespace.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace protocol {

// The packet cap when the caller names none: the largest packet a reader
// takes. The server's comes from its settings, whose default it is.
inline constexpr int CvDefaultMaxPacketMB = 256;
inline constexpr std::size_t CvDefaultMaxPacket = std::size_t{CvDefaultMaxPacketMB} * 1024 * 1024;

// Asked when a packet read times out: true waits again for the same bytes,
// false gives up (the connection is then closed and the time-out raised).
using TCvReadTimeoutHook = std::function<bool()>;

// The compressed-packet transport of one connection. A packet of N bytes
// travels as N in 8 upper-case hexadecimal digits, then its slices of
// 65,536 bytes (the last one shorter, at least one slice even for N = 0),
// each a plain sub-packet: 8 hexadecimal digits of its length M, then M
// bytes of one complete zlib stream. Packets go out uncapped in rate.
//
// Used by one thread at a time, the one that owns the connection.
class TIndyCompression {
public:
    static constexpr std::size_t SliceSize = 65536;
    // Slices up to this size go as stored blocks: deflating a small slice
    // costs both ends more than the bytes it saves are worth, and a stored
    // slice of 1 KiB, with its lengths and the TLS record around it, still
    // travels in one TCP segment of an Ethernet link, as its compressed form
    // would. Larger slices are what compress2 makes of them.
    static constexpr std::size_t StoredSliceMost = 1024;
    // The longest compressed slice a reader takes: twice a slice, far above
    // what zlib makes of 65,536 bytes.
    static constexpr std::size_t MaxCompressedSlice = 2 * SliceSize;

    // The connection must outlive this object. maxPacket caps the inflated
    // size of a packet that ReceivePacketExUnZip takes.
    explicit TIndyCompression(TCvTransport &connection, std::size_t maxPacket = CvDefaultMaxPacket);
    ~TIndyCompression();
    TIndyCompression(const TIndyCompression &) = delete;
    TIndyCompression &operator=(const TIndyCompression &) = delete;

    void SetConnection(TCvTransport &connection) { FConnection = &connection; }
    TCvTransport &Connection() const { return *FConnection; }
    std::size_t MaxPacket() const { return FMaxPacket; }
    // Without a hook a time-out gives up at once.
    void SetReadTimeoutHook(TCvReadTimeoutHook hook) { FOnReadTimeout = std::move(hook); }

    // Sends the bytes as one compressed packet; answers their number.
    std::size_t TransmitPacketExZip(std::string_view packet);
    // Receives one compressed packet and appends the inflated bytes. A total
    // above the packet cap, a slice longer than MaxCompressedSlice, a slice
    // that is no complete zlib stream or that inflates beyond 65,536 bytes or
    // beyond the announced total, and a length that is no hexadecimal number
    // raise ECvProtocolError: the stream cannot be trusted after them. Room
    // grows with the bytes inflated, never beyond the announced total.
    void ReceivePacketExUnZip(std::string &out);

    // A plain sub-packet: 8 hexadecimal digits of the length, then the bytes.
    void TransmitPacketEx(std::string_view bytes);
    // Appends one plain sub-packet of at most maxBytes bytes.
    void ReceivePacketEx(std::string &out, std::size_t maxBytes);

private:
    // Reads exactly count bytes, consulting the time-out hook.
    void ReadExactly(char *buffer, std::size_t count);
    std::size_t ReadLength(const char *what);
    // Room for `needed` bytes in out, doubling its room as it grows but
    // never past `most`: what the packet cap allows, however the announced
    // total compares with a power of two.
    static void Grow(std::string &out, std::size_t needed, std::size_t most);
    struct TDeflater;
    struct TInflater;
    // Replaces out with the zlib stream of one slice.
    void Deflate(std::string_view slice, std::string &out);
    // Inflates one zlib stream, appending at most limit bytes to out.
    void InflateSlice(std::string_view slice, std::size_t limit, std::string &out);

    // The connection is borrowed; SetConnection replaces it.
    TCvTransport *FConnection;
    const std::size_t FMaxPacket;
    TCvReadTimeoutHook FOnReadTimeout;
    // One compressor for the slices that are deflated and one decompressor,
    // each made on first use and reset between slices: a fresh one costs far
    // more than a small packet's compression (its state is allocated and
    // cleared each time), and a reset one gives the same bytes.
    std::unique_ptr<TDeflater> FDeflater;
    std::unique_ptr<TInflater> FInflater;
};

} // namespace protocol
