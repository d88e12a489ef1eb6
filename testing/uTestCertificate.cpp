/*
 * Makes key pairs and X.509 certificates with OpenSSL and writes them as PEM files. The authority
 * and the self-signed function both go through NewKey, NewCertificate and Save; they differ in the
 * issuer they pass, where null means that the certificate signs itself. The authority keeps its
 * key and certificate in memory to sign later ones, while the key of a server certificate lives on
 * only in its file. OpenSSL failures end in Fail, file failures in WriteFile, and both raise
 * ETestCertificate.
 */
#include "testing/uTestCertificate.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// The two overloads let one deleter serve both pointer types. OpenSSL counts references, and a
// certificate holds its own on its public key, so key and certificate may be freed in either
// order.
void TOpenSSLFree::operator()(EVP_PKEY *key) const
{
    EVP_PKEY_free(key);
}

void TOpenSSLFree::operator()(X509 *certificate) const
{
    X509_free(certificate);
}

namespace {

using TKey = std::unique_ptr<EVP_PKEY, TOpenSSLFree>;
using TCertificate = std::unique_ptr<X509, TOpenSSLFree>;

// Seconds relative to now. The start in the past makes a new certificate valid at once even for a
// peer whose clock runs up to an hour behind.
constexpr long ValidBefore = 3600;
constexpr long ValidFor = 30L * 24 * 3600;

[[noreturn]] void Fail(const std::string &what)
{
    char text[256] = "no OpenSSL error";
    // Takes the oldest queued error, the first thing that went wrong; the rest is cleared so that
    // a later failure does not report it.
    if (const unsigned long code = ERR_get_error(); code != 0)
        ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    throw ETestCertificate(what + ": " + text);
}

TKey NewKey()
{
    TKey key(EVP_EC_gen("P-256"));
    if (!key)
        Fail("Cannot generate a test key");
    return key;
}

void AddExtension(X509 *certificate, X509 *issuer, int nid, const std::string &value)
{
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    // X509_add_ext stores a copy, so the extension is freed here whether or not it was added;
    // freeing null does nothing.
    const bool added = extension != nullptr && X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    if (!added)
        Fail("Cannot add the certificate extension " + std::string(OBJ_nid2sn(nid)) + " " + value);
}

std::string AlternativeNames(const TTestCertificateHosts &hosts)
{
    std::string names;
    for (const std::string &host : hosts.HostNames)
        names += (names.empty() ? "DNS:" : ",DNS:") + host;
    for (const std::string &address : hosts.IPAddresses)
        names += (names.empty() ? "IP:" : ",IP:") + address;
    return names;
}

// A certificate for `key` named `name`, signed by the issuer, or by `key`
// itself when there is no issuer.
TCertificate NewCertificate(EVP_PKEY *key, const std::string &name, bool authority, const TTestCertificateHosts &hosts,
                            X509 *issuer, EVP_PKEY *issuerKey)
{
    TCertificate certificate(X509_new());
    // The serial number is random, below 2^63 and so never negative, which keeps certificates of
    // the same issuer apart without a stored counter.
    std::unique_ptr<BIGNUM, decltype(&BN_free)> serial(BN_new(), &BN_free);
    if (!certificate || !serial || X509_set_version(certificate.get(), X509_VERSION_3) != 1 ||
        BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
        BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate.get())) == nullptr ||
        X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -ValidBefore) == nullptr ||
        X509_gmtime_adj(X509_getm_notAfter(certificate.get()), ValidFor) == nullptr ||
        X509_set_pubkey(certificate.get(), key) != 1)
        Fail("Cannot make the certificate " + name);

    // This pointer leads into the certificate, which owns it: adding the entry changes the
    // certificate itself, and nothing is to be freed. The subject must be complete before a
    // self-signed certificate copies it as its issuer.
    X509_NAME *subject = X509_get_subject_name(certificate.get());
    if (X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(name.c_str()),
                                   -1, -1, 0) != 1 ||
        X509_set_issuer_name(certificate.get(), issuer ? X509_get_subject_name(issuer) : subject) != 1)
        Fail("Cannot name the certificate " + name);

    X509 *signer = issuer ? issuer : certificate.get();
    AddExtension(certificate.get(), signer, NID_basic_constraints, authority ? "critical,CA:TRUE" : "critical,CA:FALSE");
    AddExtension(certificate.get(), signer, NID_key_usage,
                 authority ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
    // The order matters when the certificate signs itself: the authority key identifier is taken
    // from the signer's subject key identifier, which must therefore be there already. The hash in
    // turn needs the public key set above.
    AddExtension(certificate.get(), signer, NID_subject_key_identifier, "hash");
    AddExtension(certificate.get(), signer, NID_authority_key_identifier, "keyid:always");
    if (!authority)
        AddExtension(certificate.get(), signer, NID_ext_key_usage, "serverAuth");
    if (const std::string names = AlternativeNames(hosts); !names.empty())
        AddExtension(certificate.get(), signer, NID_subject_alt_name, names);

    // Signing comes last because the signature covers the names, dates and extensions; a change
    // after it would make the signature invalid.
    if (X509_sign(certificate.get(), issuerKey ? issuerKey : key, EVP_sha256()) == 0)
        Fail("Cannot sign the certificate " + name);
    return certificate;
}

