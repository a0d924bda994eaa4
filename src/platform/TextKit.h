// The text kit: glyphs from the installed fonts, with fill colour, outline
// and shadow, kept on glyph pages, and blocks of text laid out and drawn as
// textured quads. It makes no OpenGL call of its own: the renderer gives it a
// TGlyphSink (GlyphSink.h) that uploads the pages and draws the quads. The
// program has one kit, so every render target shares its glyph pages.
//
// All lengths are text pixels: 500 to a unit of the design square, x to the
// right and y downwards.
//
// Fonts. CreateFont finds the face through fontconfig and builds a kit font
// with its effects; it is changed only by freeing it and creating another.
// A glyph image is made the first time its character is drawn (or measured)
// with a font, and then reused; characters the face lacks share its one
// "missing" glyph. FreeFont drops the font's glyphs, whose page space comes
// back at the pages' next compaction (GlyphPages.h).
//
// Blocks. BindFont, the alignments and the line spacing are read by
// BeginBlock; TextOut may be called several times, continuing the same line;
// EndBlock finishes it. Lines:
//  1. The text is UTF-8 (Utf8.h: stray bytes 0x80..0xBF are Latin-1). It is
//     split into words, blanks (space, tab), and line breaks: CR, LF and the
//     pair CR LF each end a line. Other control characters draw nothing.
//  2. With wrapping on, a word that would make its line wider than the block
//     starts a new line and the blanks before it are dropped; a word alone on
//     its line is never broken. A line's width ends at its last word.
//  3. Horizontal alignment: 0 left: x = left; 1 centred: x = left + width / 2
//     - line width / 2; 2 right: x = left + width - line width; 3 justified:
//     a line ended by wrapping gets its free space spread over the blanks
//     after its first word (one pixel more to the first ones when it does not
//     divide); other lines are left aligned. Division truncates.
//  4. Line i (from 0) starts at top + i x (line height + line spacing), its
//     baseline an ascent lower. The text height is the sum of the line
//     advances minus the last line's spacing; a non-empty text has one line
//     more than it has line breaks.
//  5. Vertical alignment: 0 top: each line is drawn once it is complete;
//     1 middle and 2 bottom: the lines are held until EndBlock and moved down
//     by height / 2 - text height / 2, or by height - text height.
//  6. With wrapping on, a line lying wholly above the block's top or below
//     its bottom is not drawn; a line partly inside is drawn whole. With
//     wrapping off nothing wraps and nothing is clipped.
//  7. Underline and strike-out are quads over the line's width in the fill
//     colour (without outline or shadow).
// A kit call that cannot act (no font bound, no block open, unknown font)
// changes nothing and draws nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FontLookup.h"
#include "platform/GlyphSink.h"

namespace halvyn {

struct TKitColor {
  float R = 0, G = 0, B = 0, A = 0; // 0..1 each
};

// What a kit font is made from; the fields of a font style, one to one.
struct TKitFontDesc {
  std::string Face = "Arial";   // family name for the font lookup; empty = system default
  int Size = 50;                // em height, text pixels (not the line height); 1..MaxFontSize
  bool Bold = false;            // weight 700 instead of 400
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  bool AntiAliased = true;
  TKitColor Color{1, 1, 1, 1};        // fill
  TKitColor BorderColor{0, 0, 0, 1};  // outline
  int BorderWidth = 0;                // outline width, text pixels; 0 = no outline
  TKitColor ShadowColor{0, 0, 0, 1};  // no shadow at all when its alpha is 0
  double ShadowBlur = 0.1;            // blur radius as a fraction of Size
  double ShadowOffset = 0.05;         // shift right and down as a fraction of Size
};

// Ten picture heights: far beyond any use, small enough that metrics stay in range.
constexpr int MaxFontSize = 10000;

// 0 is no font.
using TKitFontId = uint32_t;

// Vertical metrics of a kit font, text pixels.
struct TKitFontMetrics {
  int Ascent = 0;     // baseline below the line's top
  int Descent = 0;    // lowest descender below the baseline
  int LineGap = 0;    // the face's recommended extra space
  int LineHeight = 0; // Ascent + Descent + LineGap
};

class TTextKit {
public:
  TTextKit();
  ~TTextKit();
  TTextKit(const TTextKit&) = delete;
  TTextKit& operator=(const TTextKit&) = delete;

  // FreeType and fontconfig came up; without them every font fails.
  bool Ready() const;

  // Not owned; must outlive its use or be replaced by nullptr. The new sink
  // receives every existing page whole.
  void SetSink(TGlyphSink* sink);

  // The face the lookup picks for a family name (see FontLookup.h).
  std::optional<TFaceMatch> FindFace(const std::string& family, bool bold, bool italic) const;

  // A new kit font, or 0 when no face could be opened or Size is out of range.
  TKitFontId CreateFont(const TKitFontDesc& desc);
  // Frees the font and its glyphs; unbinds it when bound. Unknown ids are ignored.
  void FreeFont(TKitFontId font);
  // Makes the font the current one for the next block; false for an unknown id.
  bool BindFont(TKitFontId font);
  TKitFontId CurrentFont() const;

  // The font's metrics and resolved face; empty for an unknown id.
  std::optional<TKitFontMetrics> Metrics(TKitFontId font) const;
  std::optional<TFaceMatch> Face(TKitFontId font) const;
  // The width of the text laid out on one line, up to its last word; line
  // breaks and other control characters are ignored. Builds the glyphs it needs.
  int TextWidth(TKitFontId font, std::string_view utf8);

  void SetHAlign(int align);      // 0 left, 1 centred, 2 right, 3 justified; others: left
  void SetVAlign(int align);      // 0 top, 1 middle, 2 bottom; others: top
  void SetLineSpacing(int pixels); // extra space between lines; may be negative

  // Opens a block with the current font; an open block is ended first.
  void BeginBlock(int left, int top, int width, int height, bool wrapAndClip);
  void TextOut(std::string_view utf8);
  void EndBlock();

  // Glyph images made so far: each glyph of each font once.
  uint64_t GlyphRasterisations() const;
  int PageCount() const;
  // The CPU copy of a page (1024 x 1024 RGBA, rows top first), or nullptr.
  const uint8_t* PagePixels(int page) const;

private:
  struct TImpl;
  std::unique_ptr<TImpl> Impl;
};

} // namespace halvyn
