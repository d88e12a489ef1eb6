#include "KroShare/uKroChallenge.h"

#include "KroShare/uKroCodePage.h"
#include "KroShare/uKroExceptions.h"

#include <array>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace kroshare {

namespace {

std::string Md5Hex(const std::string &bytes)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_md5(), nullptr) != 1)
        throw EOSError("MD5 is not available");
    std::string hex;
    hex.reserve(2 * size);
    for (unsigned int i = 0; i < size; ++i) {
        hex += Digits[digest[i] >> 4];
        hex += Digits[digest[i] & 0x0F];
    }
    return hex;
}

} // namespace

std::string GetPasswordHash(const std::string &user, const std::string &password)
{
    return Md5Hex(Utf8ToAnsi(user + "|" + password));
}

std::string GetRandomData()
{
    std::array<unsigned char, 16> guid{};
    if (RAND_bytes(guid.data(), guid.size()) != 1)
        throw EOSError("The random number generator failed");
    guid[6] = static_cast<unsigned char>((guid[6] & 0x0F) | 0x40); // version 4: random
    guid[8] = static_cast<unsigned char>((guid[8] & 0x3F) | 0x80); // RFC 4122 variant

    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text = "{";
    for (std::size_t i = 0; i < guid.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += Digits[guid[i] >> 4];
        text += Digits[guid[i] & 0x0F];
    }
    text += '}';
    return text;
}

std::string GetRandomChallenge(const std::string &first, const std::string &second)
{
    return Md5Hex(first + second);
}

} // namespace kroshare
