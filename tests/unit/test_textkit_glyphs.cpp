// The text kit's fonts and glyph images: face lookup, the fill, outline and
// shadow effects as they reach the screen, and the glyph cache and pages.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TextKitSupport.h"
#include "platform/GlyphImage.h"
#include "platform/TextKit.h"

using namespace halvyn;
using namespace halvyn::test;

namespace {

constexpr int Margin = 60; // room for outline and shadow around the pen

struct TBounds {
  int X0 = INT_MAX, Y0 = INT_MAX, X1 = INT_MIN, Y1 = INT_MIN; // inclusive
  bool Empty() const { return X1 < X0; }
};

TBounds BoundsWhere(const TCanvas& canvas, const std::function<bool(const TPixel&)>& pick) {
  TBounds b;
  for (int y = 0; y < canvas.Height; ++y)
    for (int x = 0; x < canvas.Width; ++x)
      if (pick(canvas.At(x, y))) {
        b.X0 = std::min(b.X0, x);
        b.Y0 = std::min(b.Y0, y);
        b.X1 = std::max(b.X1, x);
        b.Y1 = std::max(b.Y1, y);
      }
  return b;
}

bool Visible(const TPixel& p) {
  return p.A > 0;
}

// Distance from (x, y) to the nearest pixel of `ink` with alpha >= minAlpha,
// looking no further than `reach`; beyond that, reach + 1.
double DistanceToInk(const TCanvas& ink, int x, int y, int reach, int minAlpha = 1) {
  double best = reach + 1;
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx)
      if (ink.At(x + dx, y + dy).A >= minAlpha)
        best = std::min(best, std::hypot(dx, dy));
  return best;
}

TKitFontDesc Plain(int size, const std::string& face = "Arial") {
  TKitFontDesc d;
  d.Face = face;
  d.Size = size;
  d.ShadowColor = {0, 0, 0, 0};
  return d;
}

class TextKitGlyphs : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Kit.Ready());
    Kit.SetSink(&Sink);
  }

  // Draws one line with a fresh font, pen at (Margin, Margin + ascent).
  TCanvas Render(const TKitFontDesc& desc, const std::string& text, int width = 400,
                 int height = 300) {
    const TKitFontId font = Kit.CreateFont(desc);
    EXPECT_NE(font, 0u);
    Sink.Quads.clear();
    Kit.BindFont(font);
    Kit.SetHAlign(0);
    Kit.SetVAlign(0);
    Kit.SetLineSpacing(0);
    Kit.BeginBlock(Margin, Margin, width - 2 * Margin, height - 2 * Margin, false);
    Kit.TextOut(text);
    Kit.EndBlock();
    TCanvas canvas(width, height);
    canvas.Paint(Sink);
    Kit.FreeFont(font);
    return canvas;
  }

  TTextKit Kit;
  TRecordingSink Sink;
};

} // namespace

struct FaceCase {
  std::string Name;
  bool Bold, Italic;
  std::string FileName;
};

TEST_F(TextKitGlyphs, ArialResolvesToLiberationSansInEachStyle) {
  const FaceCase cases[] = {
      {"Arial", false, false, "LiberationSans-Regular.ttf"},
      {"Arial", true, false, "LiberationSans-Bold.ttf"},
      {"Arial", false, true, "LiberationSans-Italic.ttf"},
      {"Arial", true, true, "LiberationSans-BoldItalic.ttf"},
      {"Times New Roman", false, false, "LiberationSerif-Regular.ttf"},
  };
  for (const auto& c : cases) {
    const auto match = Kit.FindFace(c.Name, c.Bold, c.Italic);
    ASSERT_TRUE(match) << c.Name;
    EXPECT_EQ(std::filesystem::path(match->File).filename(), c.FileName)
        << c.Name << " bold " << c.Bold << " italic " << c.Italic;
    EXPECT_FALSE(match->Embolden || match->Oblique) << "a real face exists, nothing to fake";
  }
  const TKitFontId font = Kit.CreateFont(Plain(50));
  ASSERT_NE(font, 0u);
  EXPECT_EQ(Kit.Face(font)->Family, "Liberation Sans");
}

