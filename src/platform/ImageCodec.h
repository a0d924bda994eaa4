// Decoding picture files (BMP, PNG, JPEG) into 24-bit pictures. The file type
// is told by its first two bytes, as the media library does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/Bitmap.h"

namespace halvyn {

enum class TImageType { Unknown, BMP, PNG, JPEG };

// "BM" is a BMP file, 0x89 0x50 a PNG file, 0xFF 0xD8 a JPEG file.
TImageType SniffImageType(const uint8_t* data, size_t size);

// The whole file decoded, alpha dropped; nothing when it cannot be decoded.
std::optional<TBitmap> DecodeImage(const uint8_t* data, size_t size);

} // namespace halvyn
