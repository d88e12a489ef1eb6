#include "protocol/uTlsSrpTransport.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace protocol {

namespace {

int VersionCode(TTlsVersion version)
{
    switch (version) {
    case TTlsVersion::Tls10:
        return TLS1_VERSION;
    case TTlsVersion::Tls11:
        return TLS1_1_VERSION;
    case TTlsVersion::Tls12:
        break;
    }
    return TLS1_2_VERSION;
}

int SessionIndex()
{
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

long SocketControl(BIO *, int command, long, void *)
{
    // The session flushes after each flight; the socket has no buffer of ours.
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

std::string SystemText(int error) { return std::system_category().message(error); }

// A write waits on the socket for at most the write time-out per piece.
constexpr std::size_t WritePiece = 64 * 1024;

// Whatever the TLS library queued about the failure, or its general text.
std::string TlsErrorText()
{
    const unsigned long error = ERR_peek_last_error();
    if (error == 0)
        return "unknown TLS error";
    const char *reason = ERR_reason_error_string(error);
    return reason != nullptr ? reason : "TLS error " + std::to_string(ERR_GET_REASON(error));
}

} // namespace

SSL_CTX *NewTlsSrpContext(const TTlsSrpOptions &options)
{
    if (VersionCode(options.LowestVersion) > VersionCode(options.HighestVersion))
        throw std::invalid_argument("The lowest TLS version lies above the highest");
    SSL_CTX *context = SSL_CTX_new(TLS_method());
    if (context == nullptr)
        throw ECvNetworkError("Cannot create a TLS context: " + TlsErrorText());
    // Level 1 admits the 1024-bit SRP group; TLS 1.0 and 1.1 need level 0.
    SSL_CTX_set_security_level(context, options.LowestVersion == TTlsVersion::Tls12 ? 1 : 0);
    // A call connection lives long and starts with a full SRP exchange; no
    // resumption, no renegotiation.
    SSL_CTX_set_options(context, SSL_OP_NO_TICKET | SSL_OP_NO_RENEGOTIATION | SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);
    // Records are read with what follows them in one receive rather than
    // header and body apart: a call's pieces arrive as several small records.
    // Every read asks the session before it waits on the socket, so bytes
    // read ahead are never waited for.
    SSL_CTX_set_read_ahead(context, 1);
    if (SSL_CTX_set_min_proto_version(context, VersionCode(options.LowestVersion)) != 1 ||
        SSL_CTX_set_max_proto_version(context, VersionCode(options.HighestVersion)) != 1 ||
        SSL_CTX_set_cipher_list(context, "SRP-AES-256-CBC-SHA:SRP-AES-128-CBC-SHA") != 1) {
        SSL_CTX_free(context);
        throw ECvNetworkError("Cannot configure TLS-SRP: " + TlsErrorText());
    }
    return context;
}

TTlsSrpTransport::TTlsSrpTransport(TTlsSrpOptions options) : FOptions(options) {}

TTlsSrpTransport::~TTlsSrpTransport()
{
    SSL_free(FSession);
    if (FSocket >= 0)
        ::close(FSocket);
}

void TTlsSrpTransport::SetSocket(int socket)
{
    bool closed = false;
    {
        const std::lock_guard guard(FSocketLock);
        if (FSocket >= 0)
            ::close(FSocket);
        closed = FClosed;
        FSocket = closed ? -1 : socket;
    }
    if (closed) {
        ::close(socket);
        throw ECvConnectionClosed("The connection was closed");
    }
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0)
        throw ECvNetworkError("Cannot set up the socket: " + SystemText(errno));
}

void TTlsSrpTransport::Close() noexcept
{
    const std::lock_guard guard(FSocketLock);
    FClosed = true;
    // Wakes the owner's wait and shows the peer the end; the handle itself
    // stays open until the owner lets go, so no other connection can take
    // its number meanwhile.
    if (FSocket >= 0)
        ::shutdown(FSocket, SHUT_RDWR);
}

bool TTlsSrpTransport::PeerGone()
{
    if (FClosed || FReceivedBegin < FReceivedEnd || FSocket < 0)
        return true;
    if (FSession && SSL_pending(FSession) > 0)
        return true;
    return CvSocketReadable(FSocket);
}

void TTlsSrpTransport::ThrowIfClosed() const
{
    if (FClosed)
        throw ECvConnectionClosed("The connection was closed");
}

bool TTlsSrpTransport::Wait(short events, TDeadline deadline)
{
    for (;;) {
        ThrowIfClosed();
        int timeout = -1;
        if (deadline != TDeadline::max()) {
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= TDeadline::duration::zero())
                return false;
            // Rounded up: a poll that wakes a little early only loops.
            timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        }
        // Close shuts the socket down, which ends this wait at once, also
        // while a connect is still in progress.
        pollfd wait{FSocket, events, 0};
        const int ready = ::poll(&wait, 1, timeout);
        if (ready < 0 && errno != EINTR)
            throw ECvNetworkError("Cannot wait on the socket: " + SystemText(errno));
        ThrowIfClosed();
        if (ready > 0)
            return true;
    }
}

