#pragma once

#include "platform/uPlatformError.h"
#include "platform/uTlsVerifier.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// Socket error numbers as the system's log lines and connection states show
// them (the numbering of the sockets library the system was built on).
namespace SocketError {
inline constexpr int TimedOut = 10060;          // a receive or send did not complete in time
inline constexpr int NotConnected = 10057;      // the connect limit passed ("Connection Timed Out")
inline constexpr int TlsFailed = 10091;         // the TLS handshake failed
inline constexpr int ConnectionRefused = 10061;
inline constexpr int ConnectionReset = 10054;
inline constexpr int HostUnreachable = 10065;
inline constexpr int NetworkUnreachable = 10051;
inline constexpr int HostNotFound = 11001;
} // namespace SocketError

class ESocketError : public EPlatformError {
public:
    ESocketError(int code, const std::string &message) : EPlatformError(message), FCode(code) {}
    int Code() const noexcept { return FCode; }

private:
    int FCode;
};

// A blocking TCP client connection with an optional TLS layer, each
// operation bounded by a time limit. Received bytes are buffered: a receive
// hands out what one system call brought.
// Every failure raises ESocketError with the number and text of the error,
// which LastError/LastErrorText keep.
//
// Not thread-safe: one thread at a time uses the socket, except Abort, which
// any thread may call while the socket exists.
class TBlockingSocket {
public:
    TBlockingSocket();
    ~TBlockingSocket();
    TBlockingSocket(const TBlockingSocket &) = delete;
    TBlockingSocket &operator=(const TBlockingSocket &) = delete;

    // The limit of each receive and send.
    void SetTimeout(std::chrono::milliseconds timeout) { FTimeout = timeout; }
    // `limit` bounds the connect; a host name (not a literal address) is
    // looked up first, within the system resolver's own time-outs.
    void Connect(const std::string &host, int port, std::chrono::milliseconds limit);
    void StartTls(const TTlsOptions &options);
    void SetNoDelay(bool noDelay);

    // Whatever has arrived and not been read, waiting within the time limit
    // when nothing has; valid until the next call on the socket.
    std::string_view Receive();
    void SendString(std::string_view text);
    // Drops whatever has arrived and not been read; never waits.
    void Purge();
    void Close();
    // Safe from any thread: the operation in progress (or else the next)
    // fails at once and the connection is shut down. The caller keeps the
    // socket alive until Abort returns; the shutdown itself runs later on
    // the owning thread.
    void Abort();

    // -1 when not connected.
    int Handle() const;
    bool TlsActive() const;
    int LastError() const { return FLastError; }
    const std::string &LastErrorText() const { return FLastErrorText; }

private:
    struct TState;

    [[noreturn]] void Fail(int code, const std::string &text);
    // Reads what arrives within the limit into the empty buffer.
    void Fill(std::chrono::milliseconds limit);

    // Constant after construction; its I/O context is the one part that
    // Abort reaches from other threads (a posted handler).
    std::unique_ptr<TState> FState;
    // The owning thread's.
    std::chrono::milliseconds FTimeout{3000};
    int FLastError = 0;
    std::string FLastErrorText;
};

} // namespace platform
