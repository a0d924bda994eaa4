// Colour conversions (a stored format) and the small integer helpers.
#include <gtest/gtest.h>

#include "render/UHelpers.h"

using namespace halvyn;

// The cases show the text form: a '$', then alpha, red, green and blue as two upper-case hex
// digits each. Each channel is scaled by 255 and truncated, not rounded: 0.5 gives 127.5, which
// becomes 127 = 7F, never 80.
TEST(ColourText, WritesTruncatedBytesInAlphaRedGreenBlueOrder) {
  const std::pair<TRGBA, const char*> cases[] = {
      {RGBA(1, 1, 1, 1), "$FFFFFFFF"},
      {RGBA(0, 0, 0, 1), "$FF000000"},
      {RGBA(0.5f, 0, 0, 1), "$FF7F0000"},
      {RGBA(0, 0, 1, 0), "$000000FF"},
      {RGBA(0, 1, 0, 0.5f), "$7F00FF00"},
      {TRGBA{0, 0, 0, 0}, "$00000000"},
  };
  for (const auto& [colour, text] : cases)
    EXPECT_EQ(RGBAToText(colour), text);
}

TEST(ColourText, ReadsBackEveryByteUnchanged) {
  const TRGBA grey = TextToRGBA("$FFAAAAAA");
  // Exact equality with 170/255 shows that reading divides each byte by 255 with no rounding step.
  // This is what lets the bytes survive the truncating write back unchanged.
  EXPECT_EQ(grey.R, 170 / 255.0);
  EXPECT_EQ(grey.G, 170 / 255.0);
  EXPECT_EQ(grey.B, 170 / 255.0);
  EXPECT_EQ(grey.A, 1.0);
  EXPECT_EQ(RGBAToText(grey), "$FFAAAAAA");
  // Across the 256 passes each channel takes every byte value once. Blue does too, because
  // multiplying by the odd number 7 modulo 256 only reorders 0..255.
  for (int k = 0; k < 256; ++k) {
    // Ten characters hold the '$', eight hex digits and the terminating null.
    char text[10];
    std::snprintf(text, sizeof text, "$%02X%02X%02X%02X", k, 255 - k, k, (k * 7) & 0xFF);
    EXPECT_EQ(RGBAToText(TextToRGBA(text)), text);
  }
  const TRGBA clear = TextToRGBA("$00000000");
  EXPECT_EQ(clear.A, 0.0);
  EXPECT_EQ(clear.R, 0.0);
}

TEST(ColourText, OtherIntegerFormsAndGarbage) {
  // Other integer forms are also accepted. Plain decimal 255 lands in the lowest byte, which is
  // blue. "-1" sets all 32 bits. A 0x prefix and lower-case digits after '$' read the same as the
  // '$' form.
  EXPECT_EQ(RGBAToText(TextToRGBA("255")), "$000000FF");
  EXPECT_EQ(RGBAToText(TextToRGBA("-1")), "$FFFFFFFF");
  EXPECT_EQ(RGBAToText(TextToRGBA("0xFF102030")), "$FF102030");
  EXPECT_EQ(RGBAToText(TextToRGBA("$ff102030")), "$FF102030");
  // Each of these must throw EConvertError: the empty text, a bare '$', a word, nine hex digits, a
  // non-hex digit, 2^32 (one past 32 bits) and a trailing space.
  for (const char* bad : {"", "$", "red", "$FFFFFFFFF", "$12G4", "4294967296", "12 "})
    EXPECT_THROW(TextToRGBA(bad), EConvertError) << bad;
}

TEST(WindowsColour, RedInTheLowestByte) {
  // In a TColor red sits in the lowest byte, so 0x0000FF is pure red.
  const TRGBA red = ColorToRGBA(0x0000FF, 1);
  EXPECT_EQ(red.R, 1.0);
  EXPECT_EQ(red.G, 0.0);
  EXPECT_EQ(red.B, 0.0);
  EXPECT_EQ(red.A, 1.0);
  EXPECT_EQ(RGBAToColor(red), 0x0000FFu);
  for (TColor c : {0x123456u, 0xFFFFFFu, 0x000000u, 0x80FF01u})
    EXPECT_EQ(RGBAToColor(ColorToRGBA(c, 0.3f)), c);
  // The channels truncate here as in the text form: 0.5 gives 7F in each byte.
  EXPECT_EQ(RGBAToColor(RGBA(0.5f, 0.5f, 0.5f, 1)), 0x7F7F7Fu);
}

TEST(Blend, WeightsAndAlphas) {
  const TRGBA red{1, 0, 0, 1}, blue{0, 0, 1, 1}, halfBlue{0, 0, 1, 0.5};
  const TRGBA a = Blend(red, blue, 0.75, 0.25);
  EXPECT_DOUBLE_EQ(a.R, 0.75);
  EXPECT_DOUBLE_EQ(a.G, 0.0);
  EXPECT_DOUBLE_EQ(a.B, 0.25);
  EXPECT_DOUBLE_EQ(a.A, 1.0);
  // Each colour counts with its own alpha. Blue: 0.5 * 1 * 0.5 = 0.25. Red: 0.5 * 1 * 1 = 0.5.
  // Alpha: 0.5 * 1 + 0.5 * 0.5 = 0.75.
  const TRGBA b = Blend(red, halfBlue, 0.5, 0.5);
  EXPECT_DOUBLE_EQ(b.A, 0.75);
  EXPECT_DOUBLE_EQ(b.B, 0.25);
  EXPECT_DOUBLE_EQ(b.R, 0.5);
}

TEST(IntegerHelpers, NextPow2RangesAndClamp) {
  // NextPow2 never returns less than 32, even for -5, 0 and 1. Exact powers stay as they are, and
  // 33 rises to 64.
  const std::pair<int, int> pow2[] = {{-5, 32}, {0, 32}, {1, 32}, {32, 32}, {33, 64}, {640, 1024}, {1024, 1024},
                                      {1025, 2048}};
  for (const auto& [n, expected] : pow2)
    EXPECT_EQ(NextPow2(n), expected) << n;
  // InRange takes the upper bound before the lower one, and both bounds are inclusive: 16 and 0
  // pass, 17 and -1 fail.
  EXPECT_TRUE(InRange(16, 16, 0));
  EXPECT_FALSE(InRange(17, 16, 0));
  EXPECT_TRUE(InRange(0, 16, 0));
  EXPECT_FALSE(InRange(-1, 16, 0));
  // Clamp takes its bounds in the same order as InRange: value, upper, lower.
  EXPECT_EQ(Clamp(-3, 13, 0), 0);
  EXPECT_EQ(Clamp(14, 13, 0), 13);
  EXPECT_EQ(Clamp(5, 13, 0), 5);
  EXPECT_EQ(Max(-1, 2), 2);
  EXPECT_EQ(Min(-1, 2), -1);
  // The dot product here is 1 * 3 + 2 * (-4) = -5.
  EXPECT_DOUBLE_EQ(Dot(Vec2(1, 2), Vec2(3, -4)), -5.0);
}
