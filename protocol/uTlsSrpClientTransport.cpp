/*
 * Opens a TLS-SRP connection as the client: the constructor puts the login into an OpenSSL
 * context, and Connect then tries the host's addresses in turn, starts TLS on the socket that
 * connected and runs the handshake. Certain TLS alerts are translated into a refused login, so the
 * caller can tell a bad user or password from a network failure.
 */
#include "protocol/uTlsSrpClientTransport.h"

#include "KroShare/uKroCodePage.h"
#include "KroShare/uKroStrings.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>

namespace protocol {

TTlsSrpClientTransport::TTlsSrpClientTransport(const TTlsSrpOptions &options, const std::string &loginName,
                                               const std::string &passwordHash)
    : TTlsSrpTransport(options), FContext(NewTlsSrpContext(options))
{
    // The name gets the same upper-casing and code page conversion as the server's table keys;
    // otherwise the lookup there would miss. Both texts are local copies because the OpenSSL calls
    // take non-const pointers.
    std::string user = Utf8ToAnsi(UpperCase(loginName));
    std::string password = passwordHash;
    if (SSL_CTX_set_srp_username(FContext, user.data()) != 1 ||
        SSL_CTX_set_srp_password(FContext, password.data()) != 1) {
        // The destructor does not run when a constructor throws, so the context has to be freed
        // here.
        SSL_CTX_free(FContext);
        throw ECvNetworkError("Cannot use the login name \"" + loginName + "\" for TLS-SRP");
    }
}

TTlsSrpClientTransport::~TTlsSrpClientTransport() { SSL_CTX_free(FContext); }

void TTlsSrpClientTransport::ConnectSocket(const std::string &host, int port, std::chrono::milliseconds timeout)
{
    // One deadline covers all addresses: with a 5 s time-out, a first address that fails after 4 s
    // leaves 1 s for the rest. That is why a time-out below throws instead of trying the next
    // address.
    const TDeadline deadline = std::chrono::steady_clock::now() + timeout;
    const std::string target = host + ":" + std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (const int error = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); error != 0)
        throw ECvNetworkError("Cannot find " + host + ": " + ::gai_strerror(error));
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
    std::string why = "no address";
    for (const addrinfo *address = found; address != nullptr; address = address->ai_next) {
        const int socket = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (socket < 0) {
            why = std::system_category().message(errno);
            continue;
        }
        SetSocket(socket);
        // EINPROGRESS is no failure: the attempt goes on in the background and its outcome is
        // collected below.
        if (::connect(socket, address->ai_addr, address->ai_addrlen) != 0 && errno != EINPROGRESS) {
            why = std::system_category().message(errno);
            continue;
        }
        if (!Wait(POLLOUT, deadline))
            throw ECvNetworkError("Connecting to " + target + " timed out");
        // Becoming writable means only that the attempt has ended; SO_ERROR tells whether it
        // succeeded, with 0 for a connected socket.
        int error = 0;
        socklen_t size = sizeof error;
        ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size);
        if (error == 0)
            return;
        why = std::system_category().message(error);
    }
    // Reports the reason of the last address tried, as each failure overwrites the one before.
    throw ECvNetworkError("Cannot connect to " + target + ": " + why);
}

void TTlsSrpClientTransport::Connect(const std::string &host, int port, std::chrono::milliseconds timeout)
{
    ConnectSocket(host, port, timeout);
    StartTls(FContext);
    try {
        RunHandshake(false);
    } catch (const ECvConnectionClosed &) {
        // Caught ahead of ECvNetworkError so that a closed connection is passed on unchanged and
        // not examined for a refusal.
        throw;
    } catch (const ECvNetworkError &) {
        // The server's alert tells which half of the login it refused.
        switch (HandshakeErrorReason()) {
        case SSL_R_TLSV1_ALERT_UNKNOWN_PSK_IDENTITY:
            throw ECvHandshakeRefused("TLS-SRP login refused: unknown user");
        // A wrong password gives the two ends different keys, so the server cannot verify the
        // client's first encrypted message and answers with one of these alerts.
        case SSL_R_SSLV3_ALERT_BAD_RECORD_MAC:
        case SSL_R_TLSV1_ALERT_DECRYPT_ERROR:
            throw ECvHandshakeRefused("TLS-SRP login refused: wrong password");
        default:
            throw;
        }
    }
}

} // namespace protocol