TEST_F(TextKitGlyphs, UnknownOrEmptyNameFallsBackToTheDefaultSansFace) {
  const auto sans = Kit.FindFace("sans-serif", false, false);
  ASSERT_TRUE(sans);
  for (const std::string name : {"", "No Such Face 4711"}) {
    const auto match = Kit.FindFace(name, false, false);
    ASSERT_TRUE(match) << '"' << name << '"';
    EXPECT_EQ(match->File, sans->File) << '"' << name << '"';
    const TKitFontId font = Kit.CreateFont(Plain(30, name));
    ASSERT_NE(font, 0u);
    EXPECT_GT(Kit.TextWidth(font, "Amen"), 0);
  }
}

TEST_F(TextKitGlyphs, InvalidFontsAndIdsAreRefused) {
  EXPECT_EQ(Kit.CreateFont(Plain(0)), 0u);
  EXPECT_EQ(Kit.CreateFont(Plain(-5)), 0u);
  EXPECT_EQ(Kit.CreateFont(Plain(MaxFontSize + 1)), 0u);
  EXPECT_NE(Kit.CreateFont(Plain(MaxFontSize)), 0u);
  EXPECT_FALSE(Kit.BindFont(0));
  EXPECT_FALSE(Kit.BindFont(12345));
  EXPECT_FALSE(Kit.Metrics(12345));
  Kit.FreeFont(12345); // ignored
}

// Liberation Sans has Arial's vertical metrics (ascender 1854, descender 434,
// line gap 67 per 2048 units), so at 50 text pixels: 46 + 11 + 2.
TEST_F(TextKitGlyphs, LineHeightIsAscentPlusDescentPlusLineGap) {
  const TKitFontId font = Kit.CreateFont(Plain(50));
  const auto m = Kit.Metrics(font);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Ascent, 46);
  EXPECT_EQ(m->Descent, 11);
  EXPECT_EQ(m->LineGap, 2);
  EXPECT_EQ(m->LineHeight, m->Ascent + m->Descent + m->LineGap);
}

struct FillCase {
  TKitColor Color;
  TPixel Expected; // of a fully covered pixel
};

