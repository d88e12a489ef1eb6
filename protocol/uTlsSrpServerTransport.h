#pragma once

#include "protocol/uProtocolNamespace.h"
#include "protocol/uSrpVerifierSet.h"
#include "protocol/uTlsSrpTransport.h"

#include <memory>
#include <string>

namespace protocol {

// Where the server's handshakes find the accounts.
class ISrpVerifierSource {
public:
    virtual ~ISrpVerifierSource() = default;
    // The set current now; a handshake keeps it to its end.
    virtual std::shared_ptr<const TSrpVerifierSet> CurrentSet() = 0;
    // A handshake named an account the set lacks, or its password did not
    // match the set's verifier.
    virtual void LoginFailed() = 0;
};

// The server's TLS-SRP settings, shared by every accepted connection.
// Thread-safe: constant after construction.
class TTlsSrpServerContext {
public:
    explicit TTlsSrpServerContext(const TTlsSrpOptions &options);
    ~TTlsSrpServerContext();
    TTlsSrpServerContext(const TTlsSrpServerContext &) = delete;
    TTlsSrpServerContext &operator=(const TTlsSrpServerContext &) = delete;

    SSL_CTX *Handle() const { return FContext; }
    const TTlsSrpOptions &Options() const { return FOptions; }

private:
    TTlsSrpOptions FOptions;
    SSL_CTX *FContext;
};

// An accepted call connection: the handshake as SRP server, without a
// certificate, then the byte stream. Threads as TTlsSrpTransport.
class TTlsSrpServerTransport final : public TTlsSrpTransport {
public:
    // Takes the accepted socket. The context is needed only here; the
    // source must live until Handshake returns.
    TTlsSrpServerTransport(int socket, const TTlsSrpServerContext &context, ISrpVerifierSource &source);

    // Runs the handshake within the handshake time-out against the set
    // current at its start. An unknown account or a wrong password raises
    // ECvNetworkError saying so, and tells the source.
    void Handshake();
    // The SRP user name the client gave (UTF-8), also after a failed handshake.
    const std::string &ClientUserName() const { return FClientUserName; }

private:
    friend class TTlsSrpServerContext;
    static int UserNameCallback(SSL *session, int *alert, void *);
    int ProvideVerifier(SSL *session, int *alert);

    // Constant after construction.
    ISrpVerifierSource &FSource;
    // The handshake's.
    std::shared_ptr<const TSrpVerifierSet> FSet;
    std::string FClientUserName;
    bool FUserNamed = false; // the client sent a name at all
    bool FUserKnown = false;
};

} // namespace protocol
