#pragma once

#include "KroShare/uKroExceptions.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// The picture conversions of company logos: a BMP file as the call protocol
// carries it to and from pixels, and pixels to and from the JPEG files the
// report server reads. Plain functions of their arguments; any thread.

KRO_DECLARE_EXCEPTION(EImageError, Exception);

// Pixels as 8-bit red, green, blue triples, the top row first.
struct TRgbImage {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;

    friend bool operator==(const TRgbImage &, const TRgbImage &) = default;
};

// The size of the largest picture: one whose 24-bit BMP file the call
// protocol still carries. Raises EImageError for a width or height below 1
// or a larger picture.
void CheckImageSize(std::int64_t width, std::int64_t height);

// Decodes an uncompressed BMP file: core or later information headers,
// 1, 4 and 8 bits with a palette, 24 bits, 32 bits (also with bit-field
// masks), rows bottom-up or top-down. Raises EImageError when the headers
// promise more than the bytes hold, for a size CheckImageSize refuses, and
// for a compression or bit depth it does not decode.
TRgbImage DecodeBitmap(std::string_view bmpFile);

// A 24-bit BMP file with bottom-up rows.
std::string EncodeBitmap(const TRgbImage &image);

// A baseline JPEG file of the picture.
inline constexpr int DefaultJpegQuality = 75;
std::string EncodeJpeg(const TRgbImage &image, int quality = DefaultJpegQuality);

// Decodes a JPEG file into RGB pixels; raises EImageError for a file the
// decoder refuses or a size CheckImageSize refuses.
TRgbImage DecodeJpeg(std::string_view jpegFile);

} // namespace server
