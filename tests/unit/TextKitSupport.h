// Test doubles for the text kit: a sink that records quads and mirrors the
// glyph pages from the uploads alone (so a missing upload shows as missing
// pixels), and a canvas that paints the recorded quads the way the renderer
// would at one texel per text pixel, with "over" blending.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/TextKit.h"

namespace halvyn::test {

constexpr int KitPage = 1024;

struct TQuad {
  int Page = 0;
  float X0 = 0, Y0 = 0, X1 = 0, Y1 = 0, S0 = 0, T0 = 0, S1 = 0, T1 = 0;
  bool IsRule() const { return S0 == S1 && T0 == T1; }
};

class TRecordingSink : public TGlyphSink {
public:
  void UploadPage(int page, const uint8_t* rgba, int x, int y, int width, int height,
                  int stride) override {
    if (page >= static_cast<int>(Pages.size())) {
      // A page the renderer has not seen must come whole, so it can make the texture.
      EXPECT_TRUE(x == 0 && y == 0 && width == KitPage && height == KitPage)
          << "first upload of page " << page << " is not the whole page";
      Pages.resize(page + 1, std::vector<uint8_t>(static_cast<size_t>(KitPage) * KitPage * 4, 0));
    }
    for (int row = 0; row < height; ++row)
      std::copy_n(rgba + static_cast<size_t>(row) * stride, static_cast<size_t>(width) * 4,
                  &Pages[page][(static_cast<size_t>(y + row) * KitPage + x) * 4]);
    ++Uploads;
  }
  void DrawQuad(int page, float x0, float y0, float x1, float y1, float s0, float t0, float s1,
                float t1) override {
    Quads.push_back({page, x0, y0, x1, y1, s0, t0, s1, t1});
  }
  const uint8_t* Texel(int page, int x, int y) const {
    return &Pages.at(page)[(static_cast<size_t>(y) * KitPage + x) * 4];
  }
  std::vector<TQuad> GlyphQuads() const {
    std::vector<TQuad> glyphs;
    for (const TQuad& q : Quads)
      if (!q.IsRule())
        glyphs.push_back(q);
    return glyphs;
  }

  std::vector<std::vector<uint8_t>> Pages;
  std::vector<TQuad> Quads;
  int Uploads = 0;
};

struct TPixel {
  int R = 0, G = 0, B = 0, A = 0;
};

// Text pixels (0, 0) .. (Width, Height), premultiplied floats, transparent at first.
class TCanvas {
public:
  TCanvas(int width, int height)
      : Width(width), Height(height), Data(static_cast<size_t>(width) * height * 4, 0.0f) {}

  void Paint(const TRecordingSink& sink) {
    for (const TQuad& q : sink.Quads)
      Paint(sink, q);
  }

  void Paint(const TRecordingSink& sink, const TQuad& q) {
    const int x0 = static_cast<int>(std::lround(q.X0)), y0 = static_cast<int>(std::lround(q.Y0));
    const int x1 = static_cast<int>(std::lround(q.X1)), y1 = static_cast<int>(std::lround(q.Y1));
    const int s0 = static_cast<int>(std::lround(q.S0 * KitPage));
    const int t0 = static_cast<int>(std::lround(q.T0 * KitPage));
    for (int y = std::max(0, y0); y < std::min(Height, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(Width, x1); ++x) {
        const int tx = q.IsRule() ? static_cast<int>(q.S0 * KitPage) : s0 + (x - x0);
        const int ty = q.IsRule() ? static_cast<int>(q.T0 * KitPage) : t0 + (y - y0);
        const uint8_t* texel = sink.Texel(q.Page, tx, ty);
        const float a = texel[3] / 255.0f;
        float* d = &Data[(static_cast<size_t>(y) * Width + x) * 4];
        for (int c = 0; c < 3; ++c)
          d[c] = texel[c] / 255.0f * a + d[c] * (1 - a);
        d[3] = a + d[3] * (1 - a);
      }
  }

  // Straight (not premultiplied) bytes.
  TPixel At(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height)
      return {};
    const float* d = &Data[(static_cast<size_t>(y) * Width + x) * 4];
    if (d[3] <= 0)
      return {};
    auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return {byte(d[0] / d[3]), byte(d[1] / d[3]), byte(d[2] / d[3]), byte(d[3])};
  }

  int Width, Height;

private:
  std::vector<float> Data;
};

} // namespace halvyn::test
