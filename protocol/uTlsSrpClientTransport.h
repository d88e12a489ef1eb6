#pragma once

#include "protocol/uProtocolNamespace.h"
#include "protocol/uTlsSrpTransport.h"

#include <chrono>
#include <string>

namespace protocol {

// A call connection from the client's side: TCP to the server, then the
// handshake as SRP client, then the byte stream. Threads as TTlsSrpTransport:
// Close from another thread also ends a Connect in progress.
class TTlsSrpClientTransport final : public TTlsSrpTransport {
public:
    // SRP user = the login name in upper case; SRP password = the stored
    // hash (GetPasswordHash of the upper-case name and the password).
    TTlsSrpClientTransport(const TTlsSrpOptions &options, const std::string &loginName,
                           const std::string &passwordHash);
    ~TTlsSrpClientTransport() override;

    // Connects within the time-out, then runs the handshake within the
    // handshake time-out. Raises ECvNetworkError saying why it failed, its
    // ECvHandshakeRefused when the server refused the user or the password.
    void Connect(const std::string &host, int port, std::chrono::milliseconds timeout);

private:
    void ConnectSocket(const std::string &host, int port, std::chrono::milliseconds timeout);

    // Constant after construction.
    SSL_CTX *FContext;
};

} // namespace protocol
