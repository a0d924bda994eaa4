// Block layout of the text kit: line breaks, word wrap, the horizontal and
// vertical alignments with their integer formulas, clipping, underline and
// strike-out, and text that is not clean UTF-8. Most cases draw words of
// "x", whose glyphs all share one top, so a line is a distinct quad top.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "TextKitSupport.h"
#include "platform/TextKit.h"

using namespace halvyn;
using namespace halvyn::test;

namespace {

struct TBlockArgs {
  int Left = 100, Top = 100, Width = 600, Height = 400;
  bool Wrap = true;
  int HAlign = 0, VAlign = 0, Spacing = 0;
};

using TRows = std::vector<std::vector<TQuad>>;

// Glyph quads grouped by their top, from the top down.
TRows RowsOf(const std::vector<TQuad>& quads) {
  std::map<float, std::vector<TQuad>> byTop;
  for (const TQuad& q : quads)
    byTop[q.Y0].push_back(q);
  TRows rows;
  for (auto& [top, row] : byTop)
    rows.push_back(row);
  return rows;
}

std::vector<size_t> RowSizes(const TRows& rows) {
  std::vector<size_t> sizes;
  for (const auto& row : rows)
    sizes.push_back(row.size());
  return sizes;
}

class TextKitLayout : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Kit.Ready());
    Kit.SetSink(&Sink);
    TKitFontDesc desc;
    desc.Size = 40;
    desc.ShadowColor = {0, 0, 0, 0};
    Font = Kit.CreateFont(desc);
    ASSERT_NE(Font, 0u);
    LineHeight = Kit.Metrics(Font)->LineHeight;
    XWidth = Kit.TextWidth(Font, "x");
    // The top of an "x" quad below its line's top.
    XTop = static_cast<int>(Draw({"x"}, {0, 0, 600, 400}).at(0).Y0);
  }

  std::vector<TQuad> Draw(const std::vector<std::string>& chunks, const TBlockArgs& a,
                          TKitFontId font = 0) {
    Sink.Quads.clear();
    Kit.BindFont(font ? font : Font);
    Kit.SetHAlign(a.HAlign);
    Kit.SetVAlign(a.VAlign);
    Kit.SetLineSpacing(a.Spacing);
    Kit.BeginBlock(a.Left, a.Top, a.Width, a.Height, a.Wrap);
    for (const std::string& chunk : chunks)
      Kit.TextOut(chunk);
    Kit.EndBlock();
    return Sink.GlyphQuads();
  }

  TTextKit Kit;
  TRecordingSink Sink;
  TKitFontId Font = 0;
  int LineHeight = 0, XWidth = 0, XTop = 0;
};

} // namespace

struct BreakCase {
  std::vector<std::string> Chunks;
  int Lines; // the last "x" is on this line, counted from 1
};

// CR, LF and CR LF each end one line, also when the pair is split between calls.
TEST_F(TextKitLayout, EachLineBreakStartsOneLine) {
  const BreakCase cases[] = {
      {{"x\rx"}, 2},     {{"x\nx"}, 2},     {{"x\r\nx"}, 2},       {{"x\n\rx"}, 3},
      {{"x\r\rx"}, 3},   {{"x\n\nx"}, 3},   {{"x\r\n\r\nx"}, 3},   {{"\r\nx"}, 2},
      {{"x\r", "\nx"}, 2}, {{"x\r", "x"}, 2},
  };
  const TBlockArgs args{100, 100, 600, 400, true, 0, 0, 5};
  for (const auto& c : cases) {
    const auto quads = Draw(c.Chunks, args);
    ASSERT_FALSE(quads.empty());
    EXPECT_EQ(quads.back().Y0, args.Top + XTop + (c.Lines - 1) * (LineHeight + args.Spacing))
        << testing::PrintToString(c.Chunks);
    EXPECT_EQ(quads.back().X0, quads.front().X0) << "each line starts at the left edge";
  }
}

TEST_F(TextKitLayout, LineWidthEndsAtTheLastWord) {
  const int blank = Kit.TextWidth(Font, "x x") - 2 * XWidth;
  ASSERT_GT(blank, 0);
  EXPECT_EQ(Kit.TextWidth(Font, "xx xxx"), 5 * XWidth + blank);
  EXPECT_EQ(Kit.TextWidth(Font, "  xx  "), 2 * blank + 2 * XWidth);
  EXPECT_EQ(Kit.TextWidth(Font, "x\tx"), 2 * XWidth + 4 * blank);
  EXPECT_EQ(Kit.TextWidth(Font, "   "), 0);
  // Trailing blanks do not push right-aligned text to the left.
  const TBlockArgs right{100, 100, 600, 400, true, 2};
  EXPECT_EQ(Draw({"xx   "}, right).front().X0, Draw({"xx"}, right).front().X0);
}

