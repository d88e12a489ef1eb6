#include "platform/uBlockingSocket.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>

#include <openssl/ssl.h>

#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// The numbers of the system's sockets library for the errors it names.
int ErrorNumber(const boost::system::error_code &error)
{
    if (error == asio::error::connection_refused)
        return SocketError::ConnectionRefused;
    if (error == asio::error::connection_reset || error == asio::error::eof ||
        error == asio::error::broken_pipe)
        return SocketError::ConnectionReset;
    if (error == asio::error::host_unreachable)
        return SocketError::HostUnreachable;
    if (error == asio::error::network_unreachable)
        return SocketError::NetworkUnreachable;
    if (error == asio::error::host_not_found || error == asio::error::host_not_found_try_again)
        return SocketError::HostNotFound;
    if (error == asio::error::timed_out)
        return SocketError::TimedOut;
    return error.value();
}

boost::system::error_code SystemError(int number)
{
    return {number, asio::error::get_system_category()};
}

} // namespace

struct TBlockingSocket::TState {
    asio::io_context Io;
    tcp::socket Socket{Io};
    std::optional<asio::ssl::context> TlsContext;
    std::optional<asio::ssl::stream<tcp::socket &>> Tls;
    std::string Host;
    std::vector<char> Buffer;
    std::size_t BufferPosition = 0;

    // Runs one asynchronous operation to its end or the limit; a late
    // operation is cancelled and answers timed_out.
    template <typename TStart>
    boost::system::error_code Run(TStart start, std::chrono::milliseconds limit)
    {
        boost::system::error_code result = asio::error::would_block;
        start([&result](const boost::system::error_code &error, auto &&...) { result = error; });
        Io.restart();
        Io.run_for(limit);
        if (result == asio::error::would_block) {
            boost::system::error_code ignored;
            Socket.cancel(ignored);
            Io.restart();
            Io.run();
            return asio::error::timed_out;
        }
        return result;
    }

    bool Buffered() const { return BufferPosition < Buffer.size(); }

    // A plain connection receives and sends in the kernel, each call
    // blocking within the socket's own time-out (`limitOption`) rather than
    // running Io: one system call each. Abort shuts the socket down under
    // such a call. `call` gets the handle and the flags to add.
    template <typename TCall>
    boost::system::error_code PlainCall(int limitOption, std::chrono::milliseconds limit, TCall call,
                                        std::size_t &done)
    {
        const int handle = Socket.native_handle();
        if (!PlainBlocking) {
            boost::system::error_code error;
            Socket.native_non_blocking(false, error);
            if (error)
                return error;
            PlainBlocking = true;
        }
        int flags = 0;
        std::chrono::milliseconds &current = limitOption == SO_RCVTIMEO ? ReceiveLimit : SendLimit;
        if (limit.count() <= 0) {
            flags = MSG_DONTWAIT;
        } else if (current != limit) {
            const timeval time{static_cast<time_t>(limit.count() / 1000),
                               static_cast<suseconds_t>(limit.count() % 1000 * 1000)};
            if (::setsockopt(handle, SOL_SOCKET, limitOption, &time, sizeof time) != 0)
                return SystemError(errno);
            current = limit;
        }
        {
            std::lock_guard guard(AbortLock);
            if (std::exchange(AbortPending, false)) {
                ::shutdown(handle, SHUT_RDWR);
                return asio::error::operation_aborted;
            }
            InCall = true;
        }
        ssize_t count = 0;
        do
            count = call(handle, flags);
        while (count < 0 && errno == EINTR);
        const int number = errno;
        {
            std::lock_guard guard(AbortLock);
            InCall = false;
            if (std::exchange(AbortedCall, false))
                return asio::error::operation_aborted;
        }
        if (count < 0)
            return number == EAGAIN || number == EWOULDBLOCK ? asio::error::timed_out : SystemError(number);
        if (count == 0)
            return asio::error::eof;
        done = static_cast<std::size_t>(count);
        return {};
    }

    // Set for the connection: Connect clears them.
    bool PlainBlocking = false;
    std::chrono::milliseconds ReceiveLimit{0};
    std::chrono::milliseconds SendLimit{0};

