#pragma once

#include "protocol/uCvTransport.h"
#include "protocol/uProtocolNamespace.h"
#include "protocol/uTlsVersion.h"

#include <openssl/types.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

namespace protocol {

// The TLS side of a call connection. Both ends offer the suites
// SRP-AES-256-CBC-SHA and SRP-AES-128-CBC-SHA and nothing else.
struct TTlsSrpOptions {
    // TLS 1.2 unless old peers must be served.
    TTlsVersion LowestVersion = TTlsVersion::Tls12;
    // Lower only to act as an old peer.
    TTlsVersion HighestVersion = TTlsVersion::Tls12;
    // The whole handshake, from the first byte to the last.
    std::chrono::milliseconds HandshakeTimeout{10000};
};

// A TLS context configured by the options: suites, versions and the security
// level, which is lowered here only (the 1024-bit SRP group and TLS below
// 1.2 fail the system-wide default). Raises std::invalid_argument for
// versions out of order.
SSL_CTX *NewTlsSrpContext(const TTlsSrpOptions &options);

// The byte stream over one TCP connection with TLS-SRP; the client and server
// transports add the handshake. The socket is non-blocking underneath: every
// wait is a poll that Close ends by shutting the socket down, and no write
// raises SIGPIPE.
//
// One thread reads and writes; Close may come from any thread, at any time,
// also during a connect or a handshake.
class TTlsSrpTransport : public TCvTransport {
public:
    ~TTlsSrpTransport() override;
    TTlsSrpTransport(const TTlsSrpTransport &) = delete;
    TTlsSrpTransport &operator=(const TTlsSrpTransport &) = delete;

    void Write(std::string_view bytes) override;
    void Read(char *buffer, std::size_t count) override;
    void SetReadTimeout(std::chrono::milliseconds timeout) override { FReadTimeout = timeout; }
    void SetWriteTimeout(std::chrono::milliseconds timeout) override { FWriteTimeout = timeout; }
    void Close() noexcept override;
    std::string PeerAddress() const override { return FPeerAddress; }
    void SetNoDelay() override;
    // Also true for a TLS record waiting in the session or on the socket.
    bool PeerGone() override;

protected:
    using TDeadline = std::chrono::steady_clock::time_point;

    explicit TTlsSrpTransport(TTlsSrpOptions options);

    // Takes the socket (closed with the transport, or at once when Close came
    // first, which raises ECvConnectionClosed); a socket taken before is closed.
    void SetSocket(int socket);
    int Socket() const { return FSocket; }
    // Waits until the socket is ready for the events; false at the deadline.
    // Raises ECvConnectionClosed once Close has been called.
    bool Wait(short events, TDeadline deadline);
    // A TLS session on the socket from the context, with this transport as
    // the session's application data (SessionOwner).
    void StartTls(SSL_CTX *context);
    SSL *Session() const { return FSession; }
    // SSL_accept or SSL_connect within the handshake time-out. Raises
    // ECvNetworkError with the TLS library's reason.
    void RunHandshake(bool asServer);
    // The reason code of the TLS error that ended the handshake, or 0.
    int HandshakeErrorReason() const { return FHandshakeErrorReason; }
    const TTlsSrpOptions &Options() const { return FOptions; }
    static TTlsSrpTransport *SessionOwner(const SSL *session);

private:
    // Repeats one TLS call until it succeeds, waiting for the socket between;
    // false when the deadline passes first.
    template <class TCall> bool Drive(const char *action, TDeadline deadline, bool handshake, TCall call);
    [[noreturn]] void Fail(const char *action, int result, bool handshake);
    void ThrowIfClosed() const;
    // Room in FReceived for `room` more bytes after the unread ones.
    void MakeRoom(std::size_t room);
    // The session's I/O on the socket: send with MSG_NOSIGNAL, recv.
    static int SocketWrite(BIO *bio, const char *data, int size);
    static int SocketRead(BIO *bio, char *data, int size);

    // Constant after construction.
    TTlsSrpOptions FOptions;
    // The owning thread's.
    SSL *FSession = nullptr;
    std::string FPeerAddress;
    std::chrono::milliseconds FReadTimeout{0};
    std::chrono::milliseconds FWriteTimeout{0};
    // Bytes taken from the session and not yet handed out, in
    // FReceived[FReceivedBegin, FReceivedEnd): the part of a read that is
    // not complete yet, which a time-out leaves for the next read, and what
    // a record brought beyond it, so that the lengths and bytes of one packet
    // cost one TLS read rather than one each.
    std::unique_ptr<char[]> FReceived;
    std::size_t FReceivedSize = 0;
    std::size_t FReceivedBegin = 0;
    std::size_t FReceivedEnd = 0;
    int FHandshakeErrorReason = 0;
    // The socket's last system error (errno) as the session's I/O saw it.
    int FSocketError = 0;
    // Guarded by FSocketLock: written by the owner, read by Close.
    mutable std::mutex FSocketLock;
    int FSocket = -1;
    std::atomic<bool> FClosed{false};
};

} // namespace protocol