// RGB = round(255 x colour); alpha = coverage x round(255 x alpha) / 256.
TEST_F(TextKitGlyphs, FillColourAndAlphaProduct) {
  const FillCase cases[] = {
      {{1, 1, 1, 1}, {255, 255, 255, 254}},
      {{0.2f, 0.4f, 0.6f, 0.5f}, {51, 102, 153, 127}},
      {{1, 0.5f, 0, 0.25f}, {255, 128, 0, 63}},
      {{0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    TKitFontDesc desc = Plain(50);
    desc.Bold = true; // a stem wide enough for fully covered pixels
    desc.Color = c.Color;
    const TCanvas canvas = Render(desc, "I");
    TPixel strongest;
    for (int y = 0; y < canvas.Height; ++y)
      for (int x = 0; x < canvas.Width; ++x) {
        const TPixel p = canvas.At(x, y);
        if (p.A > strongest.A)
          strongest = p;
        if (p.A > 0) {
          ASSERT_TRUE(p.R == c.Expected.R && p.G == c.Expected.G && p.B == c.Expected.B)
              << "pixel " << x << "," << y << " is " << p.R << "," << p.G << "," << p.B;
        }
      }
    EXPECT_EQ(strongest.A, c.Expected.A) << "colour alpha " << c.Color.A;
  }
}

struct OutlineCase {
  std::string Glyph;
  int Width;
};

// The outline grows the glyph by the border width in the border colour. Its
// joins are round: at the sharp apex of "A" or "V" a mitred stroke would run
// out several widths; here no pixel lies further than the width (plus the
// pixel grid's 1.5) from the glyph.
TEST_F(TextKitGlyphs, OutlineIsBorderWideAndRoundAtSharpCorners) {
  const OutlineCase cases[] = {{"A", 10}, {"V", 10}, {"W", 6}, {"A", 1}};
  for (const auto& c : cases) {
    TKitFontDesc desc = Plain(90);
    const TCanvas ink = Render(desc, c.Glyph);
    desc.BorderWidth = c.Width;
    const TCanvas outlined = Render(desc, c.Glyph);
    const TBounds area = BoundsWhere(outlined, Visible);
    ASSERT_FALSE(area.Empty());
    int ringPixels = 0;
    for (int y = area.Y0 - 1; y <= area.Y1 + 1; ++y)
      for (int x = area.X0 - 1; x <= area.X1 + 1; ++x) {
        const TPixel p = outlined.At(x, y);
        const double distance = DistanceToInk(ink, x, y, c.Width + 3);
        if (p.A > 0) {
          ASSERT_LE(distance, c.Width + 1.5) << c.Glyph << " width " << c.Width << " at " << x << "," << y;
        }
        // Well inside the ring the outline is solid and in the border colour.
        if (ink.At(x, y).A == 0 && DistanceToInk(ink, x, y, c.Width, 128) <= c.Width - 1) {
          ++ringPixels;
          ASSERT_GE(p.A, 250) << c.Glyph << " at " << x << "," << y;
          ASSERT_LE(p.R, 5) << c.Glyph << " at " << x << "," << y;
        }
      }
    if (c.Width > 1) {
      EXPECT_GT(ringPixels, 0) << c.Glyph;
    }
  }
}

TEST_F(TextKitGlyphs, NoOutlineForWidthZero) {
  TKitFontDesc desc = Plain(60);
  desc.BorderWidth = 0;
  desc.BorderColor = {1, 0, 0, 1};
  const TCanvas canvas = Render(desc, "AV");
  const TBounds red = BoundsWhere(canvas, [](const TPixel& p) { return p.A > 0 && p.G < 250; });
  EXPECT_TRUE(red.Empty());
}

// The outline lies behind the fill: a half-transparent fill shows it
// through, half and half.
TEST_F(TextKitGlyphs, FillIsComposedOverTheOutline) {
  TKitFontDesc desc = Plain(80);
  desc.Bold = true;
  desc.Color = {1, 1, 1, 0.5f};
  desc.BorderWidth = 4;
  const TCanvas canvas = Render(desc, "I");
  const TBounds stem = BoundsWhere(Render(Plain(80), "I"), [](const TPixel& p) { return p.A >= 250; });
  ASSERT_FALSE(stem.Empty());
  const TPixel centre = canvas.At((stem.X0 + stem.X1) / 2, (stem.Y0 + stem.Y1) / 2);
  EXPECT_NEAR(centre.R, 127, 1);
  EXPECT_NEAR(centre.A, 254, 1);
}

struct OffsetCase {
  int Size;
  double Offset;
  int Shift; // trunc(Size x Offset)
};

// A sharp (unblurred) black shadow: its dark pixels reach exactly Shift
// beyond the glyph to the right and downwards; with a shift of 0 the glyph
// hides it wholly.
TEST_F(TextKitGlyphs, ShadowIsOffsetByTruncatedSizeTimesOffset) {
  const OffsetCase cases[] = {{20, 0.05, 1}, {19, 0.05, 0}, {50, 0.05, 2}, {40, 0.1, 4}, {30, 0.33, 9}};
  for (const auto& c : cases) {
    TKitFontDesc desc = Plain(c.Size);
    const TBounds ink = BoundsWhere(Render(desc, "I"), Visible);
    desc.ShadowColor = {0, 0, 0, 1};
    desc.ShadowBlur = 0;
    desc.ShadowOffset = c.Offset;
    const TBounds dark = BoundsWhere(Render(desc, "I"), [](const TPixel& p) { return p.A > 0 && p.R < 100; });
    if (c.Shift == 0) {
      EXPECT_TRUE(dark.Empty()) << "size " << c.Size;
      continue;
    }
    ASSERT_FALSE(dark.Empty()) << "size " << c.Size;
    EXPECT_EQ(dark.X1, ink.X1 + c.Shift) << "size " << c.Size;
    EXPECT_EQ(dark.Y1, ink.Y1 + c.Shift) << "size " << c.Size;
  }
}

// The shadow is the glyph with its outline: a red shadow reaches the shift
// beyond the outlined glyph, not beyond the bare one.
TEST_F(TextKitGlyphs, ShadowIncludesTheOutline) {
  TKitFontDesc desc = Plain(50);
  desc.BorderWidth = 5;
  desc.BorderColor = {0, 0, 1, 1};
  const TBounds outlined = BoundsWhere(Render(desc, "L"), Visible);
  desc.ShadowColor = {1, 0, 0, 1};
  desc.ShadowBlur = 0;
  desc.ShadowOffset = 0.2; // 10 text pixels
  const TBounds red = BoundsWhere(Render(desc, "L"),
                                  [](const TPixel& p) { return p.A > 0 && p.R > 200 && p.B < 50; });
  ASSERT_FALSE(red.Empty());
  EXPECT_EQ(red.X1, outlined.X1 + 10);
  EXPECT_EQ(red.Y1, outlined.Y1 + 10);
}

// Blurring spreads the shadow beyond the sharp one by about the radius,
// and not without bound.
TEST_F(TextKitGlyphs, ShadowIsBlurredByItsRadius) {
  const double blurs[] = {0.1, 0.4}; // radius 5 (Gaussian) and 20 (box passes)
  for (double blur : blurs) {
    TKitFontDesc desc = Plain(50);
    desc.ShadowColor = {0, 0, 0, 1};
    desc.ShadowOffset = 0;
    desc.ShadowBlur = 0;
    const TBounds sharp = BoundsWhere(Render(desc, "I"), Visible);
    desc.ShadowBlur = blur;
    const TBounds soft = BoundsWhere(Render(desc, "I"), Visible);
    const double radius = 50 * blur;
    EXPECT_GE(sharp.X0 - soft.X0, radius / 2) << "blur " << blur;
    EXPECT_GE(soft.X1 - sharp.X1, radius / 2) << "blur " << blur;
    EXPECT_LE(soft.X1 - sharp.X1, 2 * radius) << "blur " << blur;
  }
}

// A shadow colour with alpha 0 gives no shadow at all: not even its colour
// in the transparent texels, where linear filtering would show it as a fringe.
TEST_F(TextKitGlyphs, NoShadowForAlphaZeroWhateverBlurAndOffset) {
  TKitFontDesc desc = Plain(50);
  desc.ShadowColor = {1, 0, 0, 0};
  desc.ShadowBlur = 0.3;
  desc.ShadowOffset = 0.2;
  Render(desc, "Og");
  ASSERT_FALSE(Sink.Quads.empty());
  for (const TQuad& q : Sink.Quads)
    for (int y = static_cast<int>(q.T0 * KitPage); y < static_cast<int>(q.T1 * KitPage); ++y)
      for (int x = static_cast<int>(q.S0 * KitPage); x < static_cast<int>(q.S1 * KitPage); ++x) {
        const uint8_t* t = Sink.Texel(q.Page, x, y);
        ASSERT_TRUE(t[0] == 255 && t[1] == 255 && t[2] == 255) << "texel " << x << "," << y;
      }
}

struct ReachCase {
  int Border;
  double Blur, Offset;
};

// Every glyph image keeps a transparent rim: neither outline nor blur nor
// shift is cut off at its edge, and scaled glyphs never sample a neighbour.
TEST_F(TextKitGlyphs, GlyphImagesHaveATransparentRim) {
  const ReachCase cases[] = {{0, 0, 0},      {10, 0, 0},      {0, 0.3, 0.05},
                             {0, 0.6, 0.05}, {4, 0.2, -0.2}, {6, 0.1, 0.3}};
  for (const auto& c : cases) {
    TKitFontDesc desc = Plain(50);
    desc.BorderWidth = c.Border;
    desc.ShadowColor = {0, 0, 0, 1};
    desc.ShadowBlur = c.Blur;
    desc.ShadowOffset = c.Offset;
    Render(desc, "Wg");
    ASSERT_EQ(Sink.Quads.size(), 2u);
    for (const TQuad& q : Sink.Quads) {
      const int x0 = static_cast<int>(q.S0 * KitPage), x1 = static_cast<int>(q.S1 * KitPage) - 1;
      const int y0 = static_cast<int>(q.T0 * KitPage), y1 = static_cast<int>(q.T1 * KitPage) - 1;
      for (int x = x0; x <= x1; ++x)
        ASSERT_TRUE(Sink.Texel(q.Page, x, y0)[3] == 0 && Sink.Texel(q.Page, x, y1)[3] == 0)
            << "border " << c.Border << " blur " << c.Blur << " offset " << c.Offset;
      for (int y = y0; y <= y1; ++y)
        ASSERT_TRUE(Sink.Texel(q.Page, x0, y)[3] == 0 && Sink.Texel(q.Page, x1, y)[3] == 0)
            << "border " << c.Border << " blur " << c.Blur << " offset " << c.Offset;
    }
  }
}

// A single dot blurred: the total stays, the spread is symmetric and reaches
// exactly BlurExtent, for the Gaussian and for the box passes.
TEST(GlyphBlur, KeepsTheTotalAndReachesItsExtent) {
  for (float radius : {0.5f, 2.0f, 5.0f, 9.9f, 10.0f, 30.0f}) {
    const int extent = BlurExtent(radius);
    const int side = 2 * extent + 11, centre = side / 2;
    std::vector<float> plane(static_cast<size_t>(side) * side, 0.0f);
    plane[static_cast<size_t>(centre) * side + centre] = 1.0f;
    BlurPlane(plane, side, side, radius);
    double total = 0;
    int reach = 0;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const float v = plane[static_cast<size_t>(y) * side + x];
        total += v;
        if (v > 0)
          reach = std::max({reach, std::abs(x - centre), std::abs(y - centre)});
        ASSERT_NEAR(v, plane[static_cast<size_t>(side - 1 - y) * side + (side - 1 - x)], 1e-6f);
      }
    EXPECT_NEAR(total, 1.0, 1e-4) << "radius " << radius;
    EXPECT_EQ(reach, extent) << "radius " << radius;
    EXPECT_GE(extent, radius) << "radius " << radius;
  }
}

// A glyph is rasterised the first time its character is drawn with a font
// and then reused; another font with the same settings has its own glyphs.
TEST_F(TextKitGlyphs, GlyphsAreRasterisedOnceAndReused) {
  const TKitFontId font = Kit.CreateFont(Plain(40));
  auto draw = [&] {
    Sink.Quads.clear();
    Kit.BindFont(font);
    Kit.BeginBlock(0, 0, 1000, 500, true);
    Kit.TextOut("Halleluja Halleluja");
    Kit.EndBlock();
    return Sink.Quads;
  };
  const uint64_t before = Kit.GlyphRasterisations();
  const auto first = draw();
  EXPECT_EQ(Kit.GlyphRasterisations() - before, 7u); // H a l e u j, and the blank
  const int uploads = Sink.Uploads;
  const auto second = draw();
  EXPECT_EQ(Kit.GlyphRasterisations() - before, 7u);
  EXPECT_EQ(Sink.Uploads, uploads);
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i)
    EXPECT_TRUE(first[i].S0 == second[i].S0 && first[i].T0 == second[i].T0 && first[i].X0 == second[i].X0);

  const TKitFontId rebuilt = Kit.CreateFont(Plain(40));
  Kit.FreeFont(font);
  EXPECT_FALSE(Kit.BindFont(font));
  EXPECT_EQ(Kit.CurrentFont(), 0u);
  Kit.BindFont(rebuilt);
  Sink.Quads.clear();
  Kit.BeginBlock(0, 0, 1000, 500, true);
  Kit.TextOut("Halleluja");
  Kit.EndBlock();
  EXPECT_EQ(Kit.GlyphRasterisations() - before, 7u + 6u);
  EXPECT_EQ(Sink.Quads.size(), 9u);
  EXPECT_EQ(Kit.PageCount(), 1); // both fonts share the page

  // Characters the face lacks (here from the private use planes) share its
  // one "missing" glyph instead of one image each.
  const uint64_t known = Kit.GlyphRasterisations();
  Kit.TextWidth(rebuilt, "\xF4\x8F\xBF\xBD\xF4\x8F\xBF\xBC\xF3\xB0\x80\x80");
  EXPECT_EQ(Kit.GlyphRasterisations() - known, 1u);
}

