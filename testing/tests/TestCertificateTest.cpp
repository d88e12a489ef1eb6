/*
 * Issues one server certificate signed by a test authority and one self-signed, both for the same
 * hosts, and reads the written files back with OpenSSL. The loaders turn a PEM file into an owned
 * object, null when it cannot be read, and the test asserts on that before using it. Both
 * certificates run through one table and differ only in the verification result expected against a
 * store that holds just the authority.
 */
#include "testing/uTestCertificate.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace {

template <typename T>
using TOwned = std::unique_ptr<T, TOpenSSLFree>;

TOwned<X509> LoadCertificate(const std::filesystem::path &file)
{
    // A file that cannot be opened gives a null BIO. The PEM reader is then skipped and the caller
    // gets null, so a failed load shows up as a failed assertion instead of a crash.
    const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(file.c_str(), "r"), &BIO_free);
    return TOwned<X509>(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

TOwned<EVP_PKEY> LoadKey(const std::filesystem::path &file)
{
    const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(file.c_str(), "r"), &BIO_free);
    return TOwned<EVP_PKEY>(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

// The verification error of the certificate against a store that trusts the
// authority only (X509_V_OK when it chains to it).
int VerifyAgainst(X509 *authority, X509 *certificate)
{
    const std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), &X509_STORE_free);
    // The context refers to the store without owning it, so it is declared second and thereby
    // freed first.
    const std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(X509_STORE_CTX_new(),
                                                                                  &X509_STORE_CTX_free);
    X509_STORE_add_cert(store.get(), authority);
    X509_STORE_CTX_init(context.get(), store.get(), certificate, nullptr);
    // With this purpose the verification also rejects a certificate whose extensions rule out use
    // by a TLS server, even when its chain is good.
    X509_VERIFY_PARAM_set_purpose(X509_STORE_CTX_get0_param(context.get()), X509_PURPOSE_SSL_SERVER);
    // The return value is not needed: the context keeps the reason, which the next line reads.
    X509_verify_cert(context.get());
    return X509_STORE_CTX_get_error(context.get());
}

TEST(TestCertificateTest, IssuedCertificatesChainToTheirAuthorityAndNameTheirHosts)
{
    TTempFolder folder;
    const TTestCertificateAuthority authority(folder.Path());
    const TTestCertificateHosts hosts{.HostNames = {"localhost", "r3300.test"}, .IPAddresses = {"127.0.0.7"}};
    const TTestCertificateFiles issued = authority.IssueServerCertificate("issued", hosts);
    const TTestCertificateFiles selfSigned = MakeSelfSignedServerCertificate(folder.Path(), "self", hosts);

    const TOwned<X509> authorityCertificate = LoadCertificate(authority.Files().Certificate);
    ASSERT_TRUE(authorityCertificate);

    const struct {
        const char *Name;
        TTestCertificateFiles Files;
        int Verification;
    } cases[] = {
        {"issued", issued, X509_V_OK},
        {"self", selfSigned, X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The name given at issue is also the base name of both files: "issued" becomes issued.crt
        // and issued.key in the folder.
        EXPECT_EQ(c.Files.Certificate, folder / (std::string(c.Name) + ".crt"));
        EXPECT_EQ(c.Files.Key, folder / (std::string(c.Name) + ".key"));
        const TOwned<X509> certificate = LoadCertificate(c.Files.Certificate);
        const TOwned<EVP_PKEY> key = LoadKey(c.Files.Key);
        ASSERT_TRUE(certificate && key);
        EXPECT_EQ(X509_check_private_key(certificate.get(), key.get()), 1);
        EXPECT_EQ(FileMode(c.Files.Key), 0600U);
        EXPECT_EQ(VerifyAgainst(authorityCertificate.get(), certificate.get()), c.Verification);

        // These checks answer 1 for a match, 0 for none and a negative number on an error, so
        // comparing with the exact value keeps an error from passing as "no match".
        EXPECT_EQ(X509_check_host(certificate.get(), "localhost", 0, 0, nullptr), 1);
        EXPECT_EQ(X509_check_host(certificate.get(), "r3300.test", 0, 0, nullptr), 1);
        EXPECT_EQ(X509_check_host(certificate.get(), "other.test", 0, 0, nullptr), 0);
        EXPECT_EQ(X509_check_ip_asc(certificate.get(), "127.0.0.7", 0), 1);
        EXPECT_EQ(X509_check_ip_asc(certificate.get(), "127.0.0.8", 0), 0);
        // Nothing to sign others with.
        EXPECT_EQ(X509_check_ca(certificate.get()), 0);
    }
}

TEST(TestCertificateTest, ReportsAFolderItCannotWrite)
{
    EXPECT_EQ(ErrorOf([] { TTestCertificateAuthority("/nonexistent/velto"); }),
              "ETestCertificate: Cannot create /nonexistent/velto/velto-test-ca.crt: No such file or directory");
}

} // namespace
