#include "server/calls/uCompanyLogoImage.h"

#include "protocol/uCvBitmap.h"

#include <algorithm>
#include <array>
#include <bit>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace server {

namespace {

constexpr std::size_t FileHeaderSize = 14;
constexpr std::uint32_t CoreHeaderSize = 12;
constexpr std::uint32_t InfoHeaderSize = 40;
// The information headers the format knows, core header to version 5; all
// but the core header begin like the version 1 header.
constexpr std::array<std::uint32_t, 7> InfoHeaderSizes{12, 40, 52, 56, 64, 108, 124};
constexpr std::size_t OutputHeadersSize = FileHeaderSize + InfoHeaderSize;
constexpr std::uint32_t CompressionNone = 0;
constexpr std::uint32_t CompressionBitFields = 3;

[[noreturn]] void Invalid(const std::string &why)
{
    throw EImageError("Bitmap image is not valid: " + why);
}

std::uint32_t Get16(std::string_view bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

std::uint32_t Get32(std::string_view bytes, std::size_t at)
{
    return Get16(bytes, at) | Get16(bytes, at + 2) << 16;
}

void Put16(std::string &bytes, std::size_t at, std::uint32_t value)
{
    bytes[at] = static_cast<char>(value);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void Put32(std::string &bytes, std::size_t at, std::uint32_t value)
{
    Put16(bytes, at, value);
    Put16(bytes, at + 2, value >> 16);
}

// Rows of BMP files are padded to whole 32-bit words.
std::int64_t RowBytes(std::int64_t width, std::int64_t bitsPerPixel)
{
    return (width * bitsPerPixel + 31) / 32 * 4;
}

// One colour of a pixel held under a bit mask, scaled to 8 bits.
class TChannel {
public:
    explicit TChannel(std::uint32_t mask)
        : FMask(mask), FShift(mask ? std::countr_zero(mask) : 0), FBits(std::popcount(mask))
    {
        if (mask && std::countr_one(mask >> FShift) != FBits)
            Invalid("a colour mask is not one run of bits");
    }

    std::uint8_t Of(std::uint32_t pixel) const
    {
        const std::uint32_t value = (pixel & FMask) >> FShift;
        if (FBits >= 8)
            return static_cast<std::uint8_t>(value >> (FBits - 8));
        const std::uint32_t maximum = (1u << FBits) - 1;
        return FBits == 0 ? 0 : static_cast<std::uint8_t>((value * 255 + maximum / 2) / maximum);
    }

private:
    std::uint32_t FMask;
    int FShift;
    int FBits;
};

} // namespace

void CheckImageSize(std::int64_t width, std::int64_t height)
{
    if (width < 1 || height < 1)
        throw EImageError("An image of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels has no pixels");
    if (width > static_cast<std::int64_t>(CvMaxBitmapBytes) ||
        OutputHeadersSize + RowBytes(width, 24) * height > CvMaxBitmapBytes)
        throw EImageError("An image of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels exceeds the limit of " + std::to_string(CvMaxBitmapBytes) + " bytes");
}

TRgbImage DecodeBitmap(std::string_view bmp)
{
    if (bmp.size() < FileHeaderSize + 4 || bmp.substr(0, 2) != "BM")
        Invalid("not a BMP file");
    const std::uint32_t pixelOffset = Get32(bmp, 10);
    const std::uint32_t infoSize = Get32(bmp, FileHeaderSize);
    const bool core = infoSize == CoreHeaderSize;
    if (std::find(InfoHeaderSizes.begin(), InfoHeaderSizes.end(), infoSize) == InfoHeaderSizes.end())
        Invalid("information header of " + std::to_string(infoSize) + " bytes");
    if (FileHeaderSize + std::uint64_t{infoSize} > bmp.size())
        Invalid("the headers are longer than the file");

    std::int64_t width = 0, height = 0;
    std::uint32_t bits = 0, compression = CompressionNone, coloursUsed = 0;
    if (core) {
        width = Get16(bmp, 18);
        height = Get16(bmp, 20);
        bits = Get16(bmp, 24);
    } else {
        width = static_cast<std::int32_t>(Get32(bmp, 18));
        height = static_cast<std::int32_t>(Get32(bmp, 22));
        bits = Get16(bmp, 28);
        compression = Get32(bmp, 30);
        coloursUsed = Get32(bmp, 46);
    }
    const bool topDown = height < 0;
    height = topDown ? -height : height;
    CheckImageSize(width, height);

    std::size_t tablesAt = FileHeaderSize + infoSize;
    std::uint32_t masks[3] = {0xff0000, 0xff00, 0xff};
    if (compression == CompressionBitFields && bits == 32) {
        // A version 1 header keeps the masks after itself, later ones inside.
        const std::size_t masksAt = infoSize == InfoHeaderSize ? tablesAt : FileHeaderSize + InfoHeaderSize;
        if (masksAt + 12 > bmp.size())
            Invalid("the colour masks are missing");
        for (std::size_t i = 0; i < 3; ++i)
            masks[i] = Get32(bmp, masksAt + 4 * i);
        if (infoSize == InfoHeaderSize)
            tablesAt += 12;
    } else if (compression != CompressionNone) {
        throw EImageError("Bitmap compression " + std::to_string(compression) + " with " + std::to_string(bits) +
                          " bits per pixel is not supported");
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && (bits != 32 || core))
        throw EImageError("Bitmaps of " + std::to_string(bits) + " bits per pixel are not supported");

    if (pixelOffset < tablesAt)
        Invalid("the pixels start inside the headers");
    // The palette: blue, green, red, and a fourth byte but in core files. It
    // ends where the pixels begin (core files often hold fewer entries than
    // their depth allows); indexes past its end are black.
    std::vector<std::uint8_t> palette(3 * 256, 0);
    if (bits <= 8) {
        const std::size_t entry = core ? 3 : 4;
        const std::uint32_t most = 1u << bits;
        const std::size_t room = (std::min<std::size_t>(pixelOffset, bmp.size()) - tablesAt) / entry;
        const std::size_t count =
            std::min<std::size_t>(coloursUsed == 0 || coloursUsed > most ? most : coloursUsed, room);
        for (std::size_t i = 0; i < count; ++i)
            for (std::size_t c = 0; c < 3; ++c)
                palette[3 * i + c] = static_cast<std::uint8_t>(bmp[tablesAt + i * entry + 2 - c]);
    }

    const std::int64_t rowBytes = RowBytes(width, bits);
    if (pixelOffset + rowBytes * height > static_cast<std::int64_t>(bmp.size()))
        Invalid("the headers claim " + std::to_string(rowBytes * height) + " bytes of pixels, the file holds " +
                std::to_string(bmp.size() > pixelOffset ? bmp.size() - pixelOffset : 0));

    const TChannel red(masks[0]), green(masks[1]), blue(masks[2]);
    TRgbImage image{static_cast<int>(width), static_cast<int>(height), {}};
    image.Pixels.resize(static_cast<std::size_t>(width * height * 3));
    for (std::int64_t y = 0; y < height; ++y) {
        const std::string_view row = bmp.substr(pixelOffset + (topDown ? y : height - 1 - y) * rowBytes, rowBytes);
        std::uint8_t *out = image.Pixels.data() + y * width * 3;
        for (std::int64_t x = 0; x < width; ++x, out += 3) {
            if (bits <= 8) {
                const std::int64_t bit = x * bits;
                const unsigned byte = static_cast<unsigned char>(row[bit / 8]);
                const unsigned index = byte >> (8 - bits - bit % 8) & ((1u << bits) - 1);
                std::memcpy(out, &palette[3 * index], 3);
            } else if (bits == 24) {
                for (std::size_t c = 0; c < 3; ++c)
                    out[c] = static_cast<std::uint8_t>(row[x * 3 + 2 - c]);
            } else {
                const std::uint32_t pixel = Get32(row, x * 4);
                out[0] = red.Of(pixel);
                out[1] = green.Of(pixel);
                out[2] = blue.Of(pixel);
            }
        }
    }
    return image;
}

std::string EncodeBitmap(const TRgbImage &image)
{
    CheckImageSize(image.Width, image.Height);
    if (image.Pixels.size() != static_cast<std::size_t>(image.Width) * image.Height * 3)
        throw EImageError("The image holds " + std::to_string(image.Pixels.size()) + " bytes for " +
                          std::to_string(image.Width) + " x " + std::to_string(image.Height) + " pixels");
    const std::size_t rowBytes = RowBytes(image.Width, 24);
    const std::size_t pixelBytes = rowBytes * image.Height;
    std::string bmp(OutputHeadersSize + pixelBytes, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    Put32(bmp, 2, static_cast<std::uint32_t>(bmp.size()));
    Put32(bmp, 10, OutputHeadersSize);
    Put32(bmp, 14, InfoHeaderSize);
    Put32(bmp, 18, image.Width);
    Put32(bmp, 22, image.Height);
    Put16(bmp, 26, 1);
    Put16(bmp, 28, 24);
    Put32(bmp, 34, static_cast<std::uint32_t>(pixelBytes));
    for (int y = 0; y < image.Height; ++y) {
        const std::uint8_t *in = image.Pixels.data() + static_cast<std::size_t>(y) * image.Width * 3;
        char *out = bmp.data() + OutputHeadersSize + (image.Height - 1 - y) * rowBytes;
        for (int x = 0; x < image.Width; ++x, in += 3, out += 3) {
            out[0] = static_cast<char>(in[2]);
            out[1] = static_cast<char>(in[1]);
            out[2] = static_cast<char>(in[0]);
        }
    }
    return bmp;
}

namespace {

// libjpeg's own error handler ends the process; this one jumps back to the
// step that called the library, which then reports the failure.
struct TJpegErrors {
    jpeg_error_mgr Manager{};
    std::jmp_buf Jump{};
    char Message[JMSG_LENGTH_MAX]{};
};

void JumpBack(j_common_ptr info)
{
    auto *errors = reinterpret_cast<TJpegErrors *>(info->err);
    (*info->err->format_message)(info, errors->Message);
    std::longjmp(errors->Jump, 1);
}

// Warnings about damaged data would go to standard error.
void Silent(j_common_ptr) {}

void UseJumpBack(TJpegErrors &errors)
{
    jpeg_std_error(&errors.Manager);
    errors.Manager.error_exit = JumpBack;
    errors.Manager.output_message = Silent;
}

[[noreturn]] void JpegFailed(const TJpegErrors &errors)
{
    throw EImageError(std::string("JPEG image is not valid: ") + errors.Message);
}

// The steps that call the library hold no object with a destructor, so a
// jump back from inside the library skips nothing.
class TJpegDecoder {
public:
    TJpegDecoder()
    {
        FInfo.err = &FErrors.Manager;
        UseJumpBack(FErrors);
    }
    ~TJpegDecoder() { jpeg_destroy_decompress(&FInfo); }
    TJpegDecoder(const TJpegDecoder &) = delete;
    TJpegDecoder &operator=(const TJpegDecoder &) = delete;

    bool ReadHeader(std::string_view file)
    {
        if (setjmp(FErrors.Jump))
            return false;
        jpeg_create_decompress(&FInfo);
        jpeg_mem_src(&FInfo, reinterpret_cast<const unsigned char *>(file.data()),
                     static_cast<unsigned long>(file.size()));
        jpeg_read_header(&FInfo, TRUE);
        FInfo.out_color_space = JCS_RGB;
        return true;
    }

    bool ReadPixels(std::uint8_t *pixels)
    {
        if (setjmp(FErrors.Jump))
            return false;
        jpeg_start_decompress(&FInfo);
        if (FInfo.output_components != 3 || FInfo.output_width != FInfo.image_width ||
            FInfo.output_height != FInfo.image_height) {
            std::snprintf(FErrors.Message, sizeof FErrors.Message, "unexpected output layout");
            return false;
        }
        const std::size_t rowBytes = std::size_t{FInfo.output_width} * 3;
        while (FInfo.output_scanline < FInfo.output_height) {
            JSAMPROW row = pixels + FInfo.output_scanline * rowBytes;
            jpeg_read_scanlines(&FInfo, &row, 1);
        }
        jpeg_finish_decompress(&FInfo);
        return true;
    }

    const jpeg_decompress_struct &Info() const { return FInfo; }
    const TJpegErrors &Errors() const { return FErrors; }

private:
    jpeg_decompress_struct FInfo{};
    TJpegErrors FErrors;
};

class TJpegEncoder {
public:
    TJpegEncoder()
    {
        FInfo.err = &FErrors.Manager;
        UseJumpBack(FErrors);
    }
    // The memory destination allocates with malloc and keeps FBuffer at
    // its latest block, also when the library gave up half-way.
    ~TJpegEncoder()
    {
        jpeg_destroy_compress(&FInfo);
        std::free(FBuffer);
    }
    TJpegEncoder(const TJpegEncoder &) = delete;
    TJpegEncoder &operator=(const TJpegEncoder &) = delete;

    bool Write(const TRgbImage &image, int quality)
    {
        if (setjmp(FErrors.Jump))
            return false;
        jpeg_create_compress(&FInfo);
        jpeg_mem_dest(&FInfo, &FBuffer, &FSize);
        FInfo.image_width = static_cast<JDIMENSION>(image.Width);
        FInfo.image_height = static_cast<JDIMENSION>(image.Height);
        FInfo.input_components = 3;
        FInfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&FInfo);
        jpeg_set_quality(&FInfo, quality, TRUE);
        jpeg_start_compress(&FInfo, TRUE);
        const std::size_t rowBytes = std::size_t{FInfo.image_width} * 3;
        while (FInfo.next_scanline < FInfo.image_height) {
            // The library only reads the row.
            JSAMPROW row = const_cast<JSAMPROW>(image.Pixels.data() + FInfo.next_scanline * rowBytes);
            jpeg_write_scanlines(&FInfo, &row, 1);
        }
        jpeg_finish_compress(&FInfo);
        return true;
    }

    std::string Bytes() const { return std::string(reinterpret_cast<const char *>(FBuffer), FSize); }
    const TJpegErrors &Errors() const { return FErrors; }

private:
    jpeg_compress_struct FInfo{};
    TJpegErrors FErrors;
    unsigned char *FBuffer = nullptr;
    unsigned long FSize = 0;
};

} // namespace

std::string EncodeJpeg(const TRgbImage &image, int quality)
{
    CheckImageSize(image.Width, image.Height);
    if (image.Pixels.size() != static_cast<std::size_t>(image.Width) * image.Height * 3)
        throw EImageError("The image holds " + std::to_string(image.Pixels.size()) + " bytes for " +
                          std::to_string(image.Width) + " x " + std::to_string(image.Height) + " pixels");
    TJpegEncoder encoder;
    if (!encoder.Write(image, quality))
        JpegFailed(encoder.Errors());
    return encoder.Bytes();
}

TRgbImage DecodeJpeg(std::string_view file)
{
    TJpegDecoder decoder;
    if (!decoder.ReadHeader(file))
        JpegFailed(decoder.Errors());
    CheckImageSize(decoder.Info().image_width, decoder.Info().image_height);
    TRgbImage image{static_cast<int>(decoder.Info().image_width), static_cast<int>(decoder.Info().image_height), {}};
    image.Pixels.resize(static_cast<std::size_t>(image.Width) * image.Height * 3);
    if (!decoder.ReadPixels(image.Pixels.data()))
        JpegFailed(decoder.Errors());
    return image;
}

} // namespace server