void WriteFile(const std::filesystem::path &path, const std::string &text, mode_t mode)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        throw ETestCertificate("Cannot create " + path.string() + ": " + std::strerror(errno));
    const ssize_t written = ::write(fd, text.data(), text.size());
    // Kept before the close, which may itself change errno.
    const int error = errno;
    ::close(fd);
    if (written != static_cast<ssize_t>(text.size()))
        throw ETestCertificate("Cannot write " + path.string() + ": " + std::strerror(error));
}

// The callback writes to a memory BIO and answers whether that succeeded.
template <typename TWrite>
std::string Pem(TWrite write)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio || !write(bio.get()))
        Fail("Cannot encode PEM");
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // The data still belongs to the BIO; the returned string copies it before the BIO is freed.
    return {data, static_cast<std::size_t>(size)};
}

TTestCertificateFiles Save(const std::filesystem::path &folder, const std::string &name, X509 *certificate,
                           EVP_PKEY *key)
{
    TTestCertificateFiles files{folder / (name + ".crt"), folder / (name + ".key")};
    WriteFile(files.Certificate, Pem([&](BIO *bio) { return PEM_write_bio_X509(bio, certificate) == 1; }), 0644);
    WriteFile(files.Key, Pem([&](BIO *bio) {
                  // With no cipher and no passphrase the key is written unencrypted, so a server
                  // can load it without a prompt.
                  return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
              }),
              0600);
    return files;
}

} // namespace

TTestCertificateAuthority::TTestCertificateAuthority(const std::filesystem::path &folder, const std::string &name)
    : FFolder(folder), FKey(NewKey())
{
    FCertificate = NewCertificate(FKey.get(), name, true, {}, nullptr, nullptr);
    FFiles = Save(FFolder, name, FCertificate.get(), FKey.get());
}

TTestCertificateFiles TTestCertificateAuthority::IssueServerCertificate(const std::string &name,
                                                                       const TTestCertificateHosts &hosts) const
{
    // The name is also the file stem: issuing under a name already used in the folder, the
    // authority's own included, overwrites that pair of files.
    const TKey key = NewKey();
    const TCertificate certificate = NewCertificate(key.get(), name, false, hosts, FCertificate.get(), FKey.get());
    return Save(FFolder, name, certificate.get(), key.get());
}

TTestCertificateFiles MakeSelfSignedServerCertificate(const std::filesystem::path &folder, const std::string &name,
                                                      const TTestCertificateHosts &hosts)
{
    const TKey key = NewKey();
    // Without an issuer the new key signs its own certificate, which is still marked as no
    // authority.
    const TCertificate certificate = NewCertificate(key.get(), name, false, hosts, nullptr, nullptr);
    return Save(folder, name, certificate.get(), key.get());
}