// Pairs such as "AV" are kerned inside a word, and drawing places the glyphs
// where measuring put them.
TEST_F(TextKitLayout, KerningTightensPairsInsideAWord) {
  const int a = Kit.TextWidth(Font, "A"), v = Kit.TextWidth(Font, "V"), av = Kit.TextWidth(Font, "AV");
  EXPECT_LT(av, a + v);
  const auto pair = Draw({"AV"}, {});
  const auto alone = Draw({"V"}, {});
  ASSERT_EQ(pair.size(), 2u);
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(pair[1].X0, alone[0].X0 + (av - v));
}

struct HAlignCase {
  std::string Text;
  int Width;
};

// Centred: left + width div 2 - line width div 2; right: left + width - line width.
TEST_F(TextKitLayout, HorizontalAlignmentFollowsTheIntegerFormulas) {
  const HAlignCase cases[] = {{"xx xxx", 401}, {"xx xxx", 400}, {"x", 401}, {"xxx  x", 300}};
  for (const auto& c : cases) {
    const int lineWidth = Kit.TextWidth(Font, c.Text);
    const int expected[] = {0, c.Width / 2 - lineWidth / 2, c.Width - lineWidth};
    const auto left = Draw({c.Text}, {100, 100, c.Width, 400, true, 0});
    for (int align = 1; align <= 2; ++align) {
      const auto quads = Draw({c.Text}, {100, 100, c.Width, 400, true, align});
      ASSERT_EQ(quads.size(), left.size());
      for (size_t i = 0; i < quads.size(); ++i)
        EXPECT_EQ(quads[i].X0 - left[i].X0, expected[align])
            << '"' << c.Text << "\" width " << c.Width << " align " << align;
    }
  }
}

// Lines ended by wrapping run from the left edge to the right edge, the free
// space spread over the blanks (the shares differ by at most one pixel,
// larger first); a paragraph's last line stays left aligned.
TEST_F(TextKitLayout, JustifiedSpreadsFreeSpaceOverBlanksOfWrappedLines) {
  const std::string text = "xx xxx x xxxx xx xxx xxxxx x xx xxx x\nxxxx xx x xxx xxxxx xx xxx";
  const size_t paragraphEnd = std::count(text.begin(), text.begin() + text.find('\n'), 'x');
  TBlockArgs args{100, 100, 9 * XWidth + 17, 400, true};
  const TRows left = RowsOf(Draw({text}, args));
  args.HAlign = 2;
  const TRows right = RowsOf(Draw({text}, args));
  args.HAlign = 3;
  const TRows justified = RowsOf(Draw({text}, args));
  ASSERT_GE(left.size(), 5u);
  ASSERT_EQ(RowSizes(justified), RowSizes(left));
  ASSERT_EQ(RowSizes(right), RowSizes(left));

  size_t before = 0;
  for (size_t r = 0; r < left.size(); ++r) {
    const auto &l = left[r], &j = justified[r];
    before += l.size();
    const bool lastOfParagraph = before == paragraphEnd || r + 1 == left.size();
    if (lastOfParagraph) {
      for (size_t i = 0; i < l.size(); ++i)
        EXPECT_EQ(j[i].X0, l[i].X0) << "row " << r;
      continue;
    }
    EXPECT_EQ(j.front().X0, l.front().X0) << "row " << r;
    EXPECT_EQ(j.back().X0, right[r].back().X0) << "row " << r;
    // The shift of each word against the left-aligned line grows by the
    // blank's share; shares are q or q + 1, the larger ones first.
    std::vector<int> shares;
    int shift = 0;
    for (size_t i = 1; i < l.size(); ++i)
      if (l[i].X0 - l[i - 1].X0 != XWidth) { // a blank lies between
        const int next = static_cast<int>(j[i].X0 - l[i].X0);
        shares.push_back(next - shift);
        shift = next;
      }
    ASSERT_FALSE(shares.empty()) << "row " << r;
    const int q = shift / static_cast<int>(shares.size());
    for (size_t s = 0; s < shares.size(); ++s) {
      EXPECT_TRUE(shares[s] == q || shares[s] == q + 1) << "row " << r << " share " << shares[s];
      if (s > 0) {
        EXPECT_LE(shares[s], shares[s - 1]) << "row " << r;
      }
    }
  }
}

