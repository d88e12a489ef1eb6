#include "platform/uDataProtection.h"

#include "platform/uAtomicFile.h"
#include "platform/uFileHandle.h"
#include "platform/uPlatformError.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::size_t KeySize = 32;
constexpr std::size_t NonceSize = 12;
constexpr std::size_t TagSize = 16;
constexpr unsigned char FormatVersion = 1;
constexpr std::string_view LabelPrefix = "velto data protection:";

// Key bytes that are wiped when they go out of scope.
struct TKey {
    std::array<unsigned char, KeySize> Bytes{};
    TKey() = default;
    TKey(const TKey &) = delete;
    TKey &operator=(const TKey &) = delete;
    ~TKey() { OPENSSL_cleanse(Bytes.data(), Bytes.size()); }
};

std::string SystemError(const std::string &what, const std::string &name, int error)
{
    return what + " " + name + ": " + std::strerror(error);
}

// Creates the folder and any missing parents, readable by the owner only.
void CreateFolder(const std::filesystem::path &folder)
{
    std::error_code error;
    if (folder.empty() || std::filesystem::is_directory(folder, error))
        return;
    CreateFolder(folder.parent_path());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw EPlatformError(SystemError("Cannot create the machine key folder", folder.string(), errno));
}

// Answers false when the file does not exist.
bool ReadMachineKey(const std::string &fileName, TKey &key)
{
    const TFileHandle file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
    const int handle = file.Get();
    if (handle < 0) {
        if (errno == ENOENT)
            return false;
        throw EPlatformError(SystemError("Cannot read the machine key file", fileName, errno));
    }
    struct stat info {};
    if (::fstat(handle, &info) != 0)
        throw EPlatformError(SystemError("Cannot read the machine key file", fileName, errno));
    if (!S_ISREG(info.st_mode))
        throw EPlatformError("The machine key file " + fileName + " is not a regular file");
    if (info.st_size != static_cast<off_t>(KeySize))
        throw EPlatformError("The machine key file " + fileName + " holds " + std::to_string(info.st_size) +
                             " bytes instead of " + std::to_string(KeySize));
    std::size_t done = 0;
    while (done < KeySize) {
        const ssize_t n = ::read(handle, key.Bytes.data() + done, KeySize - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EPlatformError(SystemError("Cannot read the machine key file", fileName, errno));
        if (n == 0)
            throw EPlatformError("The machine key file " + fileName + " became shorter while it was read");
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void LoadMachineKey(TKey &key)
{
    const std::string fileName = MachineKeyFileName();
    if (ReadMachineKey(fileName, key))
        return;
    CreateFolder(std::filesystem::path(fileName).parent_path());
    TKey fresh;
    if (RAND_bytes(fresh.Bytes.data(), KeySize) != 1)
        throw EPlatformError("The random number generator failed");
    const std::string_view content(reinterpret_cast<const char *>(fresh.Bytes.data()), KeySize);
    // The file appears complete or not at all; a process that loses the
    // race to create it uses the winner's key.
    if (CreateFileAtomic(fileName, content))
        key.Bytes = fresh.Bytes;
    else if (!ReadMachineKey(fileName, key))
        throw EPlatformError("The machine key file " + fileName + " vanished while it was created");
}

struct TOpenSSLDeleter {
    void operator()(EVP_KDF *kdf) const { EVP_KDF_free(kdf); }
    void operator()(EVP_KDF_CTX *context) const { EVP_KDF_CTX_free(context); }
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};

void DeriveKey(std::string_view purpose, TKey &derived)
{
    TKey machineKey;
    LoadMachineKey(machineKey);
    std::string label(LabelPrefix);
    label += purpose;
    const std::unique_ptr<EVP_KDF, TOpenSSLDeleter> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    const std::unique_ptr<EVP_KDF_CTX, TOpenSSLDeleter> context(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr);
    if (!context)
        throw EPlatformError("The key derivation is not available");
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, machineKey.Bytes.data(), KeySize),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, label.data(), label.size()),
        OSSL_PARAM_construct_end(),
    };
    if (EVP_KDF_derive(context.get(), derived.Bytes.data(), KeySize, params) != 1)
        throw EPlatformError("The key derivation failed");
}

