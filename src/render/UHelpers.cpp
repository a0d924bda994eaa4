#include "render/UHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace halvyn {

TRGBA RGBA(float r, float g, float b, float a) { return {r, g, b, a}; }

TRGBA ColorToRGBA(TColor color, float alpha) {
  TRGBA c;
  c.R = static_cast<float>((color & 0xFF) / 255.0);
  c.G = static_cast<float>(((color >> 8) & 0xFF) / 255.0);
  c.B = static_cast<float>(((color >> 16) & 0xFF) / 255.0);
  c.A = alpha;
  return c;
}

namespace {
// trunc(255 * channel), keeping only the low 8 bits as the stored form does.
uint32_t ChannelByte(double channel) {
  // A channel out of any sensible range (a NaN or 1e300 from a library)
  // must not reach the conversion: it would be undefined.
  const double scaled = 255.0 * channel;
  if (!(std::fabs(scaled) < 9.0e18))
    return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(scaled)) & 0xFF;
}
} // namespace

TColor RGBAToColor(const TRGBA& c) {
  return ChannelByte(c.R) | (ChannelByte(c.G) << 8) | (ChannelByte(c.B) << 16);
}

std::string RGBAToText(const TRGBA& c) {
  const uint32_t value =
      (ChannelByte(c.A) << 24) | (ChannelByte(c.R) << 16) | (ChannelByte(c.G) << 8) | ChannelByte(c.B);
  char text[10];
  std::snprintf(text, sizeof text, "$%08X", value);
  return text;
}

namespace {
// The integer conversion of colour texts: "$" or "0x" hexadecimal, or decimal
// with an optional sign; the value must fit 32 bits as signed or unsigned.
uint32_t TextToInt32Pattern(const std::string& text) {
  const auto fail = [&]() { return EConvertError("\"" + text + "\" is an invalid integer"); };
  size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size())
    throw fail();
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const char ch = text[i];
    int digit;
    if (ch >= '0' && ch <= '9')
      digit = ch - '0';
    else if (base == 16 && ch >= 'a' && ch <= 'f')
      digit = ch - 'a' + 10;
    else if (base == 16 && ch >= 'A' && ch <= 'F')
      digit = ch - 'A' + 10;
    else
      throw fail();
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    if (value > 0xFFFFFFFFull)
      throw fail();
  }
  if (negative) {
    if (value > 0x80000000ull)
      throw fail();
    return static_cast<uint32_t>(-static_cast<int64_t>(value));
  }
  if (base == 10 && value > 0x7FFFFFFFull)
    throw fail();
  return static_cast<uint32_t>(value);
}
} // namespace

TRGBA TextToRGBA(const std::string& text) {
  const uint32_t v = TextToInt32Pattern(text);
  TRGBA c;
  c.B = (v & 0xFF) / 255.0;
  c.G = ((v >> 8) & 0xFF) / 255.0;
  c.R = ((v >> 16) & 0xFF) / 255.0;
  c.A = ((v >> 24) & 0xFF) / 255.0;
  return c;
}

TRGBA Blend(const TRGBA& c1, const TRGBA& c2, double w1, double w2) {
  const double f1 = w1 * c1.A;
  const double f2 = w2 * c2.A;
  // Alpha combines like the weights themselves (f1 + f2): weighting it by
  // alpha once more would square it.
  return {f1 * c1.R + f2 * c2.R, f1 * c1.G + f2 * c2.G, f1 * c1.B + f2 * c2.B, f1 + f2};
}

TVec2 Vec2(double x, double y) { return {x, y}; }

double Dot(const TVec2& a, const TVec2& b) { return a.X * b.X + a.Y * b.Y; }

int32_t NextPow2(int32_t n) {
  int64_t v = 32;
  while (v < n)
    v *= 2;
  return v > 0x40000000 ? 0x40000000 : static_cast<int32_t>(v);
}

int32_t TruncClamped(double value, int32_t low, int32_t high) {
  if (std::isnan(value))
    return std::clamp<int32_t>(0, low, high);
  if (value <= low)
    return low;
  if (value >= high)
    return high;
  return static_cast<int32_t>(std::trunc(value));
}

int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
bool InRange(int32_t v, int32_t high, int32_t low) { return low <= v && v <= high; }

int32_t Clamp(int32_t v, int32_t high, int32_t low) {
  if (v < low)
    return low;
  if (v > high)
    return high;
  return v;
}

} // namespace halvyn
