#pragma once

#include "protocol/uCvTransport.h"
#include "protocol/uProtocolNamespace.h"

#include <cstddef>
#include <string>

namespace protocol {

// Gathers what one end writes between two reads into one write of the
// stream underneath: a call or a reply leaves in one TLS record and one
// segment rather than one for each length field and piece, which halves the
// latency of a small call. What is gathered goes out before the next read, on
// Flush, and whenever it passes FlushAt bytes; the bytes on the wire are the
// same.
//
// Threads as TCvTransport: the owning thread writes, reads and flushes;
// Close may come from any thread (what is gathered is then dropped with the
// stream).
class TCvCoalescingTransport final : public TCvTransport {
public:
    static constexpr std::size_t FlushAt = 16384;

    // `inner` must outlive this object.
    explicit TCvCoalescingTransport(TCvTransport &inner) : FInner(inner) {}

    void Write(std::string_view bytes) override;
    void Read(char *buffer, std::size_t count) override;
    void SetReadTimeout(std::chrono::milliseconds timeout) override { FInner.SetReadTimeout(timeout); }
    void SetWriteTimeout(std::chrono::milliseconds timeout) override { FInner.SetWriteTimeout(timeout); }
    void Close() noexcept override { FInner.Close(); }
    std::string PeerAddress() const override { return FInner.PeerAddress(); }
    void SetNoDelay() override { FInner.SetNoDelay(); }
    bool PeerGone() override { return FInner.PeerGone(); }

    // Sends what is gathered.
    void Flush();

private:
    // Constant after construction.
    TCvTransport &FInner;
    // The owning thread's.
    std::string FPending;
};

} // namespace protocol
