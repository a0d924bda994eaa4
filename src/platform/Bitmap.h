// A plain 24-bit picture in memory (blue-green-red bytes, first row = top) and
// its BMP file form, as thumbnails are stored.
//
// BMP file written here (little-endian):
//   offset size  content
//   0      2     "BM"
//   2      4     file size in bytes (= the length of the whole file)
//   6      4     reserved, 0
//   10     4     offset of the pixel rows, 54
//   14     40    info header: size 40, width, height (positive: rows bottom-up),
//                planes 1, 24 bits per pixel, no compression, image size,
//                2835 x 2835 pixels per metre, no palette
//   54     ...   rows bottom-up, 3 bytes per pixel, each row padded to 4 bytes
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace halvyn {

struct TBitmap {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Pixels; // Width * Height * 3 bytes, blue-green-red, top row first

  TBitmap() = default;
  TBitmap(int32_t width, int32_t height);
  uint8_t* Row(int32_t y) { return Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(Width) * 3; }
  const uint8_t* Row(int32_t y) const {
    return Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(Width) * 3;
  }
  bool Empty() const { return Width <= 0 || Height <= 0; }
};

// The top-left width x height part of the picture (clipped to it).
TBitmap Crop(const TBitmap& source, int32_t width, int32_t height);
// The picture stretched to the size without keeping its aspect, each target
// pixel the average of the source pixels it covers.
TBitmap Stretch(const TBitmap& source, int32_t width, int32_t height);

std::vector<uint8_t> EncodeBMP(const TBitmap& bitmap);

// The length of the BMP file that starts at data, from its file header; 0 when
// the bytes are no BMP file header or the size is below the headers' size.
uint32_t BMPFileSize(const uint8_t* data, size_t available);
// Decodes a whole BMP file of 24 or 32 bits per pixel without compression,
// bottom-up or top-down; nothing for any other form or for lying sizes.
std::optional<TBitmap> DecodeBMP(const uint8_t* data, size_t size);

} // namespace halvyn
