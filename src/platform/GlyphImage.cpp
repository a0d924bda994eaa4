/*
 * Renders one FreeType glyph into an RGBA image, with an optional outline and blurred drop shadow.
 * MakeGlyphImage rasterises the fill and, given a border width, a stroked copy, then unites their
 * boxes. It widens that box by the shadow's offset and blur extent plus GlyphPadding, and sets
 * TooLarge when any side exceeds maxSide. Each layer becomes a float alpha plane over the box; the
 * shadow plane is the shifted union of fill and outline, blurred by BlurPlane. The layers are
 * composited shadow, outline, fill, and stored with straight alpha and a position relative to the
 * pen.
 */
#include "platform/GlyphImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include FT_STROKER_H

namespace halvyn {
namespace {

// From this radius on, three box passes replace the Gaussian kernel.
constexpr float BoxBlurFromRadius = 10.0f;

// Coverage of one layer, 0..255, placed relative to the pen (x right, y down).
struct TCoverage {
  // Left and Top locate the bitmap's top-left corner from the pen; Alpha holds Width * Height
  // bytes, row by row.
  int Left = 0, Top = 0, Width = 0, Height = 0;
  std::vector<uint8_t> Alpha;
  bool Empty() const { return Width <= 0 || Height <= 0; }
  // Reading 0 outside lets layers with different boxes be sampled over one common box.
  uint8_t At(int x, int y) const { // x, y relative to the pen
    x -= Left;
    y -= Top;
    if (x < 0 || y < 0 || x >= Width || y >= Height)
      return 0;
    return Alpha[static_cast<size_t>(y) * Width + x];
  }
};

struct TBox {
  // The coordinates are 64-bit, so adding widths, offsets and padding cannot overflow.
  int64_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0; // half-open
  bool Empty() const { return X1 <= X0 || Y1 <= Y0; }
};

TBox Union(const TBox& a, const TBox& b) {
  // An empty box contributes nothing, so an inkless layer does not stretch the union to the
  // origin.
  if (a.Empty())
    return b;
  if (b.Empty())
    return a;
  return {std::min(a.X0, b.X0), std::min(a.Y0, b.Y0), std::max(a.X1, b.X1), std::max(a.Y1, b.Y1)};
}

TBox BoxOf(const TCoverage& c) {
  if (c.Empty())
    return {};
  return {c.Left, c.Top, int64_t(c.Left) + c.Width, int64_t(c.Top) + c.Height};
}

// Renders a copy of the glyph. False when its box would exceed maxSide; an
// empty coverage when the glyph has no ink.
bool Rasterise(FT_Glyph glyph, bool antiAliased, int maxSide, TCoverage& out) {
  out = {};
  FT_BBox box;
  FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_PIXELS, &box);
  // The check runs on the pixel control box before rendering, so an oversized glyph is never
  // allocated.
  if (int64_t(box.xMax) - box.xMin > maxSide || int64_t(box.yMax) - box.yMin > maxSide)
    return false;
  FT_Glyph copy = nullptr;
  // A failed copy or render returns true with empty coverage, so the glyph counts as blank rather
  // than too large.
  if (FT_Glyph_Copy(glyph, &copy))
    return true;
  // Rendering replaces only the copy, leaving the caller's glyph intact; bitmap glyphs are used as
  // they are.
  if (copy->format != FT_GLYPH_FORMAT_BITMAP &&
      FT_Glyph_To_Bitmap(&copy, antiAliased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO,
                         nullptr, 1)) {
    FT_Done_Glyph(copy);
    return true;
  }
  const auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(copy);
  const FT_Bitmap& bitmap = bitmapGlyph->bitmap;
  const int width = static_cast<int>(bitmap.width), height = static_cast<int>(bitmap.rows);
  // The check is repeated on the rendered bitmap, whose size can differ from the control box.
  if (width > maxSide || height > maxSide) {
    FT_Done_Glyph(copy);
    return false;
  }
  out.Left = bitmapGlyph->left;
  // FreeType's top counts upward from the baseline; negating it gives y down.
  out.Top = -bitmapGlyph->top;
  out.Width = width;
  out.Height = height;
  out.Alpha.assign(static_cast<size_t>(width) * height, 0);
  const int pitch = bitmap.pitch;
  for (int y = 0; y < height; ++y) {
    // A negative pitch stores the rows bottom first.
    const unsigned char* row =
        pitch >= 0 ? bitmap.buffer + static_cast<ptrdiff_t>(y) * pitch
                   : bitmap.buffer + static_cast<ptrdiff_t>(height - 1 - y) * -pitch;
    uint8_t* dst = &out.Alpha[static_cast<size_t>(y) * width];
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_GRAY: {
      // The grey values are spread to 0..255: with 256 levels, 128 becomes 127. A minimum of 2
      // levels avoids a division by zero.
      const int levels = std::max(2, static_cast<int>(bitmap.num_grays));
      for (int x = 0; x < width; ++x)
        dst[x] = static_cast<uint8_t>(row[x] * 255 / (levels - 1));
      break;
    }
    case FT_PIXEL_MODE_MONO:
      for (int x = 0; x < width; ++x)
        dst[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      break;
    default:
      break; // colour bitmaps: no coverage we could use
    }
  }
  FT_Done_Glyph(copy);
  return true;
}

// The glyph grown by `width` pixels with round joins and caps: both sides of
// the stroke, so the result does not depend on the contours' orientation.
// The caller unites it with the fill, which covers what lies deeper inside.
bool RasteriseStroke(FT_Library library, FT_Glyph glyph, int width, bool antiAliased,
                     int maxSide, TCoverage& out) {
  out = {};
  if (glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    return true;
  // The box would grow by the width on both sides: refuse before stroking.
  FT_BBox box;
  FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_PIXELS, &box);
  // Example: a box 20 pixels wide with a width of 3 needs 26 pixels.
  if (int64_t(box.xMax) - box.xMin + 2 * int64_t(width) > maxSide ||
      int64_t(box.yMax) - box.yMin + 2 * int64_t(width) > maxSide)
    return false;
  FT_Stroker stroker = nullptr;
  if (FT_Stroker_New(library, &stroker))
    return true;
  // The radius is in 26.6 fixed point, hence width * 64.
  FT_Stroker_Set(stroker, static_cast<FT_Fixed>(width) * 64, FT_STROKER_LINECAP_ROUND,
                 FT_STROKER_LINEJOIN_ROUND, 0);
  FT_Glyph copy = nullptr;
  bool fits = true;
  if (!FT_Glyph_Copy(glyph, &copy)) {
    // The stroke replaces the copy. When stroking fails, out stays empty and fits stays true, so
    // the outline is blank rather than too large.
    if (!FT_Glyph_Stroke(&copy, stroker, 1))
      fits = Rasterise(copy, antiAliased, maxSide, out);
    FT_Done_Glyph(copy);
  }
  FT_Stroker_Done(stroker);
  return fits;
}

uint8_t BytePart(int coverage, uint8_t alpha) {
  // The coverage is scaled by the colour's alpha byte; for example, coverage 255 with alpha 128
  // gives 127.
  return static_cast<uint8_t>(coverage * alpha / 256);
}

void GaussianPass(const float* src, float* dst, int count, ptrdiff_t step,
                  const std::vector<float>& kernel) {
  const int k = static_cast<int>(kernel.size() / 2);
  for (int i = 0; i < count; ++i) {
    float sum = 0;
    // Taps beyond the ends of the line are skipped and the weights are not renormalised, so values
    // near the edges fall toward zero.
    const int from = std::max(0, i - k), to = std::min(count - 1, i + k);
    for (int j = from; j <= to; ++j)
      sum += src[j * step] * kernel[j - i + k];
    dst[i * step] = sum;
  }
}

void BoxPass(const float* src, float* dst, int count, ptrdiff_t step, int radius) {
  const float scale = 1.0f / static_cast<float>(2 * radius + 1);
  double sum = 0; // double: a long running sum must not drift
  // The window for the first output covers samples 0..radius. Samples before the start count as
  // zero, but the scale still divides by 2r+1.
  for (int j = 0; j <= std::min(count - 1, radius); ++j)
    sum += src[j * step];
  for (int i = 0; i < count; ++i) {
    dst[i * step] = static_cast<float>(sum) * scale;
    // After output i is written, the window slides: the sample at i+radius+1 enters and the one at
    // i-radius leaves.
    const int enter = i + radius + 1, leave = i - radius;
    if (enter < count)
      sum += src[enter * step];
    if (leave >= 0)
      sum -= src[leave * step];
  }
}

// Radii of three box passes whose sum of variances is close to sigma^2.
void BoxRadii(float sigma, int radii[3]) {
  const double variance = static_cast<double>(sigma) * sigma;
  // The ideal width for three equal boxes is sqrt(4·σ²+1); lower is the odd width at or below it.
  // Example with σ=5: sqrt(101) gives 10, then 9. wide = -60/-40 = 1.5, which rounds to 2 narrow
  // passes, so the radii are 4, 4 and 5.
  int lower = static_cast<int>(std::floor(std::sqrt(12.0 * variance / 3 + 1)));
  if (lower % 2 == 0)
    --lower;
  const double wide = (12.0 * variance - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0);
  const int narrowCount = static_cast<int>(std::lround(wide));
  for (int i = 0; i < 3; ++i)
    radii[i] = ((i < narrowCount ? lower : lower + 2) - 1) / 2;
}

bool UsableRadius(float radius) {
  return std::isfinite(radius) && radius > 0;
}

} // namespace

