#pragma once

#include "protocol/uCvTransport.h"
#include "protocol/uProtocolNamespace.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace protocol {

// A plain TCP connection: the client program's unencrypted setting, and the
// socket under the server's TLS layer. Every failure raises ECvNetworkError
// (or a class derived from it); a peer that is gone never raises SIGPIPE.
//
// One thread reads and writes; Close may come from any thread and makes a
// blocked Read or Write raise ECvConnectionClosed. The socket itself is
// closed only by the destructor, so its number is never reused under a
// thread still using it.
class TCvSocketTransport final : public TCvTransport {
public:
    // Takes over a connected socket (an accepted one, say).
    explicit TCvSocketTransport(int socket);
    ~TCvSocketTransport() override;
    TCvSocketTransport(const TCvSocketTransport &) = delete;
    TCvSocketTransport &operator=(const TCvSocketTransport &) = delete;

    // Connects within the time limit; a refusal, an unknown host and the
    // limit passing raise ECvNetworkError.
    static std::unique_ptr<TCvSocketTransport> Connect(const std::string &host, int port,
                                                       std::chrono::milliseconds limit);

    void Write(std::string_view bytes) override;
    void Read(char *buffer, std::size_t count) override;
    void SetReadTimeout(std::chrono::milliseconds timeout) override;
    void SetWriteTimeout(std::chrono::milliseconds timeout) override;
    void Close() noexcept override;
    std::string PeerAddress() const override { return FPeerAddress; }
    void SetNoDelay() override;
    bool PeerGone() override;

    int Handle() const { return FSocket; }

private:
    void CheckOpen() const;

    // Constant after construction.
    const int FSocket;
    const std::string FPeerAddress;
    // Any thread.
    std::atomic<bool> FClosed{false};
    std::atomic<int> FReadTimeoutMs{0};
    // The reading thread's: bytes received and not yet handed out, which
    // survive a read that times out.
    std::string FReceived;
    std::size_t FReceivedAt = 0;
};

} // namespace protocol