// A sink that comes after the glyphs were made gets every page whole, and
// draws the same pixels as one that was there from the start.
TEST_F(TextKitGlyphs, ALateSinkReceivesEveryPage) {
  TTextKit kit;
  const TKitFontId font = kit.CreateFont(Plain(40));
  kit.BindFont(font);
  kit.BeginBlock(Margin, Margin, 300, 200, true);
  kit.TextOut("Amen");
  kit.EndBlock();
  TRecordingSink late;
  kit.SetSink(&late);
  ASSERT_EQ(late.Pages.size(), 1u);
  kit.BeginBlock(Margin, Margin, 300, 200, true);
  kit.TextOut("Amen");
  kit.EndBlock();
  TCanvas fromLate(400, 300);
  fromLate.Paint(late);
  const TCanvas fromStart = Render(Plain(40), "Amen");
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x)
      ASSERT_EQ(fromLate.At(x, y).A, fromStart.At(x, y).A) << x << "," << y;
}

// Rebuilding fonts again and again (the theme editor does) reuses the page
// space of freed fonts instead of adding pages, and the glyphs of a font that
// lives on through the compaction still draw as before.
TEST_F(TextKitGlyphs, FreedFontsGiveTheirPageSpaceBack) {
  const TKitFontDesc kept = Plain(40);
  const TKitFontId keptFont = Kit.CreateFont(kept);
  auto drawKept = [&] {
    Sink.Quads.clear();
    Kit.BindFont(keptFont);
    Kit.BeginBlock(Margin, Margin, 300, 200, false);
    Kit.TextOut("Gnade");
    Kit.EndBlock();
    TCanvas canvas(400, 300);
    canvas.Paint(Sink);
    return canvas;
  };
  const TCanvas before = drawKept();
  // About 0.4 of a page of glyph images per round; a sharp shadow keeps it quick.
  TKitFontDesc big = Plain(150);
  big.ShadowColor = {0, 0, 0, 1};
  big.ShadowBlur = 0;
  big.ShadowOffset = 0.1;
  for (int round = 0; round < 12; ++round) {
    const TKitFontId font = Kit.CreateFont(big);
    Kit.TextWidth(font, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    Kit.FreeFont(font);
  }
  EXPECT_LE(Kit.PageCount(), 2);
  const TCanvas after = drawKept();
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x)
      ASSERT_EQ(after.At(x, y).A, before.At(x, y).A) << x << "," << y;
}