struct VAlignCase {
  int Align, Height, Spacing;
};

// Middle: down by height div 2 - text height div 2; bottom: by height - text
// height; the text height leaves out the last line's spacing.
TEST_F(TextKitLayout, VerticalAlignmentFollowsTheIntegerFormulas) {
  const VAlignCase cases[] = {{1, 301, 7}, {2, 301, 7}, {1, 300, 0}, {2, 300, -3}, {1, 1001, 25}};
  for (const auto& c : cases) {
    const int lines = 3;
    const int textHeight = lines * LineHeight + (lines - 1) * c.Spacing;
    const int shift = c.Align == 1 ? c.Height / 2 - textHeight / 2 : c.Height - textHeight;
    const auto top = Draw({"x\nx\nx"}, {100, 100, 600, c.Height, false, 0, 0, c.Spacing});
    const auto quads = Draw({"x\nx\nx"}, {100, 100, 600, c.Height, false, 0, c.Align, c.Spacing});
    ASSERT_EQ(quads.size(), 3u);
    for (size_t i = 0; i < quads.size(); ++i)
      EXPECT_EQ(quads[i].Y0 - top[i].Y0, shift) << "align " << c.Align << " height " << c.Height;
  }
}

// Top-aligned lines go out as soon as they are complete; middle and bottom
// wait for the end of the block.
TEST_F(TextKitLayout, OnlyTopAlignedLinesAreDrawnBeforeEndBlock) {
  for (int align = 0; align <= 2; ++align) {
    Sink.Quads.clear();
    Kit.BindFont(Font);
    Kit.SetHAlign(0);
    Kit.SetVAlign(align);
    Kit.BeginBlock(0, 0, 600, 400, true);
    Kit.TextOut("xx\nx");
    EXPECT_EQ(Sink.Quads.size(), align == 0 ? 2u : 0u) << "align " << align;
    Kit.EndBlock();
    EXPECT_EQ(Sink.Quads.size(), 3u) << "align " << align;
  }
}

struct WrapCase {
  std::string Text;
  int WidthDelta; // block width = width of "xxx xxx" + this
  bool Wrap;
  std::vector<size_t> Rows;
};

TEST_F(TextKitLayout, WordsWrapAtTheBlockWidth) {
  const int twoWords = Kit.TextWidth(Font, "xxx xxx");
  const WrapCase cases[] = {
      {"xxx xxx xxx", 0, true, {6, 3}},          // exactly as wide as the block: fits
      {"xxx xxx xxx", -1, true, {3, 3, 3}},
      {"xxx xxx xxx", -1, false, {9}},           // no wrapping at all
      {"xxx\txxx xxx", 0, true, {3, 6}},         // a tab is wider than a blank
      {"xxxxxxxxxxxxxxxx", -twoWords + 10, true, {16}},   // a word alone is never broken
      {"xxxxxxxxxxxxxxxx xxxxxxxxxxxxxxxx x", -twoWords + 10, true, {16, 16, 1}},
  };
  for (const auto& c : cases) {
    const auto quads = Draw({c.Text}, {100, 100, twoWords + c.WidthDelta, 400, c.Wrap});
    const TRows rows = RowsOf(quads);
    EXPECT_EQ(RowSizes(rows), c.Rows) << '"' << c.Text << "\" delta " << c.WidthDelta;
    for (const auto& row : rows)
      EXPECT_EQ(row.front().X0, rows.front().front().X0) << "blanks before a wrapped word are dropped";
  }
}

TEST_F(TextKitLayout, BlanksBeforeAWrappedWordAreDropped) {
  const int width = Kit.TextWidth(Font, "xxx xxx");
  const TRows rows = RowsOf(Draw({"xxx      xxx"}, {100, 100, width, 400, true, 2}));
  ASSERT_EQ(RowSizes(rows), (std::vector<size_t>{3, 3}));
  // Right aligned, both one-word lines end at the right edge.
  EXPECT_EQ(rows[0].front().X0, rows[1].front().X0);
}

struct ClipCase {
  int Align;
  int Height; // in line heights times 2: 3 = 1.5 lines
  int Extra;  // pixels added to the height
  bool Wrap;
  std::vector<int> Drawn; // line numbers of four lines that are drawn
};

