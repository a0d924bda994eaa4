// Colour and geometry helpers shared by the content model, the renderer and
// the windows. No state.
//
// The colour text form "$AARRGGBB" (eight upper-case hexadecimal digits in the
// byte order alpha, red, green, blue) is the stored form of every colour, so
// its conversions are part of the stored format: channels become bytes by
// truncation (0.5 gives 0x7F), and a channel that came from a byte k converts
// back to exactly k.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace halvyn {

// A colour of four doubles, 0 = none, 1 = full; not clamped here.
struct TRGBA {
  double R = 0, G = 0, B = 0, A = 0;
};

// A point or direction in the unit square.
struct TVec2 {
  double X = 0, Y = 0;
};

// A window toolkit colour value, laid out 0x00BBGGRR.
using TColor = uint32_t;

// Raised by TextToRGBA for a text that is no integer.
class EConvertError : public std::runtime_error {
public:
  explicit EConvertError(const std::string& what) : std::runtime_error(what) {}
};

TRGBA RGBA(float r, float g, float b, float a);
TRGBA ColorToRGBA(TColor color, float alpha);
TColor RGBAToColor(const TRGBA& c);
std::string RGBAToText(const TRGBA& c);
// Reads "$AARRGGBB" (also "0x" hexadecimal and decimal, keeping the 32-bit
// pattern); raises EConvertError for anything else.
TRGBA TextToRGBA(const std::string& text);
// f1 = w1 * c1.A, f2 = w2 * c2.A; each colour channel is f1*c1 + f2*c2
// (premultiplied, not divided back) and alpha is f1 + f2.
TRGBA Blend(const TRGBA& c1, const TRGBA& c2, double w1, double w2);

TVec2 Vec2(double x, double y);
double Dot(const TVec2& a, const TVec2& b);

// The smallest power of two >= n, never below 32.
int32_t NextPow2(int32_t n);
// A double read from a library as an integer: trunc(value) inside
// low..high, the nearer bound beyond it, 0 (or the bound nearer to 0) for
// NaN. A stored NaN or 1e300 never reaches a plain conversion.
int32_t TruncClamped(double value, int32_t low, int32_t high);
int32_t Max(int32_t a, int32_t b);
int32_t Min(int32_t a, int32_t b);
// low <= v <= high; note that the upper bound comes first.
bool InRange(int32_t v, int32_t high, int32_t low);
// low when v < low, else high when v > high, else v; upper bound first.
int32_t Clamp(int32_t v, int32_t high, int32_t low);

} // namespace halvyn