// Reports how far the blur spreads past the ink. Radius 4 gives σ=2 and an extent of 6; radius 10
// gives 4+4+5 = 13.
int BlurExtent(float radius) {
  if (!UsableRadius(radius))
    return 0;
  const float sigma = radius / 2;
  if (radius < BoxBlurFromRadius)
    return static_cast<int>(std::ceil(3 * sigma));
  int radii[3];
  BoxRadii(sigma, radii);
  return radii[0] + radii[1] + radii[2];
}

void BlurPlane(std::vector<float>& plane, int width, int height, float radius) {
  if (!UsableRadius(radius) || width <= 0 || height <= 0)
    return;
  // Rows are written into scratch and columns back into plane, so the result ends up in plane.
  std::vector<float> scratch(plane.size());
  const float sigma = radius / 2;
  // One pass along every row into scratch, then along every column back.
  auto run = [&](auto&& pass) {
    for (int y = 0; y < height; ++y)
      pass(&plane[static_cast<size_t>(y) * width], &scratch[static_cast<size_t>(y) * width], width, 1);
    for (int x = 0; x < width; ++x)
      pass(&scratch[x], &plane[x], height, width);
  };
  if (radius < BoxBlurFromRadius) {
    const int k = BlurExtent(radius);
    std::vector<float> kernel(2 * k + 1);
    float total = 0;
    for (int i = -k; i <= k; ++i)
      total += kernel[i + k] = std::exp(-static_cast<float>(i * i) / (2 * sigma * sigma));
    for (float& w : kernel)
      w /= total;
    run([&](const float* s, float* d, int n, ptrdiff_t step) { GaussianPass(s, d, n, step, kernel); });
  } else {
    int radii[3];
    BoxRadii(sigma, radii);
    // Three box passes in a row approximate the Gaussian; a pass with radius 0 would change
    // nothing, so it is skipped.
    for (int r : radii)
      if (r > 0)
        run([&](const float* s, float* d, int n, ptrdiff_t step) { BoxPass(s, d, n, step, r); });
  }
}