std::unique_ptr<EVP_CIPHER_CTX, TOpenSSLDeleter> NewCipher()
{
    std::unique_ptr<EVP_CIPHER_CTX, TOpenSSLDeleter> context(EVP_CIPHER_CTX_new());
    if (!context)
        throw EPlatformError("The cipher is not available");
    return context;
}

unsigned char *Bytes(std::string &text)
{
    return reinterpret_cast<unsigned char *>(text.data());
}

const unsigned char *Bytes(std::string_view text)
{
    return reinterpret_cast<const unsigned char *>(text.data());
}

} // namespace

std::string MachineKeyFileName()
{
    if (const char *name = std::getenv("VELTO_MACHINE_KEY"); name && *name)
        return name;
    return "/etc/velto/machine.key";
}

std::string ProtectData(std::string_view data, std::string_view purpose)
{
    if (data.size() > INT_MAX - ProtectedDataOverhead)
        throw EPlatformError("The data is too large to protect");
    TKey key;
    DeriveKey(purpose, key);

    // format byte | nonce | cipher text | tag; the format byte is
    // authenticated with the rest.
    std::string blob(ProtectedDataOverhead + data.size(), '\0');
    blob[0] = static_cast<char>(FormatVersion);
    unsigned char *nonce = Bytes(blob) + 1;
    unsigned char *cipherText = nonce + NonceSize;
    unsigned char *tag = cipherText + data.size();
    if (RAND_bytes(nonce, NonceSize) != 1)
        throw EPlatformError("The random number generator failed");

    const auto context = NewCipher();
    int length = 0;
    if (EVP_EncryptInit_ex2(context.get(), EVP_aes_256_gcm(), key.Bytes.data(), nonce, nullptr) != 1 ||
        EVP_EncryptUpdate(context.get(), nullptr, &length, Bytes(blob), 1) != 1 ||
        EVP_EncryptUpdate(context.get(), cipherText, &length, Bytes(data), static_cast<int>(data.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), cipherText + length, &length) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, TagSize, tag) != 1)
        throw EPlatformError("Cannot protect the data");
    return blob;
}

std::string UnprotectData(std::string_view blob, std::string_view purpose)
{
    if (blob.size() < ProtectedDataOverhead || blob.size() > INT_MAX)
        throw EBlobRejected("Cannot unprotect the data: it is damaged");
    if (static_cast<unsigned char>(blob[0]) != FormatVersion)
        throw EBlobRejected("Cannot unprotect the data: unknown format");
    TKey key;
    DeriveKey(purpose, key);

    const unsigned char *nonce = Bytes(blob) + 1;
    const unsigned char *cipherText = nonce + NonceSize;
    const std::size_t size = blob.size() - ProtectedDataOverhead;
    // The tag is only read, but the call takes a non-const pointer.
    std::array<unsigned char, TagSize> tag{};
    std::memcpy(tag.data(), cipherText + size, TagSize);

    std::string data(size, '\0');
    const auto context = NewCipher();
    int length = 0;
    const bool ok =
        EVP_DecryptInit_ex2(context.get(), EVP_aes_256_gcm(), key.Bytes.data(), nonce, nullptr) == 1 &&
        EVP_DecryptUpdate(context.get(), nullptr, &length, Bytes(blob), 1) == 1 &&
        EVP_DecryptUpdate(context.get(), Bytes(data), &length, cipherText, static_cast<int>(size)) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(context.get(), Bytes(data) + length, &length) == 1;
    if (!ok) {
        OPENSSL_cleanse(data.data(), data.size());
        throw EBlobRejected("Cannot unprotect the data: it is damaged or was protected under another machine key");
    }
    return data;
}

} // namespace platform
