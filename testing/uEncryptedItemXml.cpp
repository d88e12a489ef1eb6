/*
 * Turns a document into the marker followed by enciphered bytes, in three steps: compress,
 * encipher the whole blocks, then cover the short tail. The tail keeps its length, so no padding
 * is added.
 */
#include "testing/uEncryptedItemXml.h"

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

std::string EncryptedItemXml(std::string_view document, const TItemXmlCipherSettings &cipher,
                             std::string_view passPhrase)
{
    // compressBound gives the worst case; compress then writes the real length back into size, and
    // the buffer is cut to it.
    uLongf size = compressBound(document.size());
    std::string packed(size, '\0');
    if (compress(reinterpret_cast<Bytef *>(packed.data()), &size, reinterpret_cast<const Bytef *>(document.data()),
                 document.size()) != Z_OK)
        throw std::runtime_error("The document cannot be compressed");
    packed.resize(size);

    // Salt "ab" with pass phrase "xyz" gives the key text "abzyx".
    const std::string keyText = cipher.Salt + std::string(passPhrase.rbegin(), passPhrase.rend());
    unsigned char key[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(keyText.data()), keyText.size(), key);
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                  EVP_CIPHER_CTX_free);
    unsigned char chain[16] = {};
    // A vector shorter than 16 bytes is filled up with zeros, a longer one is cut.
    std::memcpy(chain, cipher.InitialVector.data(), std::min<std::size_t>(cipher.InitialVector.size(), 16));
    std::string out = packed;
    // For 40 packed bytes full is 32, which leaves a tail of 8.
    const std::size_t full = packed.size() / 16 * 16;
    int length = 0;
    if (!EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key, chain) ||
        !EVP_CIPHER_CTX_set_padding(context.get(), 0) ||
        !EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char *>(out.data()), &length,
                           reinterpret_cast<const unsigned char *>(packed.data()), static_cast<int>(full)))
        throw std::runtime_error("The document cannot be enciphered");
    // With less than one whole block there is no cipher block to chain from, so the initial vector
    // stays in chain and covers the tail.
    if (full >= 16)
        std::memcpy(chain, out.data() + full - 16, 16);
    unsigned char pad[16];
    if (!EVP_EncryptInit_ex(context.get(), EVP_aes_256_ecb(), nullptr, key, nullptr) ||
        !EVP_CIPHER_CTX_set_padding(context.get(), 0) || !EVP_EncryptUpdate(context.get(), pad, &length, chain, 16))
        throw std::runtime_error("The last part cannot be enciphered");
    for (std::size_t i = full; i < packed.size(); ++i)
        out[i] = static_cast<char>(packed[i] ^ pad[i - full]);
    return cipher.Marker + out;
}
