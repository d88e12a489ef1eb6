/*
 * Wraps OpenSSL's Blowfish block encryption and builds a byte-wise feedback stream on it. Each
 * byte costs one block encryption, and both directions use the encrypting one.
 */
#include "KroShare/uBlowfish.h"

#include "KroShare/uKroExceptions.h"

#include <openssl/blowfish.h>

#include <algorithm>

namespace kroshare {

TBlowfish::TBlowfish(std::string_view key) : FKey(std::make_unique<BF_KEY>())
{
    // OpenSSL takes up to 72 bytes, but Blowfish defines keys of 448 bits at most.
    if (key.empty() || key.size() > 56)
        throw EConvertError("A Blowfish key is 1 to 56 bytes long, not " + std::to_string(key.size()));
    BF_set_key(FKey.get(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char *>(key.data()));
}

// Defined here, where bf_key_st is complete; the header only declares it.
TBlowfish::~TBlowfish() = default;
TBlowfish::TBlowfish(TBlowfish &&) noexcept = default;
TBlowfish &TBlowfish::operator=(TBlowfish &&) noexcept = default;

TBlowfish::TBlock TBlowfish::EncryptBlock(const TBlock &plain) const
{
    TBlock cipher;
    BF_ecb_encrypt(plain.data(), cipher.data(), FKey.get(), BF_ENCRYPT);
    return cipher;
}

// FCipher must stay declared first, as it computes the initial vector, which then fills the
// register.
TBlowfishCfb8::TBlowfishCfb8(std::string_view key)
    : FCipher(key), FInitialVector(FCipher.EncryptBlock({})), FRegister(FInitialVector)
{
}

void TBlowfishCfb8::Reset()
{
    FRegister = FInitialVector;
}

namespace {

// Shifts the register one byte on and takes in the cipher byte.
void ShiftIn(TBlowfish::TBlock &reg, std::uint8_t cipherByte)
{
    // With 9 taken in, 1 to 8 becomes 2 to 9.
    std::shift_left(reg.begin(), reg.end(), 1);
    reg.back() = cipherByte;
}

} // namespace

// Encrypting "ab" and then "c" gives the same bytes as "abc" at once. Call Reset before decrypting
// with the same object.
std::string TBlowfishCfb8::Encrypt(std::string_view plain)
{
    std::string out(plain.size(), '\0');
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(static_cast<std::uint8_t>(plain[i]) ^ FCipher.EncryptBlock(FRegister)[0]);
        out[i] = static_cast<char>(c);
        ShiftIn(FRegister, c);
    }
    return out;
}

std::string TBlowfishCfb8::Decrypt(std::string_view cipher)
{
    std::string out(cipher.size(), '\0');
    for (std::size_t i = 0; i < cipher.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(cipher[i]);
        out[i] = static_cast<char>(c ^ FCipher.EncryptBlock(FRegister)[0]);
        // Takes in the byte received, not the one produced, so the register repeats the states it
        // had in Encrypt.
        ShiftIn(FRegister, c);
    }
    return out;
}

} // namespace kroshare
