#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct bf_key_st;

namespace kroshare {

// The Blowfish block cipher over OpenSSL's block function.
// Thread-safe: the key schedule is constant after construction.
class TBlowfish {
public:
    using TBlock = std::array<std::uint8_t, 8>;

    // The key is 1 to 56 bytes; any other length raises EConvertError.
    explicit TBlowfish(std::string_view key);
    ~TBlowfish();
    TBlowfish(TBlowfish &&) noexcept;
    TBlowfish &operator=(TBlowfish &&) noexcept;

    TBlock EncryptBlock(const TBlock &plain) const;

private:
    // Constant after construction.
    std::unique_ptr<bf_key_st> FKey;
};

// Blowfish in 8-bit cipher feedback: each byte is XORed with the first byte
// of the encrypted shift register, and the cipher byte is shifted in. The
// initial vector is the encryption of an all-zero block, and the stream
// continues from one call to the next until Reset.
// Not thread-safe: the register changes with every byte; one thread at a time.
class TBlowfishCfb8 {
public:
    explicit TBlowfishCfb8(std::string_view key);

    // Back to the initial vector.
    void Reset();
    std::string Encrypt(std::string_view plain);
    std::string Decrypt(std::string_view cipher);

private:
    // Constant after construction.
    TBlowfish FCipher;
    TBlowfish::TBlock FInitialVector;

    TBlowfish::TBlock FRegister;
};

} // namespace kroshare
