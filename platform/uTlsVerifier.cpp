/*
 * Sets up OpenSSL's certificate checks in two steps: the trusted certificates and the verify mode
 * on the context, then the expected name on each connection. Both steps look at Validate, so they
 * belong with the same options. A step that fails raises ETlsSetupError; the wording of a failed
 * handshake is made afterwards from the connection's verify result.
 */
#include "platform/uTlsVerifier.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <arpa/inet.h>

namespace platform {

namespace {

// The reason of the last OpenSSL failure of this thread; the error queue
// is left empty.
std::string OpenSSLReason()
{
    const unsigned long code = ERR_peek_last_error();
    // The peek above leaves the entry queued; without this clear, a later failure could report an
    // old reason.
    ERR_clear_error();
    if (code == 0)
        return "unknown error";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    const char *reason = ERR_reason_error_string(code);
    // Some codes have no reason string, so the generic text stands in.
    return reason ? reason : text;
}

bool IsIPAddress(const std::string &host)
{
    // Sixteen bytes hold an IPv6 address, the larger of the two forms.
    unsigned char address[16];
    return ::inet_pton(AF_INET, host.c_str(), address) == 1 || ::inet_pton(AF_INET6, host.c_str(), address) == 1;
}

} // namespace

void ConfigureTlsVerification(SSL_CTX *context, const TTlsOptions &options)
{
    if (!options.Validate) {
        SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
        return;
    }
    const int loaded = options.CaFile.empty()
                           ? SSL_CTX_set_default_verify_paths(context)
                           : SSL_CTX_load_verify_locations(context, options.CaFile.c_str(), nullptr);
    if (loaded != 1)
        throw ETlsSetupError("Cannot load the trusted certificates: " + OpenSSLReason());
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
}

void SetTlsPeerName(SSL *connection, const std::string &host, const TTlsOptions &options)
{
    const bool address = IsIPAddress(host);
    if (!address && SSL_set_tlsext_host_name(connection, host.c_str()) != 1)
        throw ETlsSetupError("Cannot name the server " + host + ": " + OpenSSLReason());
    if (!options.Validate)
        return;
    X509_VERIFY_PARAM *parameters = SSL_get0_param(connection);
    const int named = address ? X509_VERIFY_PARAM_set1_ip_asc(parameters, host.c_str())
                              : X509_VERIFY_PARAM_set1_host(parameters, host.c_str(), 0);
    if (named != 1) {
        ERR_clear_error();
        throw ETlsSetupError("Cannot check the certificate's name for " + host);
    }
}

std::string TlsFailureText(const SSL *connection, const std::string &transportText)
{
    const long verification = SSL_get_verify_result(connection);
    if (verification != X509_V_OK)
        return std::string("Certificate rejected: ") + X509_verify_cert_error_string(verification);
    return "TLS handshake failed: " + transportText;
}

} // namespace platform