// With wrapping on, lines wholly above or below the block are left out and a
// line partly inside is drawn whole; with wrapping off everything is drawn.
TEST_F(TextKitLayout, LinesOutsideTheBlockAreClippedOnlyWithWrapping) {
  const ClipCase cases[] = {
      {0, 3, 0, true, {0, 1}},
      {0, 4, 0, true, {0, 1}},       // a line starting at the bottom edge is outside
      {0, 4, 1, true, {0, 1, 2}},
      {0, 3, 0, false, {0, 1, 2, 3}},
      {2, 3, 0, true, {2, 3}},       // bottom aligned: the first lines rise above the top
      {2, 3, 0, false, {0, 1, 2, 3}},
      {1, 2, 0, true, {1, 2}},
  };
  const int top = 500, lines = 4;
  for (const auto& c : cases) {
    const int height = c.Height * LineHeight / 2 + c.Extra;
    const int textHeight = lines * LineHeight;
    const int shift = c.Align == 0 ? 0 : c.Align == 1 ? height / 2 - textHeight / 2 : height - textHeight;
    const auto quads = Draw({"x\nx\nx\nx"}, {100, top, 600, height, c.Wrap, 0, c.Align});
    std::vector<int> drawn;
    for (const TQuad& q : quads)
      drawn.push_back((static_cast<int>(q.Y0) - XTop - top - shift) / LineHeight);
    EXPECT_EQ(drawn, c.Drawn) << "align " << c.Align << " height " << height << " wrap " << c.Wrap;
    for (const TQuad& q : quads)
      EXPECT_EQ(q.Y1 - q.Y0, quads.front().Y1 - quads.front().Y0) << "drawn whole";
  }
}

// The stray byte 0xA9 is the Latin-1 "©": the same glyph as its UTF-8 form.
TEST_F(TextKitLayout, StrayByteA9DrawsTheCopyrightSign) {
  const uint64_t before = Kit.GlyphRasterisations();
  const auto latin1 = Draw({"\xA9"}, {});
  const auto utf8 = Draw({"\xC2\xA9"}, {});
  EXPECT_EQ(Kit.GlyphRasterisations() - before, 1u);
  ASSERT_EQ(latin1.size(), 1u);
  ASSERT_EQ(utf8.size(), 1u);
  EXPECT_EQ(latin1[0].S0, utf8[0].S0);
  EXPECT_EQ(latin1[0].T0, utf8[0].T0);
  EXPECT_NE(Kit.TextWidth(Font, "\xA9"), Kit.TextWidth(Font, "\xEF\xBF\xBD"));
}

struct RuleCase {
  int Align;
  std::string Text;
  int Width;
};

// Underline and strike-out cover the drawn line in the fill colour: the
// underline below the baseline, the strike-out through the "x".
TEST_F(TextKitLayout, UnderlineAndStrikeOutSpanTheLineInTheFillColour) {
  TKitFontDesc desc;
  desc.Size = 40;
  desc.ShadowColor = {0, 0, 0, 0};
  desc.Color = {0.2f, 0.4f, 0.6f, 1};
  desc.Underline = true;
  desc.StrikeOut = true;
  const TKitFontId font = Kit.CreateFont(desc);
  const int width = Kit.TextWidth(font, "xx xx") + 30;
  const RuleCase cases[] = {{0, "xx xx", width}, {2, "xx xx", width}, {3, "xx xx xx", width}};
  const int left = 100, top = 100, baseline = top + Kit.Metrics(font)->Ascent;
  for (const auto& c : cases) {
    Draw({c.Text}, {left, top, c.Width, 400, true, c.Align}, font);
    std::vector<TQuad> rules;
    for (const TQuad& q : Sink.Quads)
      if (q.IsRule())
        rules.push_back(q);
    const TRows rows = RowsOf(Sink.GlyphQuads());
    ASSERT_EQ(rules.size(), 2 * rows.size()) << "align " << c.Align;
    const TQuad &underline = rules[0], &strike = rules[1];
    const int lineWidth = Kit.TextWidth(font, "xx xx");
    const int x0 = c.Align == 2 ? left + c.Width - lineWidth : left;
    const int x1 = c.Align == 3 ? left + c.Width : x0 + lineWidth; // a wrapped justified line is full
    EXPECT_EQ(underline.X0, x0) << "align " << c.Align;
    EXPECT_EQ(underline.X1, x1) << "align " << c.Align;
    EXPECT_EQ(strike.X0, x0);
    EXPECT_EQ(strike.X1, x1);
    EXPECT_GE(underline.Y0, baseline);
    EXPECT_LE(underline.Y1, baseline + Kit.Metrics(font)->Descent);
    TCanvas canvas(800, 600);
    canvas.Paint(Sink);
    const TPixel p = canvas.At(x0 + 1, static_cast<int>(underline.Y0));
    EXPECT_TRUE(p.R == 51 && p.G == 102 && p.B == 153 && p.A == 254)
        << p.R << "," << p.G << "," << p.B << "," << p.A;
    // The strike-out crosses the x's ink, between its top and the baseline.
    int inkTop = baseline;
    TCanvas glyphs(800, 600);
    for (const TQuad& q : Sink.GlyphQuads())
      glyphs.Paint(Sink, q);
    for (int y = top; y < baseline; ++y)
      if (glyphs.At(static_cast<int>(rows[0][0].X0 + rows[0][0].X1) / 2, y).A > 128) {
        inkTop = y;
        break;
      }
    EXPECT_GT(strike.Y0, inkTop);
    EXPECT_LT(strike.Y1, baseline);
  }
}

