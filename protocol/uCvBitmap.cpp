#include "protocol/uCvBitmap.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace protocol {

namespace {

constexpr std::size_t FileHeaderSize = 14;
// The information headers the BMP format knows, core header to version 5.
constexpr std::array<std::uint32_t, 7> InfoHeaderSizes{12, 40, 52, 56, 64, 108, 124};

std::uint32_t LittleEndian32(std::string_view bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

[[noreturn]] void Invalid()
{
    throw EInvalidGraphic("Bitmap image is not valid");
}

} // namespace

std::size_t CvBitmapFileLength(std::string_view bytes)
{
    if (bytes.size() < FileHeaderSize + 4 || bytes.substr(0, 2) != "BM")
        Invalid();
    const std::uint32_t fileSize = LittleEndian32(bytes, 2);
    const std::uint32_t pixelOffset = LittleEndian32(bytes, 10);
    const std::uint32_t infoSize = LittleEndian32(bytes, FileHeaderSize);
    if (std::find(InfoHeaderSizes.begin(), InfoHeaderSizes.end(), infoSize) == InfoHeaderSizes.end())
        Invalid();
    if (pixelOffset < FileHeaderSize + infoSize || pixelOffset > fileSize)
        Invalid();
    if (fileSize > CvMaxBitmapBytes)
        throw EInvalidGraphic("Bitmap of " + std::to_string(fileSize) + " bytes exceeds the limit of " +
                              std::to_string(CvMaxBitmapBytes));
    return fileSize;
}

} // namespace protocol
