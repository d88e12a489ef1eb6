/*
 * Checks the picture conversions on their own, with no server running: BMP to TRgbImage and back,
 * JPEG to TRgbImage and back, and the limit on picture sizes. MakeBitmap builds BMP files byte by
 * byte from a picture and a TLayout, so DecodeBitmap is measured against a writer that does not go
 * through EncodeBitmap. The error tests hand over damaged files and expect EImageError. BMP pixels
 * must come back exactly, JPEG pixels only closely.
 */
#include "server/calls/uCompanyLogoImage.h"

#include "protocol/uCvBitmap.h"
#include "server/calls/tests/PictureDifference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace protocol;
using namespace server;

namespace {

// Writes the low bytes of the value, lowest first, as BMP fields are stored: 0x804020 in 3 bytes
// becomes 20 40 80. Nothing checks the range, so the string must already reach to at + size.
void Put(std::string &bytes, std::size_t at, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Pixels of 3 x 2 (rows of 3 pixels need padding at every depth).
TRgbImage SixColours()
{
    // Top row red, green, blue; bottom row white, black and a brown whose three parts all differ,
    // so swapped colours or rows cannot compare equal.
    return {3, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 64, 32}};
}

// The rows differ and the lower one is not symmetric, so a flipped or mirrored picture shows even
// with one bit per pixel.
TRgbImage TwoColours()
{
    return {3, 2, {255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255}};
}

// How a test file lays out its headers and pixels.
struct TLayout {
    // 12 is the core header with its 16-bit sizes; 40 is the common header; 108 and 124 are longer
    // ones that have room for the masks inside.
    std::uint32_t InfoSize = 40;
    int Bits = 24;
    bool TopDown = false;
    // 32 bits: masks of red, green and blue (bit fields); none: the plain layout.
    std::vector<std::uint32_t> Masks;
};

// A BMP file of the image in the layout, written by the format's rules.
std::string MakeBitmap(const TRgbImage &image, const TLayout &layout)
{
    const bool core = layout.InfoSize == 12;
    std::vector<std::uint32_t> palette; // 0xRRGGBB
    // The pixel as 0xRRGGBB; 128, 64, 32 gives 0x804020. Put then stores it as blue, green, red.
    const auto colourAt = [&](int x, int y) {
        const std::uint8_t *p = &image.Pixels[(y * image.Width + x) * 3];
        return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    };
    // The palette takes the colours in the order they first appear. The picture must not have more
    // of them than the depth can number, which is why the 1-bit cases use TwoColours.
    if (layout.Bits <= 8)
        for (int y = 0; y < image.Height; ++y)
            for (int x = 0; x < image.Width; ++x)
                if (std::find(palette.begin(), palette.end(), colourAt(x, y)) == palette.end())
                    palette.push_back(colourAt(x, y));
    const std::size_t entry = core ? 3 : 4;
    // Only after a 40-byte header do the masks take up 12 bytes of their own; a longer header
    // already counts them in its size.
    const std::size_t masksSize = layout.Masks.empty() || layout.InfoSize != 40 ? 0 : 12;
    const std::size_t offset = 14 + layout.InfoSize + masksSize + palette.size() * entry;
    // Rows are rounded up to whole groups of 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) /
    // 32 = 3 groups, so 12 bytes.
    const std::size_t rowBytes = (image.Width * layout.Bits + 31) / 32 * 4;
    // Filled with zeros, so padding and unset header fields need no writing, and palette indexes
    // can be ORed in bit by bit.
    std::string bmp(offset + rowBytes * image.Height, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    Put(bmp, 2, static_cast<std::uint32_t>(bmp.size()), 4);
    Put(bmp, 10, static_cast<std::uint32_t>(offset), 4);
    Put(bmp, 14, layout.InfoSize, 4);
    if (core) {
        Put(bmp, 18, image.Width, 2);
        Put(bmp, 20, image.Height, 2);
        Put(bmp, 22, 1, 2);
        Put(bmp, 24, layout.Bits, 2);
    } else {
        Put(bmp, 18, image.Width, 4);
        // A negative height marks rows stored from the top down; -2 is written as 0xfffffffe.
        Put(bmp, 22, static_cast<std::uint32_t>(layout.TopDown ? -image.Height : image.Height), 4);
        Put(bmp, 26, 1, 2);
        Put(bmp, 28, layout.Bits, 2);
        Put(bmp, 30, layout.Masks.empty() ? 0 : 3, 4);
        // Tells the reader that the palette is shorter than the depth allows, 6 entries instead of
        // 256 at 8 bits. The core header has no such field, so there only the pixel offset shows
        // where the palette ends.
        Put(bmp, 46, static_cast<std::uint32_t>(palette.size()), 4);
        // Offset 54 is right for both kinds of header: just behind one of 40 bytes, or inside a
        // longer one.
        for (std::size_t i = 0; i < layout.Masks.size(); ++i)
            Put(bmp, 54 + 4 * i, layout.Masks[i], 4);
    }
    for (std::size_t i = 0; i < palette.size(); ++i)
        Put(bmp, 14 + layout.InfoSize + masksSize + i * entry, palette[i], 3); // blue, green, red
    for (int y = 0; y < image.Height; ++y) {
        // Bottom-up files start with the last row: of two rows, y = 0 lies one rowBytes after the
        // offset.
        const std::size_t row = offset + (layout.TopDown ? y : image.Height - 1 - y) * rowBytes;
        for (int x = 0; x < image.Width; ++x) {
            const std::uint32_t colour = colourAt(x, y);
            if (layout.Bits <= 8) {
                const auto index = static_cast<std::uint32_t>(
                    std::find(palette.begin(), palette.end(), colour) - palette.begin());
                // The leftmost pixel takes the highest bits of a byte. At 4 bits, x = 1 starts at
                // bit 4 and is shifted by 0, and x = 2 goes to the next byte, shifted by 4.
                const std::size_t bit = x * layout.Bits;
                bmp[row + bit / 8] = static_cast<char>(static_cast<unsigned char>(bmp[row + bit / 8]) |
                                                       index << (8 - layout.Bits - bit % 8));
            } else if (layout.Bits == 24) {
                Put(bmp, row + x * 3, colour, 3);
            } else if (layout.Masks.empty()) {
                // The fourth byte is set to 0xff, so a decoder that took it for a colour would
                // fail the comparison.
                Put(bmp, row + x * 4, colour | 0xff000000, 4);
            } else {
                // Each colour's top bits under its mask.
                std::uint32_t pixel = 0;
                for (int c = 0; c < 3; ++c) {
                    const std::uint32_t mask = layout.Masks[c];
                    // A mask needs at least one bit, as the count of trailing zeros is undefined
                    // for 0, and at most 8, or the shift below turns negative. For 0x7c00 the
                    // shift is 10 and bits is 5, so 255 becomes 31 and lands as 0x7c00.
                    const int shift = __builtin_ctz(mask), bits = __builtin_popcount(mask);
                    const std::uint32_t value = colour >> (16 - 8 * c) & 0xff;
                    pixel |= (value >> (8 - bits)) << shift;
                }
                Put(bmp, row + x * 4, pixel, 4);
            }
        }
    }
    return bmp;
}

struct TDecodeCase {
    const char *Name;
    TRgbImage Image;
    TLayout Layout;
};

TEST(CompanyLogoImage, DecodesEveryUncompressedLayout)
{
    // The first set of bit fields puts red in the lowest byte, where the plain layout has blue, so
    // ignoring the masks would swap the two.
    const std::vector<TDecodeCase> cases = {
        {"1 bit", TwoColours(), {.Bits = 1}},
        {"1 bit, core header", TwoColours(), {.InfoSize = 12, .Bits = 1}},
        {"4 bits", SixColours(), {.Bits = 4}},
        {"8 bits", SixColours(), {.Bits = 8}},
        {"8 bits, core header", SixColours(), {.InfoSize = 12, .Bits = 8}},
        {"8 bits, top-down", SixColours(), {.Bits = 8, .TopDown = true}},
        {"24 bits", SixColours(), {}},
        {"24 bits, core header", SixColours(), {.InfoSize = 12}},
        {"24 bits, top-down", SixColours(), {.TopDown = true}},
        {"24 bits, version 5 header", SixColours(), {.InfoSize = 124}},
        {"32 bits", SixColours(), {.Bits = 32}},
        {"32 bits, top-down", SixColours(), {.Bits = 32, .TopDown = true}},
        {"32 bits, bit fields", SixColours(), {.Bits = 32, .Masks = {0xff, 0xff00, 0xff0000}}},
        {"32 bits, bit fields in a version 4 header", SixColours(),
         {.InfoSize = 108, .Bits = 32, .Masks = {0xff000000, 0xff0000, 0xff00}}},
    };
    for (const TDecodeCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(DecodeBitmap(MakeBitmap(c.Image, c.Layout)), c.Image);
    }
}

TEST(CompanyLogoImage, ColoursOfFewerBitsScaleToTheWholeRange)
{
    // 5 bits each under the masks of a 15-bit layout held in 32 bits.
    const TRgbImage image{2, 1, {255, 0, 255, 0, 255, 0}};
    // 255 is cut to 31 in 5 bits and must come back as 255; merely shifting it up again would give
    // 248.
    const TRgbImage decoded = DecodeBitmap(MakeBitmap(image, {.Bits = 32, .Masks = {0x7c00, 0x3e0, 0x1f}}));
    EXPECT_EQ(decoded, image);
}

TEST(CompanyLogoImage, AWrittenBitmapIsA24BitFileThatReadsBack)
{
    const std::string bmp = EncodeBitmap(SixColours());
    EXPECT_EQ(bmp.size(), 54u + 2 * 12) << "rows padded to 12 bytes";
    EXPECT_EQ(CvBitmapFileLength(bmp), bmp.size());
    EXPECT_EQ(bmp[28], 24);
    // The bottom row comes first: white in blue, green, red order.
    EXPECT_EQ(bmp.substr(54, 3), "\xff\xff\xff");
    // The length is given because the literal begins with zero bytes, at which a plain C string
    // would end.
    EXPECT_EQ(bmp.substr(54 + 12, 3), std::string("\0\0\xff", 3)) << "red, top left";
    EXPECT_EQ(DecodeBitmap(bmp), SixColours());
}

TEST(CompanyLogoImage, BadBitmapsRaiseAnError)
{
    const std::string good = MakeBitmap(SixColours(), {});
    // Overwrites one field of a copy of the valid file: 10 is the pixel offset, 14 the header
    // length, 18 the width, 22 the height, 28 the depth and 30 the compression.
    const auto with = [&](std::size_t at, std::uint32_t value, int size = 4) {
        std::string bmp = good;
        Put(bmp, at, value, size);
        return bmp;
    };
    const std::vector<std::pair<const char *, std::string>> cases = {
        {"one byte of pixels short", good.substr(0, good.size() - 1)},
        {"more rows than the file holds", with(22, 3)},
        {"wider than the file holds", with(18, 1000)},
        {"no width", with(18, 0)},
        {"no height", with(22, 0)},
        {"absurd width and height", with(18, 0x7fffffff).replace(22, 4, "\xff\xff\xff\x7f")},
        {"run-length compression", with(30, 1)},
        {"16 bits per pixel", with(28, 16, 2)},
        {"pixels inside the headers", with(10, 20)},
        {"an unknown header", with(14, 30)},
        {"a header of no known version", with(14, 44)},
        {"a header longer than the file", with(14, 124).substr(0, 60)},
        {"not a BMP file", "PK" + good.substr(2)},
        {"a mask of two runs", MakeBitmap(SixColours(), {.Bits = 32, .Masks = {0xf0f, 0xf000, 0xff0000}})},
    };
    for (const auto &[name, bmp] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(DecodeBitmap(bmp), EImageError);
    }
}

TEST(CompanyLogoImage, PicturesAreBoundByWhatTheProtocolCarries)
{
    // 54 + 3072 x 5461 bytes fit into 16 MiB; one row more does not.
    EXPECT_NO_THROW(CheckImageSize(1024, 5461));
    // 5461 rows make 16,776,246 of 16,777,216 bytes; the 970 left over are less than a row of
    // 3072.
    EXPECT_THROW(CheckImageSize(1024, 5462), EImageError);
    EXPECT_THROW(CheckImageSize(0, 1), EImageError);
    EXPECT_THROW(CheckImageSize(1, -1), EImageError);
}

// Blocks of one colour each, which JPEG keeps close.
TRgbImage Blocks(int width, int height)
{
    TRgbImage image{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Squares of 16 pixels numbered along the diagonals: red alternates with each number,
            // green is high on every third, so neighbouring squares differ.
            const int block = x / 16 + y / 16;
            image.Pixels.push_back(static_cast<std::uint8_t>(block % 2 ? 220 : 30));
            image.Pixels.push_back(static_cast<std::uint8_t>(block % 3 ? 40 : 200));
            image.Pixels.push_back(static_cast<std::uint8_t>(120));
        }
    return image;
}

TEST(CompanyLogoImage, JpegKeepsTheSizeAndTheColoursClose)
{
    // 33 rows leave a single row beyond the last full block of 8, so the file has to carry the
    // true height.
    const TRgbImage image = Blocks(48, 33);
    const std::string jpeg = EncodeJpeg(image);
    // Ends the test on a file too short for the checks below, where size() - 2 could wrap around.
    ASSERT_GE(jpeg.size(), 4u);
    EXPECT_EQ(jpeg.substr(0, 2), "\xff\xd8");
    EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xff\xd9");
    const TRgbImage decoded = DecodeJpeg(jpeg);
    EXPECT_EQ(decoded.Width, 48);
    EXPECT_EQ(decoded.Height, 33);
    ASSERT_EQ(decoded.Pixels.size(), image.Pixels.size());
    // Lossy, but a swapped colour or a flipped row would be far off.
    EXPECT_LE(MeanDifference(decoded, image), 10);
}

TEST(CompanyLogoImage, BadJpegFilesRaiseAnErrorAndTheProcessGoesOn)
{
    const std::string jpeg = EncodeJpeg(Blocks(32, 32));
    std::string noImage = jpeg;
    // Byte 2 stays 0xff, so the file now reads as start marker followed at once by end marker.
    noImage[3] = '\xd9'; // the end marker in place of the first segment
    const std::vector<std::pair<const char *, std::string>> cases = {
        {"empty", ""},
        {"not a JPEG file", "BM not a picture at all"},
        {"the start marker alone", jpeg.substr(0, 2)},
        {"cut inside the headers", jpeg.substr(0, 40)},
        {"ending before its image", noImage},
    };
    for (const auto &[name, file] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(DecodeJpeg(file), EImageError);
    }
    EXPECT_EQ(DecodeJpeg(jpeg).Width, 32) << "the decoder still works after the failures";
}

} // namespace