// Calls out of order or without a font change nothing and draw nothing.
TEST_F(TextKitLayout, CallsWithoutBlockOrFontDrawNothing) {
  Sink.Quads.clear();
  Kit.TextOut("x");
  Kit.EndBlock();
  EXPECT_TRUE(Sink.Quads.empty());

  TTextKit fresh;
  TRecordingSink sink;
  fresh.SetSink(&sink);
  fresh.BeginBlock(0, 0, 100, 100, true);
  fresh.TextOut("x");
  fresh.EndBlock();
  EXPECT_TRUE(sink.Quads.empty());

  // Freeing the block's font ends the block; nothing is drawn from it.
  const TKitFontId font = Kit.CreateFont(TKitFontDesc{});
  Kit.BindFont(font);
  Kit.SetVAlign(2);
  Kit.BeginBlock(0, 0, 100, 100, true);
  Kit.TextOut("x\nx");
  Sink.Quads.clear();
  Kit.FreeFont(font);
  Kit.TextOut("x");
  Kit.EndBlock();
  EXPECT_TRUE(Sink.Quads.empty());
  EXPECT_EQ(Kit.CurrentFont(), 0u);
}

// Random bytes, rich in breaks and blanks, through every alignment: no
// crash (the sanitizer build watches memory), and every quad samples an
// existing page inside its bounds.
TEST_F(TextKitLayout, MalformedTextIsDrawnSafely) {
  std::mt19937 random(4711);
  const char common[] = {'\r', '\n', ' ', '\t', 'x', '\xA9', '\xC3', '\xE2', '\xF0', '\x80'};
  std::uniform_int_distribution<int> anyByte(0, 255), pick(0, 19), width(0, 300);
  for (int round = 0; round < 300; ++round) {
    std::string text(1 + round % 40, '\0');
    for (char& b : text) {
      const int k = pick(random);
      b = k < 10 ? common[k] : static_cast<char>(anyByte(random));
    }
    const auto quads = Draw({text.substr(0, text.size() / 2), text.substr(text.size() / 2)},
                            {10, 10, width(random), 200, round % 2 == 0, round % 4, (round / 4) % 3,
                             round % 7 - 3});
    for (const TQuad& q : Sink.Quads) {
      ASSERT_LT(q.Page, Kit.PageCount());
      ASSERT_TRUE(q.S0 >= 0 && q.S1 <= 1 && q.T0 >= 0 && q.T1 <= 1 && q.S0 <= q.S1 && q.T0 <= q.T1);
    }
  }
}

// Extreme geometry, spacing and long lines neither overflow (the sanitizer
// build checks) nor produce quads at non-finite places.
TEST_F(TextKitLayout, ExtremeGeometryIsSafe) {
  const std::string longLine(20000, 'x');
  const TBlockArgs cases[] = {
      {INT_MIN, INT_MAX, INT_MAX, INT_MIN, true, 1, 1, INT_MAX},
      {INT_MAX, INT_MIN, INT_MIN, INT_MAX, false, 2, 2, INT_MIN},
      {0, 0, 0, 0, true, 3, 1, 0},
  };
  for (const auto& c : cases) {
    Draw({longLine, "\r\n x x\tx\r\n", longLine}, c);
    for (const TQuad& q : Sink.Quads)
      ASSERT_TRUE(std::isfinite(q.X0) && std::isfinite(q.Y0) && std::isfinite(q.X1) && std::isfinite(q.Y1));
  }
}
