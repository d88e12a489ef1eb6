/*
 * Converts between bytes and padded Base64 with OpenSSL's block functions, sizing the buffer
 * beforehand and trimming it to the true length afterwards.
 */
#include "KroShare/uBase64.h"

#include <openssl/evp.h>

namespace kroshare {

std::string Base64Encode(std::string_view bytes)
{
    // The extra byte takes the terminating zero EVP_EncodeBlock writes: 5 bytes need 4 * 2 + 1 =
    // 9, and the length answered is 8.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(text.data()),
                                       reinterpret_cast<const unsigned char *>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::optional<std::string> Base64Decode(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string bytes(text.size() / 4 * 3, '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(bytes.data()),
                                       reinterpret_cast<const unsigned char *>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0)
        return std::nullopt;
    // The block decoder counts the padding as bytes.
    const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
    // "TQ==" decodes to a length of 3; less 2 for padding, one byte remains.
    bytes.resize(static_cast<std::size_t>(length) - padding);
    return bytes;
}

} // namespace kroshare