    // Abort's side of PlainCall.
    std::mutex AbortLock;
    bool InCall = false;       // guarded by AbortLock
    bool AbortPending = false; // guarded by AbortLock
    bool AbortedCall = false;  // guarded by AbortLock
};

TBlockingSocket::TBlockingSocket() : FState(std::make_unique<TState>()) {}

TBlockingSocket::~TBlockingSocket() = default;

void TBlockingSocket::Fail(int code, const std::string &text)
{
    FLastError = code;
    FLastErrorText = text;
    throw ESocketError(code, text);
}

void TBlockingSocket::Connect(const std::string &host, int port, std::chrono::milliseconds limit)
{
    Close();
    FState->Host = host;
    FState->PlainBlocking = false;
    FState->ReceiveLimit = FState->SendLimit = std::chrono::milliseconds(0);
    // An abort of the connection before, posted while no operation ran Io,
    // ends here against the closed socket, not this connect.
    FState->Io.restart();
    FState->Io.poll();
    // A literal address needs no lookup. A name is looked up on this thread
    // (the system resolver's own time-outs bound it): an asynchronous lookup
    // would leave a resolver thread behind for every socket.
    std::vector<tcp::endpoint> endpoints;
    boost::system::error_code error;
    const asio::ip::address address = asio::ip::make_address(host, error);
    if (!error && port >= 0 && port <= 0xFFFF) {
        endpoints.emplace_back(address, static_cast<unsigned short>(port));
    } else {
        tcp::resolver resolver(FState->Io);
        const tcp::resolver::results_type results = resolver.resolve(host, std::to_string(port), error);
        if (!error)
            for (const auto &entry : results)
                endpoints.push_back(entry.endpoint());
    }
    if (!error)
        error = FState->Run([&](auto handler) { asio::async_connect(FState->Socket, endpoints, handler); }, limit);
    if (error == asio::error::timed_out) {
        Close();
        Fail(SocketError::NotConnected, "Connection Timed Out");
    }
    if (error) {
        Close();
        Fail(ErrorNumber(error), error.message());
    }
    FLastError = 0;
    FLastErrorText.clear();
}

void TBlockingSocket::StartTls(const TTlsOptions &options)
{
    TState &state = *FState;
    state.TlsContext.emplace(asio::ssl::context::tls_client);
    try {
        ConfigureTlsVerification(state.TlsContext->native_handle(), options);
        state.Tls.emplace(state.Socket, *state.TlsContext);
        SetTlsPeerName(state.Tls->native_handle(), state.Host, options);
    } catch (const ETlsSetupError &e) {
        state.Tls.reset();
        Fail(SocketError::TlsFailed, e.what());
    }
    const boost::system::error_code error = state.Run(
        [&](auto handler) { state.Tls->async_handshake(asio::ssl::stream_base::client, handler); }, FTimeout);
    if (error) {
        const std::string text = TlsFailureText(state.Tls->native_handle(), error.message());
        state.Tls.reset();
        Fail(SocketError::TlsFailed, text);
    }
}

void TBlockingSocket::SetNoDelay(bool noDelay)
{
    boost::system::error_code error;
    FState->Socket.set_option(tcp::no_delay(noDelay), error);
    if (error)
        Fail(ErrorNumber(error), error.message());
}

void TBlockingSocket::Fill(std::chrono::milliseconds limit)
{
    TState &state = *FState;
    if (!state.Socket.is_open())
        Fail(SocketError::NotConnected, "Socket is not connected");
    state.Buffer.resize(4096);
    std::size_t received = 0;
    if (!state.Tls) {
        const boost::system::error_code error = state.PlainCall(
            SO_RCVTIMEO, limit,
            [&](int handle, int flags) { return ::recv(handle, state.Buffer.data(), state.Buffer.size(), flags); },
            received);
        state.Buffer.resize(error ? 0 : received);
        state.BufferPosition = 0;
        if (error == asio::error::timed_out)
            Fail(SocketError::TimedOut, "Connection timed out");
        if (error)
            Fail(ErrorNumber(error), error.message());
        return;
    }
    const auto bufferRead = [&](auto handler) {
        auto done = [&received, handler](const boost::system::error_code &e, std::size_t n) mutable {
            received = n;
            handler(e);
        };
        if (state.Tls)
            state.Tls->async_read_some(asio::buffer(state.Buffer), std::move(done));
        else
            state.Socket.async_read_some(asio::buffer(state.Buffer), std::move(done));
    };
    const boost::system::error_code error = state.Run(bufferRead, limit);
    state.Buffer.resize(received);
    state.BufferPosition = 0;
    if (error == asio::error::timed_out)
        Fail(SocketError::TimedOut, "Connection timed out");
    if (error)
        Fail(ErrorNumber(error), error.message());
}

