#pragma once

#include "KroShare/uKroExceptions.h"

#include <openssl/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;

KRO_DECLARE_EXCEPTION(ETestCertificate, Exception);

// Certificates for tests of TLS peers: EC P-256 keys, SHA-256 signatures,
// valid from an hour ago for 30 days, written as PEM files (the key 0600).

struct TTestCertificateFiles {
    std::filesystem::path Certificate;  // <folder>/<name>.crt
    std::filesystem::path Key;          // <folder>/<name>.key
};

// Whom a server certificate names: its subject alternative names, DNS and IP.
struct TTestCertificateHosts {
    std::vector<std::string> HostNames;
    std::vector<std::string> IPAddresses;
};

struct TOpenSSLFree {
    void operator()(EVP_PKEY *key) const;
    void operator()(X509 *certificate) const;
};

// A certificate authority of a test's own: its self-signed CA certificate and
// key lie in the folder; it signs server certificates.
class TTestCertificateAuthority {
public:
    explicit TTestCertificateAuthority(const std::filesystem::path &folder, const std::string &name = "velto-test-ca");

    const TTestCertificateFiles &Files() const { return FFiles; }
    // A server certificate named `name` (file stem and common name) for the hosts.
    TTestCertificateFiles IssueServerCertificate(const std::string &name, const TTestCertificateHosts &hosts) const;

private:
    std::filesystem::path FFolder;
    TTestCertificateFiles FFiles;
    std::unique_ptr<EVP_PKEY, TOpenSSLFree> FKey;
    std::unique_ptr<X509, TOpenSSLFree> FCertificate;
};

// A server certificate for the hosts that signs itself: no authority vouches for it.
TTestCertificateFiles MakeSelfSignedServerCertificate(const std::filesystem::path &folder, const std::string &name,
                                                      const TTestCertificateHosts &hosts);