int TTlsSrpTransport::SocketWrite(BIO *bio, const char *data, int size)
{
    auto *self = static_cast<TTlsSrpTransport *>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    const ssize_t sent = ::send(self->FSocket, data, static_cast<std::size_t>(size), MSG_NOSIGNAL);
    if (sent >= 0)
        return static_cast<int>(sent);
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        BIO_set_retry_write(bio);
    else
        self->FSocketError = errno;
    return -1;
}

int TTlsSrpTransport::SocketRead(BIO *bio, char *data, int size)
{
    auto *self = static_cast<TTlsSrpTransport *>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    const ssize_t received = ::recv(self->FSocket, data, static_cast<std::size_t>(size), 0);
    if (received >= 0)
        return static_cast<int>(received);
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        BIO_set_retry_read(bio);
    else
        self->FSocketError = errno;
    return -1;
}

void TTlsSrpTransport::StartTls(SSL_CTX *context)
{
    static BIO_METHOD *const method = [] {
        BIO_METHOD *made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "call socket");
        if (made == nullptr || BIO_meth_set_write(made, &SocketWrite) != 1 ||
            BIO_meth_set_read(made, &SocketRead) != 1 || BIO_meth_set_ctrl(made, &SocketControl) != 1)
            throw ECvNetworkError("Cannot set up the TLS socket layer");
        return made;
    }();
    FSession = SSL_new(context);
    BIO *bio = BIO_new(method);
    if (FSession == nullptr || bio == nullptr) {
        BIO_free(bio);
        throw ECvNetworkError("Cannot create a TLS session: " + TlsErrorText());
    }
    BIO_set_data(bio, this);
    BIO_set_init(bio, 1);
    SSL_set_bio(FSession, bio, bio);
    SSL_set_ex_data(FSession, SessionIndex(), this);
}

TTlsSrpTransport *TTlsSrpTransport::SessionOwner(const SSL *session)
{
    return static_cast<TTlsSrpTransport *>(SSL_get_ex_data(session, SessionIndex()));
}

template <class TCall> bool TTlsSrpTransport::Drive(const char *action, TDeadline deadline, bool handshake, TCall call)
{
    for (;;) {
        ThrowIfClosed();
        ERR_clear_error();
        FSocketError = 0;
        const int result = call();
        if (result > 0)
            return true;
        const int error = SSL_get_error(FSession, result);
        const short events = error == SSL_ERROR_WANT_READ ? POLLIN : error == SSL_ERROR_WANT_WRITE ? POLLOUT : 0;
        if (events == 0)
            Fail(action, error, handshake);
        if (!Wait(events, deadline))
            return false;
    }
}

void TTlsSrpTransport::Fail(const char *action, int error, bool handshake)
{
    ThrowIfClosed();
    if (handshake)
        FHandshakeErrorReason = ERR_GET_REASON(ERR_peek_last_error());
    if (error == SSL_ERROR_ZERO_RETURN ||
        (error == SSL_ERROR_SYSCALL && (FSocketError == 0 || FSocketError == ECONNRESET || FSocketError == EPIPE)))
        throw ECvConnectionClosed(std::string(action) + ": the peer closed the connection");
    if (error == SSL_ERROR_SYSCALL)
        throw ECvNetworkError(std::string(action) + ": " + SystemText(FSocketError));
    throw ECvNetworkError(std::string(action) + " failed: " + TlsErrorText());
}