std::string_view TBlockingSocket::Receive()
{
    TState &state = *FState;
    if (!state.Buffered())
        Fill(FTimeout);
    const std::string_view bytes(state.Buffer.data() + state.BufferPosition,
                                 state.Buffer.size() - state.BufferPosition);
    state.BufferPosition = state.Buffer.size();
    return bytes;
}

void TBlockingSocket::SendString(std::string_view text)
{
    TState &state = *FState;
    if (!state.Socket.is_open())
        Fail(SocketError::NotConnected, "Socket is not connected");
    if (!state.Tls) {
        boost::system::error_code error;
        while (!text.empty() && !error) {
            std::size_t sent = 0;
            error = state.PlainCall(
                SO_SNDTIMEO, FTimeout,
                [&](int handle, int flags) { return ::send(handle, text.data(), text.size(), flags | MSG_NOSIGNAL); },
                sent);
            text.remove_prefix(error ? 0 : sent);
        }
        if (error == asio::error::timed_out)
            Fail(SocketError::TimedOut, "Connection timed out");
        if (error)
            Fail(ErrorNumber(error), error.message());
        return;
    }
    const auto write = [&](auto handler) {
        if (state.Tls)
            asio::async_write(*state.Tls, asio::buffer(text), handler);
        else
            asio::async_write(state.Socket, asio::buffer(text), handler);
    };
    const boost::system::error_code error = state.Run(write, FTimeout);
    if (error == asio::error::timed_out)
        Fail(SocketError::TimedOut, "Connection timed out");
    if (error)
        Fail(ErrorNumber(error), error.message());
}

void TBlockingSocket::Purge()
{
    TState &state = *FState;
    state.Buffer.clear();
    state.BufferPosition = 0;
    // Only what is there already: bytes on the wire, or a record the TLS
    // layer holds. A partial TLS record is given a moment to complete.
    for (;;) {
        if (!state.Socket.is_open())
            return;
        boost::system::error_code error;
        const std::size_t waiting = state.Socket.available(error);
        const bool tlsWaiting = state.Tls && SSL_pending(state.Tls->native_handle()) > 0;
        if (error || (waiting == 0 && !tlsWaiting))
            return;
        try {
            Fill(std::chrono::milliseconds(10));
        } catch (const ESocketError &e) {
            if (e.Code() != SocketError::TimedOut)
                throw;
        }
        state.Buffer.clear();
        state.BufferPosition = 0;
    }
}

void TBlockingSocket::Close()
{
    TState &state = *FState;
    state.Tls.reset();
    state.TlsContext.reset();
    boost::system::error_code ignored;
    {
        std::lock_guard guard(state.AbortLock);
        state.AbortPending = false;
    }
    state.Socket.close(ignored);
    state.Buffer.clear();
    state.BufferPosition = 0;
}

void TBlockingSocket::Abort()
{
    TState *state = FState.get();
    asio::post(state->Io, [state] {
        boost::system::error_code ignored;
        state->Socket.shutdown(tcp::socket::shutdown_both, ignored);
        state->Socket.cancel(ignored);
    });
    std::lock_guard guard(state->AbortLock);
    if (state->InCall) {
        ::shutdown(state->Socket.native_handle(), SHUT_RDWR);
        state->AbortedCall = true;
    } else {
        state->AbortPending = true;
    }
}

int TBlockingSocket::Handle() const
{
    return FState->Socket.is_open() ? FState->Socket.native_handle() : -1;
}

bool TBlockingSocket::TlsActive() const
{
    return FState->Tls.has_value();
}

} // namespace platform
