/*
 * Decodes a BMP, PNG or JPEG file held in memory into a 24-bit TBitmap. The type, chosen from the
 * first two bytes, is passed to the loader as the format name; the result is converted to BGR888
 * and copied row by row.
 */
#include "platform/ImageCodec.h"

#include <QImage>

#include <cstring>

namespace halvyn {

TImageType SniffImageType(const uint8_t* data, size_t size) {
  if (size < 2)
    return TImageType::Unknown;
  if (data[0] == 0x42 && data[1] == 0x4D)
    return TImageType::BMP;
  if (data[0] == 0x89 && data[1] == 0x50)
    return TImageType::PNG;
  if (data[0] == 0xFF && data[1] == 0xD8)
    return TImageType::JPEG;
  return TImageType::Unknown;
}

std::optional<TBitmap> DecodeImage(const uint8_t* data, size_t size) {
  const TImageType type = SniffImageType(data, size);
  // The length is capped because loadFromData takes an int.
  if (type == TImageType::Unknown || size > static_cast<size_t>(INT32_MAX))
    return std::nullopt;
  const char* format = type == TImageType::BMP ? "BMP" : type == TImageType::PNG ? "PNG" : "JPEG";
  QImage image;
  if (!image.loadFromData(data, static_cast<int>(size), format) || image.isNull())
    return std::nullopt;
  // BGR888 keeps the bytes in the order the textures take them.
  image = image.convertToFormat(QImage::Format_BGR888);
  TBitmap bitmap(image.width(), image.height());
  // Rows are copied one at a time because QImage scanlines are padded to 4-byte multiples: a
  // 5-pixel row has 15 bytes of pixels in a 16-byte scanline.
  for (int32_t y = 0; y < bitmap.Height; ++y)
    std::memcpy(bitmap.Row(y), image.constScanLine(y), static_cast<size_t>(bitmap.Width) * 3);
  return bitmap;
}

} // namespace halvyn