void TTlsSrpTransport::RunHandshake(bool asServer)
{
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    char text[INET6_ADDRSTRLEN] = "";
    if (::getpeername(FSocket, reinterpret_cast<sockaddr *>(&peer), &size) == 0) {
        if (peer.ss_family == AF_INET)
            ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in &>(peer).sin_addr, text, sizeof text);
        else if (peer.ss_family == AF_INET6)
            ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6 &>(peer).sin6_addr, text, sizeof text);
    }
    FPeerAddress = text;
    const TDeadline deadline = std::chrono::steady_clock::now() + FOptions.HandshakeTimeout;
    if (!Drive("TLS handshake", deadline, true,
               [&] { return asServer ? SSL_accept(FSession) : SSL_connect(FSession); }))
        throw ECvNetworkError("The TLS handshake with " + FPeerAddress + " timed out");
}

void TTlsSrpTransport::Write(std::string_view bytes)
{
    if (bytes.empty())
        return;
    // In pieces, each with the whole time-out: a peer that reads slowly goes
    // on, one that has stopped reading is given up.
    while (!bytes.empty()) {
        const std::string_view piece = bytes.substr(0, WritePiece);
        const TDeadline deadline =
            FWriteTimeout.count() > 0 ? std::chrono::steady_clock::now() + FWriteTimeout : TDeadline::max();
        std::size_t written = 0;
        if (!Drive("Write", deadline, false,
                   [&] { return SSL_write_ex(FSession, piece.data(), piece.size(), &written); }))
            throw ECvNetworkError("Nothing could be sent to " + FPeerAddress + " within the write time-out");
        bytes.remove_prefix(piece.size());
    }
}

void TTlsSrpTransport::Read(char *buffer, std::size_t count)
{
    // A session hands out at most one record's bytes per read.
    constexpr std::size_t RecordMost = 16384;
    while (FReceivedEnd - FReceivedBegin < count) {
        // The time-out counts from the last bytes that arrived.
        const TDeadline deadline =
            FReadTimeout.count() > 0 ? std::chrono::steady_clock::now() + FReadTimeout : TDeadline::max();
        MakeRoom(std::max(count - (FReceivedEnd - FReceivedBegin), RecordMost));
        std::size_t received = 0;
        // With nothing buffered, wait for the socket first: a receive now
        // would mostly answer "not yet" and cost a system call.
        if (!SSL_has_pending(FSession) && !Wait(POLLIN, deadline))
            throw ECvReadTimeout("Nothing arrived within the read time-out");
        if (!Drive("Read", deadline, false, [&] {
                return SSL_read_ex(FSession, FReceived.get() + FReceivedEnd, FReceivedSize - FReceivedEnd, &received);
            }))
            throw ECvReadTimeout("Nothing arrived within the read time-out");
        FReceivedEnd += received;
    }
    std::copy_n(FReceived.get() + FReceivedBegin, count, buffer);
    FReceivedBegin += count;
    if (FReceivedBegin == FReceivedEnd)
        FReceivedBegin = FReceivedEnd = 0;
}

void TTlsSrpTransport::MakeRoom(std::size_t room)
{
    const std::size_t unread = FReceivedEnd - FReceivedBegin;
    if (FReceivedSize - FReceivedEnd >= room)
        return;
    if (unread + room <= FReceivedSize) {
        std::copy_n(FReceived.get() + FReceivedBegin, unread, FReceived.get());
    } else {
        auto larger = std::make_unique_for_overwrite<char[]>(unread + room);
        std::copy_n(FReceived.get() + FReceivedBegin, unread, larger.get());
        FReceived = std::move(larger);
        FReceivedSize = unread + room;
    }
    FReceivedBegin = 0;
    FReceivedEnd = unread;
}

void TTlsSrpTransport::SetNoDelay()
{
    const int on = 1;
    ::setsockopt(FSocket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

} // namespace protocol