// A glyph too large for a page is not drawn, but still takes its room on the line.
TEST_F(TextKitGlyphs, GlyphLargerThanAPageIsSkipped) {
  const TKitFontId font = Kit.CreateFont(Plain(1500));
  ASSERT_NE(font, 0u);
  Kit.BindFont(font);
  Sink.Quads.clear();
  Kit.BeginBlock(0, 0, 5000, 5000, true);
  Kit.TextOut("W");
  Kit.EndBlock();
  EXPECT_TRUE(Sink.Quads.empty());
  EXPECT_GT(Kit.TextWidth(font, "W"), 1000);
}

struct ExtremeStyle {
  int Size, Border;
  double Blur, Offset;
};

// Styles far outside what the theme editor offers make fonts that either
// fail or draw; nothing crashes, overflows or allocates without bound.
TEST_F(TextKitGlyphs, ExtremeStylesAreSafe) {
  const ExtremeStyle cases[] = {
      {50, INT_MAX, 0.1, 0.05}, {50, 0, 1e30, 0.05},   {50, 0, NAN, NAN},
      {50, 0, -1, -1e30},       {INT_MAX, 0, 0.1, 0.05}, {MaxFontSize, 3, 0.1, 0.05},
  };
  for (const auto& c : cases) {
    TKitFontDesc desc = Plain(c.Size);
    desc.BorderWidth = c.Border;
    desc.ShadowColor = {0, 0, 0, 1};
    desc.ShadowBlur = c.Blur;
    desc.ShadowOffset = c.Offset;
    const TKitFontId font = Kit.CreateFont(desc);
    if (font == 0)
      continue;
    Kit.BindFont(font);
    Kit.BeginBlock(0, 0, 1000, 1000, true);
    Kit.TextOut("Wg");
    Kit.EndBlock();
    Kit.FreeFont(font);
  }
  EXPECT_LE(Kit.PageCount(), 1);
}
