#include "protocol/uCvSocketTransport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace protocol {

namespace {

constexpr std::size_t ReceiveChunk = 64 * 1024;

[[noreturn]] void Fail(const std::string &what, int error)
{
    if (error == EPIPE || error == ECONNRESET || error == ENOTCONN)
        throw ECvConnectionClosed(what + ": " + std::strerror(error));
    throw ECvNetworkError(what + ": " + std::strerror(error));
}

std::string PeerAddressOf(int socket)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(socket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return {};
    char text[INET6_ADDRSTRLEN] = {};
    const void *raw = address.ss_family == AF_INET6
                          ? static_cast<const void *>(&reinterpret_cast<sockaddr_in6 *>(&address)->sin6_addr)
                          : static_cast<const void *>(&reinterpret_cast<sockaddr_in *>(&address)->sin_addr);
    return ::inet_ntop(address.ss_family, raw, text, sizeof text) ? text : "";
}

// A non-blocking connect bounded by the limit; the socket, blocking again,
// or -1 with errno set.
int ConnectOne(const addrinfo &address, std::chrono::milliseconds limit)
{
    const int socket = ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                                address.ai_protocol);
    if (socket < 0)
        return -1;
    int error = 0;
    if (::connect(socket, address.ai_addr, address.ai_addrlen) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            pollfd wait{socket, POLLOUT, 0};
            int ready;
            do
                ready = ::poll(&wait, 1, static_cast<int>(limit.count()));
            while (ready < 0 && errno == EINTR);
            socklen_t length = sizeof error;
            if (ready == 0)
                error = ETIMEDOUT;
            else if (ready < 0 || ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
        }
    }
    if (error == 0 && ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) & ~O_NONBLOCK) != 0)
        error = errno;
    if (error != 0) {
        ::close(socket);
        errno = error;
        return -1;
    }
    return socket;
}

} // namespace

TCvSocketTransport::TCvSocketTransport(int socket) : FSocket(socket), FPeerAddress(PeerAddressOf(socket)) {}

TCvSocketTransport::~TCvSocketTransport()
{
    ::close(FSocket);
}

std::unique_ptr<TCvSocketTransport> TCvSocketTransport::Connect(const std::string &host, int port,
                                                                std::chrono::milliseconds limit)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const std::string service = std::to_string(port);
    if (const int error = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); error != 0)
        throw ECvNetworkError("Cannot resolve " + host + ": " + ::gai_strerror(error));
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
    int lastError = EADDRNOTAVAIL;
    for (const addrinfo *address = found; address; address = address->ai_next) {
        const int socket = ConnectOne(*address, limit);
        if (socket >= 0)
            return std::make_unique<TCvSocketTransport>(socket);
        lastError = errno;
    }
    throw ECvNetworkError("Cannot connect to " + host + ":" + service + ": " + std::strerror(lastError));
}

void TCvSocketTransport::CheckOpen() const
{
    if (FClosed)
        throw ECvConnectionClosed("Connection closed.");
}

void TCvSocketTransport::Write(std::string_view bytes)
{
    while (!bytes.empty()) {
        CheckOpen();
        const ssize_t sent = ::send(FSocket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            CheckOpen();
            // The send time-out passed with nothing sent.
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                throw ECvNetworkError("Nothing could be sent to " + FPeerAddress + " within the write time-out");
            Fail("Socket write failed", errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

void TCvSocketTransport::Read(char *buffer, std::size_t count)
{
    while (FReceived.size() - FReceivedAt < count) {
        CheckOpen();
        const int timeout = FReadTimeoutMs;
        pollfd wait{FSocket, POLLIN, 0};
        const int ready = ::poll(&wait, 1, timeout > 0 ? timeout : -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            Fail("Socket wait failed", errno);
        }
        if (ready == 0)
            throw ECvReadTimeout("Read timed out.");
        CheckOpen();
        // Fewer than count bytes are left unread: cheap to move to the front.
        FReceived.erase(0, FReceivedAt);
        FReceivedAt = 0;
        const std::size_t start = FReceived.size();
        FReceived.resize(start + ReceiveChunk);
        const ssize_t received = ::recv(FSocket, FReceived.data() + start, ReceiveChunk, 0);
        FReceived.resize(start + static_cast<std::size_t>(std::max<ssize_t>(received, 0)));
        if (received == 0)
            throw ECvConnectionClosed("Connection closed gracefully.");
        if (received < 0 && errno != EINTR && errno != EAGAIN)
            Fail("Socket read failed", errno);
    }
    std::memcpy(buffer, FReceived.data() + FReceivedAt, count);
    FReceivedAt += count;
}

void TCvSocketTransport::SetReadTimeout(std::chrono::milliseconds timeout)
{
    FReadTimeoutMs = static_cast<int>(timeout.count());
}

void TCvSocketTransport::SetWriteTimeout(std::chrono::milliseconds timeout)
{
    // The socket blocks: its own send time-out bounds each send, which
    // counts from the last bytes the peer took.
    const auto ms = timeout.count() > 0 ? timeout.count() : 0;
    const timeval limit{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>(ms % 1000 * 1000)};
    if (::setsockopt(FSocket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0)
        Fail("Cannot set the write time-out", errno);
}

void TCvSocketTransport::Close() noexcept
{
    FClosed = true;
    // Wakes a thread blocked in poll, recv or send on the socket.
    ::shutdown(FSocket, SHUT_RDWR);
}

bool TCvSocketTransport::PeerGone()
{
    if (FClosed || FReceivedAt < FReceived.size())
        return true;
    return CvSocketReadable(FSocket);
}

void TCvSocketTransport::SetNoDelay()
{
    const int on = 1;
    if (::setsockopt(FSocket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
        Fail("Cannot switch Nagle's algorithm off", errno);
}

} // namespace protocol
