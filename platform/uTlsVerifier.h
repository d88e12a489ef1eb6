#pragma once

#include "platform/uPlatformError.h"

#include <openssl/types.h>

#include <string>

namespace platform {

// How a TLS client judges the server's certificate. Without Validate any
// certificate is accepted (controllers carry self-signed ones); with it the
// chain must lead to a trusted CA (CaFile, else the system's store) and name
// the host or IP address connected to.
struct TTlsOptions {
    bool Validate = false;
    std::string CaFile;
};

// The trusted certificates cannot be loaded, or the name to check cannot be
// set.
class ETlsSetupError : public EPlatformError {
public:
    using EPlatformError::EPlatformError;
};

// The one place where the clients of controllers set up their certificate
// checks; every client that talks TLS to a controller goes through both
// calls below. All functions are thread-safe on distinct contexts and
// connections.

// Sets how the context's connections judge the server's certificate.
// Raises ETlsSetupError when the trusted certificates cannot be loaded.
void ConfigureTlsVerification(SSL_CTX *context, const TTlsOptions &options);

// Names the server on one connection before its handshake: a host name
// goes out as the server name indication and, with Validate, the
// certificate must carry the host name or the IP address. Raises
// ETlsSetupError when the name cannot be set.
void SetTlsPeerName(SSL *connection, const std::string &host, const TTlsOptions &options);

// The text of a failed handshake: "Certificate rejected: " and the reason
// when the server's certificate was refused, else "TLS handshake failed: "
// and the transport's own text.
std::string TlsFailureText(const SSL *connection, const std::string &transportText);

} // namespace platform
