#pragma once

#include "KroShare/uKroExceptions.h"
#include "protocol/uProtocolNamespace.h"

#include <cstddef>
#include <string_view>

namespace protocol {

// A bitmap travels as one BMP file whose own file header gives its length.
// Only the headers are checked here; the pixels are the business of whoever
// shows the picture.

KRO_DECLARE_EXCEPTION(EInvalidGraphic, Exception);

// The largest BMP file the codec carries.
inline constexpr std::size_t CvMaxBitmapBytes = 16u * 1024 * 1024;

// The length of the BMP file at the start of the bytes, from its file header.
// Raises EInvalidGraphic when the headers are not those of a BMP file or the
// length exceeds CvMaxBitmapBytes; the bytes may hold more than the file.
std::size_t CvBitmapFileLength(std::string_view bytes);

} // namespace protocol