TGlyphImage MakeGlyphImage(FT_Library library, FT_Glyph glyph, const TGlyphEffects& fx,
                           int maxSide) {
  TGlyphImage image;
  TCoverage fill, outline;
  if (!Rasterise(glyph, fx.AntiAliased, maxSide, fill)) {
    image.TooLarge = true;
    return image;
  }
  const bool hasOutline = fx.BorderWidth > 0;
  if (hasOutline &&
      !RasteriseStroke(library, glyph, fx.BorderWidth, fx.AntiAliased, maxSide, outline)) {
    image.TooLarge = true;
    return image;
  }
  const TBox ink = Union(BoxOf(fill), BoxOf(outline));
  // An inkless glyph, such as a space, gives a zero-sized image without TooLarge.
  if (ink.Empty())
    return image; // a blank: advance only

  TBox box = ink;
  const int64_t spread = fx.Shadow ? BlurExtent(fx.ShadowRadius) : 0;
  const int64_t offset = fx.Shadow ? fx.ShadowOffset : 0;
  // The shadow is the ink shifted by the same offset in x and y, widened by the spread. Example:
  // ink 0..10 with offset 2 and spread 6 gives -4..18.
  if (fx.Shadow)
    box = Union(box, {ink.X0 + offset - spread, ink.Y0 + offset - spread, ink.X1 + offset + spread,
                      ink.Y1 + offset + spread});
  box.X0 -= GlyphPadding;
  box.Y0 -= GlyphPadding;
  box.X1 += GlyphPadding;
  box.Y1 += GlyphPadding;
  // The check comes after padding, so the final image sides never exceed maxSide.
  if (box.X1 - box.X0 > maxSide || box.Y1 - box.Y0 > maxSide) {
    image.TooLarge = true;
    return image;
  }
  const int width = static_cast<int>(box.X1 - box.X0), height = static_cast<int>(box.Y1 - box.Y0);
  const int left = static_cast<int>(box.X0), top = static_cast<int>(box.Y0);
  const size_t pixels = static_cast<size_t>(width) * height;

  // Layer alphas, 0..1, over the image. The outline layer is the glyph grown
  // by the border: the stroke united with the fill.
  std::vector<float> fillAlpha(pixels, 0), outlineAlpha, shadowAlpha;
  if (hasOutline)
    outlineAlpha.assign(pixels, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(y) * width + x;
      const uint8_t coverage = fill.At(x + left, y + top);
      fillAlpha[i] = BytePart(coverage, fx.Fill[3]) / 255.0f;
      if (hasOutline) {
        // The outline layer takes the larger of stroke and fill coverage, so it also fills the
        // glyph's interior.
        const uint8_t grown = std::max(outline.At(x + left, y + top), coverage);
        outlineAlpha[i] = BytePart(grown, fx.Border[3]) / 255.0f;
      }
    }
  if (fx.Shadow) {
    // The glyph with its outline, as the eye sees it, moved and blurred.
    shadowAlpha.assign(pixels, 0);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // Each shadow pixel reads the source shifted back by the offset; sources outside the box
        // leave zero.
        const int sx = x - static_cast<int>(offset), sy = y - static_cast<int>(offset);
        if (sx < 0 || sy < 0 || sx >= width || sy >= height)
          continue;
        const size_t s = static_cast<size_t>(sy) * width + sx;
        const float af = fillAlpha[s], ao = hasOutline ? outlineAlpha[s] : 0.0f;
        // This is the union of fill and outline coverage, seen as fill over outline.
        shadowAlpha[static_cast<size_t>(y) * width + x] = af + ao * (1 - af);
      }
    BlurPlane(shadowAlpha, width, height, fx.ShadowRadius);
    // The shadow colour's own alpha caps the blurred shadow's strength.
    const float strength = BytePart(255, fx.ShadowColor[3]) / 255.0f;
    for (float& a : shadowAlpha)
      a = std::clamp(a, 0.0f, 1.0f) * strength;
  }

  // Fully transparent pixels take the colour of the lowest layer present rather than black.
  const uint8_t* bottom = fx.Shadow ? fx.ShadowColor : hasOutline ? fx.Border : fx.Fill;
  image.Width = width;
  image.Height = height;
  image.Left = left;
  image.Top = top;
  image.Rgba.resize(pixels * 4);
  for (size_t i = 0; i < pixels; ++i) {
    // Premultiplied, back to front: shadow, outline, fill.
    float a = 0, r = 0, g = 0, b = 0;
    // The Porter-Duff over operator on premultiplied colour: each layer covers what lies below it
    // in proportion to its alpha.
    auto over = [&](const uint8_t* colour, float alpha) {
      r = colour[0] / 255.0f * alpha + r * (1 - alpha);
      g = colour[1] / 255.0f * alpha + g * (1 - alpha);
      b = colour[2] / 255.0f * alpha + b * (1 - alpha);
      a = alpha + a * (1 - alpha);
    };
    if (fx.Shadow)
      over(fx.ShadowColor, shadowAlpha[i]);
    if (hasOutline)
      over(fx.Border, outlineAlpha[i]);
    over(fx.Fill, fillAlpha[i]);
    uint8_t* px = &image.Rgba[i * 4];
    const uint8_t alphaByte = static_cast<uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
    if (alphaByte == 0) {
      px[0] = bottom[0];
      px[1] = bottom[1];
      px[2] = bottom[2];
      px[3] = 0;
      continue;
    }
    // Dividing by a undoes the premultiplication, so the stored colour uses straight alpha.
    px[0] = static_cast<uint8_t>(std::lround(std::clamp(r / a, 0.0f, 1.0f) * 255));
    px[1] = static_cast<uint8_t>(std::lround(std::clamp(g / a, 0.0f, 1.0f) * 255));
    px[2] = static_cast<uint8_t>(std::lround(std::clamp(b / a, 0.0f, 1.0f) * 255));
    px[3] = alphaByte;
  }
  return image;
}

} // namespace halvyn
