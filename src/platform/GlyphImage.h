// The image of one glyph as the text kit keeps it: the glyph's coverage
// turned into straight (not premultiplied) RGBA by the font's three effects,
// composed back to front with "over":
//   shadow  - the glyph with its outline, blurred, offset right and down, in
//             the shadow colour (only when the shadow colour's alpha is > 0);
//   outline - the glyph grown by the border width with round joins and caps,
//             in the border colour (only when the border width is > 0);
//   fill    - the glyph's coverage in the fill colour: RGB = round(255 x
//             colour), alpha = coverage x round(255 x colour alpha) / 256.
// Every image keeps GlyphPadding fully transparent pixels on each side
// beyond the reach of outline and blur, so a scaled glyph never samples a
// neighbour on its glyph page. Transparent pixels carry the colour of the
// bottom layer, so linear filtering shows no dark fringe.
#pragma once

#include <cstdint>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

namespace halvyn {

// Transparent pixels around the outermost pixel an effect can reach.
constexpr int GlyphPadding = 2;

// The effects of one font, in bytes and text pixels.
struct TGlyphEffects {
  uint8_t Fill[4] = {255, 255, 255, 255};  // R, G, B, A: round(255 x channel)
  bool AntiAliased = true;                  // false: coverage is 0 or 255
  int BorderWidth = 0;                      // outline width, text pixels; 0 = none
  uint8_t Border[4] = {0, 0, 0, 255};
  bool Shadow = false;                      // false: no shadow layer at all
  uint8_t ShadowColor[4] = {0, 0, 0, 255};
  float ShadowRadius = 0;                   // blur radius, text pixels; <= 0 = sharp
  int ShadowOffset = 0;                     // shift right and down, text pixels
};

struct TGlyphImage {
  int Width = 0, Height = 0; // pixels, padding included; 0 = nothing to draw
  int Left = 0, Top = 0;     // top-left pixel relative to the pen on the baseline, x right, y down
  bool TooLarge = false;     // the image would exceed the largest allowed side and was dropped
  std::vector<uint8_t> Rgba; // Width x Height pixels, rows top first
};

// Builds the image of an outline (or bitmap) glyph; the glyph is left as it
// is. An image whose side would exceed maxSide is not made (TooLarge).
TGlyphImage MakeGlyphImage(FT_Library library, FT_Glyph glyph, const TGlyphEffects& effects,
                           int maxSide);

// How many pixels a blur of this radius spreads a pixel in each direction.
// The kernel is a Gaussian with sigma = radius / 2 cut at 3 sigma; from a
// radius of 10 on, three box passes of about the same sigma stand in for it,
// so that wide shadows cost the same per pixel as narrow ones.
int BlurExtent(float radius);

// Blurs a plane of width x height values in place; values beyond the plane
// count as 0, and the total is kept when nothing reaches the plane's edge.
void BlurPlane(std::vector<float>& plane, int width, int height, float radius);

} // namespace halvyn
