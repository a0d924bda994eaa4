/*
 * Holds images as three bytes per pixel, row after row, and converts them. Crop keeps the top-left
 * corner, and Stretch resizes with a box filter. EncodeBMP writes uncompressed 24-bit Windows BMP
 * data, and DecodeBMP reads uncompressed 24- or 32-bit BMP data. Header fields are little-endian,
 * written by Put16 and Put32 and read by Get16 and Get32 regardless of the machine's byte order.
 */
#include "platform/Bitmap.h"

#include <algorithm>
#include <cstring>

namespace halvyn {
namespace {

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

constexpr uint32_t HeadersSize = 14 + 40;

} // namespace

TBitmap::TBitmap(int32_t width, int32_t height)
    : Width(std::max(width, 0)), Height(std::max(height, 0)),
      Pixels(static_cast<size_t>(Width) * static_cast<size_t>(Height) * 3, 0) {}

TBitmap Crop(const TBitmap& source, int32_t width, int32_t height) {
  // Sizes are clamped to the source, so a crop never reads past its rows; asking for 500 wide of a
  // 300-wide source gives 300.
  TBitmap result(std::clamp(width, 0, source.Width), std::clamp(height, 0, source.Height));
  for (int32_t y = 0; y < result.Height; ++y)
    std::memcpy(result.Row(y), source.Row(y), static_cast<size_t>(result.Width) * 3);
  return result;
}

TBitmap Stretch(const TBitmap& source, int32_t width, int32_t height) {
  TBitmap result(width, height);
  if (source.Empty() || result.Empty())
    return result;
  // Box filter: each target pixel averages the block of source pixels it
  // covers, at least one.
  for (int32_t y = 0; y < result.Height; ++y) {
    // Products are taken in 64 bits so large sizes cannot overflow; shrinking 10 rows to 4, target
    // row 1 covers source rows 2 to 4 (y0 = 2, y1 = 5).
    const int32_t y0 = static_cast<int32_t>(static_cast<int64_t>(y) * source.Height / result.Height);
    // When enlarging, the span would be empty, so it is widened to one pixel; from 2 rows to 5,
    // target row 3 takes source row 1 alone.
    const int32_t y1 = std::max(y0 + 1, static_cast<int32_t>(static_cast<int64_t>(y + 1) * source.Height / result.Height));
    for (int32_t x = 0; x < result.Width; ++x) {
      const int32_t x0 = static_cast<int32_t>(static_cast<int64_t>(x) * source.Width / result.Width);
      const int32_t x1 = std::max(x0 + 1, static_cast<int32_t>(static_cast<int64_t>(x + 1) * source.Width / result.Width));
      uint32_t sum[3] = {0, 0, 0};
      for (int32_t sy = y0; sy < y1; ++sy) {
        const uint8_t* p = source.Row(sy) + static_cast<size_t>(x0) * 3;
        for (int32_t sx = x0; sx < x1; ++sx, p += 3)
          for (int c = 0; c < 3; ++c)
            sum[c] += p[c];
      }
      const uint32_t count = static_cast<uint32_t>((y1 - y0) * (x1 - x0));
      uint8_t* out = result.Row(y) + static_cast<size_t>(x) * 3;
      for (int c = 0; c < 3; ++c)
        out[c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
    }
  }
  return result;
}

std::vector<uint8_t> EncodeBMP(const TBitmap& bitmap) {
  // Each BMP row is padded to a multiple of four bytes; width 5 needs 15 bytes and is stored in
  // 16.
  const uint32_t rowBytes = (static_cast<uint32_t>(bitmap.Width) * 3 + 3) & ~3u;
  const uint32_t imageSize = rowBytes * static_cast<uint32_t>(bitmap.Height);
  std::vector<uint8_t> out;
  out.reserve(HeadersSize + imageSize);
  out.push_back('B');
  out.push_back('M');
  Put32(out, HeadersSize + imageSize);
  Put32(out, 0);
  Put32(out, HeadersSize);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(bitmap.Width));
  Put32(out, static_cast<uint32_t>(bitmap.Height));
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, imageSize);
  // Resolution in pixels per metre, about 72 per inch, for both axes.
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  // Rows are written bottom first, as the positive height in the header declares.
  for (int32_t y = bitmap.Height - 1; y >= 0; --y) {
    const uint8_t* row = bitmap.Row(y);
    out.insert(out.end(), row, row + static_cast<size_t>(bitmap.Width) * 3);
    out.resize(out.size() + (rowBytes - static_cast<uint32_t>(bitmap.Width) * 3), 0);
  }
  return out;
}

uint32_t BMPFileSize(const uint8_t* data, size_t available) {
  if (available < 14 || data[0] != 'B' || data[1] != 'M')
    return 0;
  const uint32_t size = Get32(data + 2);
  // A stated size smaller than the two headers is answered as 0, the same as no BMP at all.
  return size < HeadersSize ? 0 : size;
}

std::optional<TBitmap> DecodeBMP(const uint8_t* data, size_t size) {
  if (size < HeadersSize || data[0] != 'B' || data[1] != 'M')
    return std::nullopt;
  const uint32_t offset = Get32(data + 10);
  const uint32_t infoSize = Get32(data + 14);
  // The info header must be at least the 40-byte form and must fit in the data; larger forms are
  // accepted, and only their first 40 bytes are read.
  if (infoSize < 40 || 14 + static_cast<uint64_t>(infoSize) > size)
    return std::nullopt;
  const int32_t width = static_cast<int32_t>(Get32(data + 18));
  const int32_t rawHeight = static_cast<int32_t>(Get32(data + 22));
  const uint16_t bits = Get16(data + 28);
  const uint32_t compression = Get32(data + 30);
  const bool bitfields32 = compression == 3 && bits == 32; // plain 8-bit channels in the usual masks
  // INT32_MIN is refused because its negation, the top-down height, would not fit in 32 bits.
  if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN || (bits != 24 && bits != 32) ||
      (compression != 0 && !bitfields32))
    return std::nullopt;
  const bool topDown = rawHeight < 0;
  const int32_t height = topDown ? -rawHeight : rawHeight;
  const uint64_t bytesPerPixel = bits / 8;
  const uint64_t rowBytes = (static_cast<uint64_t>(width) * bytesPerPixel + 3) & ~3ull;
  // The 65535 limits and the 64-bit product keep every row read between offset and size.
  if (width > 65535 || height > 65535 || offset > size || rowBytes * static_cast<uint64_t>(height) > size - offset)
    return std::nullopt;
  TBitmap bitmap(width, height);
  for (int32_t y = 0; y < height; ++y) {
    // A negative stored height means rows are stored top first; otherwise the last stored row is
    // the top one.
    const int32_t sourceRow = topDown ? y : height - 1 - y;
    const uint8_t* in = data + offset + rowBytes * static_cast<uint64_t>(sourceRow);
    uint8_t* out = bitmap.Row(y);
    // Only the first three bytes of each stored pixel are copied, in stored order; the fourth byte
    // of a 32-bit pixel is skipped.
    for (int32_t x = 0; x < width; ++x, in += bytesPerPixel, out += 3) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
    }
  }
  return bitmap;
}

} // namespace halvyn
