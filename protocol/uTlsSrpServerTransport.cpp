/*
 * Runs the server side of a TLS-SRP login against one snapshot of the accounts. Handshake takes
 * the snapshot and starts the TLS library, which calls back through the context's user-name
 * callback into ProvideVerifier; that looks the name up and gives the session its salt and
 * verifier. The callback can answer the library only with a code and an alert, so it leaves its
 * findings in two flags, from which Handshake tells an unknown user from a wrong password.
 */
#include "protocol/uTlsSrpServerTransport.h"

#include "KroShare/uKroCodePage.h"

#include <openssl/err.h>
#include <openssl/srp.h>
#include <openssl/ssl.h>

namespace protocol {

TTlsSrpServerContext::TTlsSrpServerContext(const TTlsSrpOptions &options)
    : FOptions(options), FContext(NewTlsSrpContext(options))
{
    SSL_CTX_set_srp_username_callback(FContext, &TTlsSrpServerTransport::UserNameCallback);
}

// Drops this object's reference only: SSL_new took another for its session, so a running
// connection outlasts the context.
TTlsSrpServerContext::~TTlsSrpServerContext() { SSL_CTX_free(FContext); }

TTlsSrpServerTransport::TTlsSrpServerTransport(int socket, const TTlsSrpServerContext &context,
                                               ISrpVerifierSource &source)
    : TTlsSrpTransport(context.Options()), FSource(source)
{
    // From here the base owns the socket, so its destructor closes it should StartTls throw.
    SetSocket(socket);
    StartTls(context.Handle());
}

int TTlsSrpServerTransport::UserNameCallback(SSL *session, int *alert, void *)
{
    return static_cast<TTlsSrpServerTransport *>(SessionOwner(session))->ProvideVerifier(session, alert);
}

int TTlsSrpServerTransport::ProvideVerifier(SSL *session, int *alert)
{
    *alert = SSL_AD_UNKNOWN_PSK_IDENTITY;
    const char *name = SSL_get_srp_username(session);
    FUserNamed = name != nullptr;
    if (!FUserNamed)
        return SSL3_AL_FATAL;
    FClientUserName = AnsiToUtf8(name);
    const TSrpVerifierSet::TEntry *entry = FSet->Find(FClientUserName);
    FUserKnown = entry != nullptr;
    if (!FUserKnown)
        return SSL3_AL_FATAL;
    // The session copies the numbers, so the set may go before the session.
    if (SSL_set_srp_server_param(session, TSrpVerifierSet::Prime(), TSrpVerifierSet::Generator(), entry->Salt.get(),
                                 entry->Verifier.get(), nullptr) != 1) {
        *alert = SSL_AD_INTERNAL_ERROR;
        return SSL3_AL_FATAL;
    }
    return SSL_ERROR_NONE;
}

void TTlsSrpServerTransport::Handshake()
{
    FSet = FSource.CurrentSet();
    try {
        RunHandshake(true);
    } catch (const ECvConnectionClosed &) {
        // A connection that merely ended says nothing about the account, so it passes on without
        // LoginFailed.
        throw;
    } catch (const ECvNetworkError &) {
        const std::string user = "\"" + FClientUserName + "\"";
        if (FUserNamed && !FUserKnown) {
            FSource.LoginFailed();
            throw ECvNetworkError("TLS-SRP login refused: unknown user " + user);
        }
        // A client that derived other keys than ours: its first encrypted
        // record does not decrypt.
        if (FUserKnown && HandshakeErrorReason() == SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC) {
            FSource.LoginFailed();
            throw ECvNetworkError("TLS-SRP login refused: wrong password for user " + user);
        }
        if (!FUserNamed && HandshakeErrorReason() == SSL_R_PSK_IDENTITY_NOT_FOUND)
            throw ECvNetworkError("TLS-SRP login refused: the client gave no user name");
        throw;
    }
    FSet.reset();
}

} // namespace protocol
