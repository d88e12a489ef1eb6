// Company logos as clients upload them (BMP files) and as the image folder
// holds them (JPEG files): each input goes to both decoders, and a picture
// either decodes raises the conversion error and nothing else.

#include "fuzz/FuzzSupport.h"
#include "protocol/uCvBitmap.h"
#include "server/calls/uCompanyLogoImage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace protocol;
using namespace server;

namespace {

void RequireWhole(const TRgbImage &image)
{
    Require(image.Width > 0 && image.Height > 0, "a decoded picture has pixels");
    Require(image.Pixels.size() == static_cast<std::size_t>(image.Width) * image.Height * 3,
            "three bytes for every pixel");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    try {
        const TRgbImage image = DecodeBitmap(input);
        RequireWhole(image);
        // What the server answers for it must travel and read back the same.
        const std::string bmp = EncodeBitmap(image);
        Require(CvBitmapFileLength(bmp) == bmp.size(), "a written bitmap is one whole BMP file");
        Require(DecodeBitmap(bmp) == image, "a written bitmap reads back the same");
    } catch (const EImageError &) {
    }
    try {
        const TRgbImage image = DecodeJpeg(input);
        RequireWhole(image);
        Require(CvBitmapFileLength(EncodeBitmap(image)) > 0, "a decoded JPEG travels as a bitmap");
    } catch (const EImageError &) {
    }
    return 0;
}
