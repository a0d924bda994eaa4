/*
 * Turns fonts found by the lookup into FreeType sizes with cached glyph images on shared pages,
 * and lays out UTF-8 text into lines that a sink draws as textured quads. TTextKit forwards to
 * TImpl, which owns the FreeType library, a face cache shared by all fonts, the fonts by id and
 * the single open block. Text flows from TextOut through Feed, AddToWord and FlushWord to EndLine
 * and DrawLine; CloseBlock draws held lines and flushes the sink. BeginBlock copies the bound
 * font, alignments and spacing, so these must be set before it, and a block's lines point at
 * glyphs that live only as long as their font.
 */
#include "platform/TextKit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include "platform/GlyphImage.h"
#include "platform/GlyphPages.h"
#include "platform/Utf8.h"

namespace halvyn {
namespace {

constexpr int TabBlanks = 4;     // a tab is as wide as this many spaces
constexpr int RulePatchSize = 4; // the solid patch underline and strike-out sample

// Block geometry and line spacing are held within this many text pixels of
// 0, and lengths along a line and down a block are summed in 64 bits, so no
// text and no block can overflow them.
constexpr int GeometryLimit = 1 << 24;
using TLength = int64_t; // text pixels

uint8_t ChannelByte(float value) {
  if (!(value > 0))
    return 0; // also NaN
  return static_cast<uint8_t>(std::lround(std::min(value, 1.0f) * 255));
}

// C0 controls, DEL and the C1 range 0x80..0x9F. Feed checks CR and LF before calling this, so only
// the other controls are dropped there.
bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// A font's cached glyph, stored once per glyph index.
struct TGlyph {
  FT_UInt Index = 0;
  int Advance = 0;       // text pixels
  int Slot = -1;         // page slot of the image; -1 = nothing to draw
  int Left = 0, Top = 0; // image's top-left relative to the pen on the baseline
};

// A kit font has its own FT_Size on a face that other fonts may share, so GlyphOf and Kerning
// activate Size before they touch the face.
struct TFont {
  TKitFontDesc Desc;
  TFaceMatch Match;
  FT_Face Face = nullptr; // shared through the face cache
  FT_Size Size = nullptr; // this font's own size object on the face
  // Set in CreateFont: outlines only, with light hinting when anti-aliased and monochrome
  // otherwise.
  FT_Int32 LoadFlags = 0;
  bool Kerning = false;
  TKitFontMetrics Metrics;
  TGlyphEffects Effects;
  // Rules: top edge relative to the baseline (y down) and thickness.
  int UnderlineTop = 0, UnderlineThickness = 1;
  int StrikeTop = 0, StrikeThickness = 1;
  // Page slot of the solid patch used for rules; RuleSlot makes it on first use, and it is -1
  // until then.
  int RuleSlot = -1;
  // By glyph index, so that the characters a face lacks share its one
  // "missing" glyph; nodes stay put, so lines may point at them.
  std::unordered_map<FT_UInt, TGlyph> Glyphs;
  // Per-character shortcut into Glyphs; the pointers stay valid because unordered_map nodes do not
  // move on rehash.
  std::unordered_map<char32_t, const TGlyph*> ByChar;
};

// One character of a line: a glyph, or a blank (space or tab).
struct TItem {
  const TGlyph* Glyph = nullptr; // nullptr for a tab
  TLength Advance = 0;           // kerning with the next glyph of the word included
  bool Blank = false;
  bool Interior = false;         // a blank after the line's first word: justification stretches it
};

struct TLine {
  std::vector<TItem> Items;
  TLength Width = 0;      // up to the end of the last word
  TLength Index = 0;      // 0 = the block's first line
  bool Wrapped = false;   // ended by word wrap (not by a break or the end of the text)
  // Count of Interior blanks; DrawLine divides the free space by it when justifying.
  int InteriorBlanks = 0;
};

// State of the one open block, reset to defaults by CloseBlock and by FreeFont of the block's
// font.
struct TBlock {
  bool Open = false;
  TFont* Font = nullptr; // the font bound at BeginBlock; nullptr: the block draws nothing
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Wrap = true;
  int HAlign = 0, VAlign = 0, Spacing = 0;

  bool AnyText = false;     // a non-empty text has one line more than breaks
  bool AfterCR = false;     // an LF right after a CR ends no second line
  TLength Lines = 0;        // lines ended so far
  TLine Current;
  bool HasWord = false;     // the current line has a word
  std::vector<TItem> Blanks; // blanks after the current line's last word, not yet placed
  TLength BlanksWidth = 0;
  std::vector<TItem> Word;  // the word being read
  TLength WordWidth = 0;
  std::vector<TLine> Held;  // complete lines waiting for EndBlock (middle, bottom)
};

} // namespace

// Owns every FreeType object; the faces outlive the fonts sized on them.
struct TTextKit::TImpl {
  FT_Library Library = nullptr;
  TFontLookup Lookup;
  // Faces keyed by file and face index, opened once and shared by every font that resolves to
  // them.
  std::map<std::pair<std::string, int>, FT_Face> Faces;
  std::unordered_map<TKitFontId, std::unique_ptr<TFont>> Fonts;
  // Ids count up from 1 because 0 means no font.
  TKitFontId NextId = 1;
  TKitFontId Current = 0;
  TGlyphPages Pages;
  TGlyphSink* Sink = nullptr;
  uint64_t Rasterisations = 0;
  // Staged settings that BeginBlock copies into Block; changing them during a block affects only
  // the next block.
  int HAlign = 0, VAlign = 0, Spacing = 0;
  TBlock Block;

  // On failure Library stays null, which makes Ready false and CreateFont return 0.
  TImpl() {
    if (FT_Init_FreeType(&Library))
      Library = nullptr;
  }

  // Sizes are freed before faces, because a FreeType size is a child of its face and FT_Done_Face
  // disposes of it as well.
  ~TImpl() {
    for (auto& [id, font] : Fonts)
      FT_Done_Size(font->Size);
    Fonts.clear();
    for (auto& [key, face] : Faces)
      FT_Done_Face(face);
    if (Library)
      FT_Done_FreeType(Library);
  }

  TFont* Find(TKitFontId id) const {
    auto it = Fonts.find(id);
    return it == Fonts.end() ? nullptr : it->second.get();
  }

  // Returns the cached face for the file and index, or opens and caches it; a failed open returns
  // nullptr and is not cached, so it is tried again next time.
  FT_Face OpenFace(const TFaceMatch& match) {
    const auto key = std::make_pair(match.File, match.Index);
    if (auto it = Faces.find(key); it != Faces.end())
      return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(Library, match.File.c_str(), match.Index, &face))
      return nullptr;
    Faces.emplace(key, face);
    return face;
  }

  TKitFontId CreateFont(const TKitFontDesc& desc);
  void SetUpMetrics(TFont& font);
  void FreeFont(TKitFontId id);
  const TGlyph& GlyphOf(TFont& font, char32_t c);
  int RuleSlot(TFont& font);
  int Kerning(TFont& font, FT_UInt left, FT_UInt right);
  void AddToWord(TFont& font, std::vector<TItem>& word, TLength& width, char32_t c);

  void Feed(char32_t c);
  void FlushWord();
  void EndLine(bool wrapped);
  void DrawLine(const TLine& line, TLength shift);
  void CloseBlock();
};

TKitFontId TTextKit::TImpl::CreateFont(const TKitFontDesc& desc) {
  // A size outside 1..MaxFontSize, or a missing library or lookup, gives 0, the no-font id.
  if (!Library || !Lookup.Ready() || desc.Size < 1 || desc.Size > MaxFontSize)
    return 0;
  std::optional<TFaceMatch> match = Lookup.Find(desc.Face, desc.Bold, desc.Italic);
  FT_Face face = match ? OpenFace(*match) : nullptr;
  if (!face) {
    // A file the lookup named but FreeType cannot read: take the default face.
    match = Lookup.Find("", desc.Bold, desc.Italic);
    face = match ? OpenFace(*match) : nullptr;
  }
  if (!face)
    return 0;
  auto font = std::make_unique<TFont>();
  font->Desc = desc;
  font->Match = *match;
  font->Face = face;
  // Each font gets its own size object, so fonts of different pixel sizes can share one face.
  if (FT_New_Size(face, &font->Size))
    return 0;
  // FT_Set_Pixel_Sizes acts on the face's active size, so the new size must be made active first.
  FT_Activate_Size(font->Size);
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(desc.Size))) {
    FT_Done_Size(font->Size);
    return 0;
  }
  font->LoadFlags = FT_LOAD_NO_BITMAP | (desc.AntiAliased ? FT_LOAD_TARGET_LIGHT : FT_LOAD_TARGET_MONO);
  font->Kerning = FT_HAS_KERNING(face);
  SetUpMetrics(*font);

  // The colours become RGBA bytes for Fill, Border and ShadowColor, paired with the colours array
  // entry by entry.
  TGlyphEffects& fx = font->Effects;
  const TKitColor* colours[] = {&desc.Color, &desc.BorderColor, &desc.ShadowColor};
  uint8_t* bytes[] = {fx.Fill, fx.Border, fx.ShadowColor};
  for (int i = 0; i < 3; ++i) {
    bytes[i][0] = ChannelByte(colours[i]->R);
    bytes[i][1] = ChannelByte(colours[i]->G);
    bytes[i][2] = ChannelByte(colours[i]->B);
    bytes[i][3] = ChannelByte(colours[i]->A);
  }
  fx.AntiAliased = desc.AntiAliased;
  fx.BorderWidth = std::max(0, desc.BorderWidth);
  fx.Shadow = desc.ShadowColor.A > 0;
  // A blur reaching beyond a page could never fit either.
  const float radius = static_cast<float>(desc.Size * desc.ShadowBlur);
  fx.ShadowRadius = std::isfinite(radius) ? std::clamp(radius, 0.0f, float(TGlyphPages::PageSize)) : 0.0f;
  // trunc(Size x ShadowOffset); a shift beyond a page could never fit anyway.
  const double offset = std::trunc(desc.Size * desc.ShadowOffset);
  const double limit = TGlyphPages::PageSize;
  // Size 50 and ShadowOffset 0.05 give trunc(2.5) = 2 pixels; a non-finite result gives 0.
  fx.ShadowOffset = std::isfinite(offset) ? static_cast<int>(std::clamp(offset, -limit, limit)) : 0;

  // The font is stored only after every step has succeeded; an early return discards the
  // unique_ptr and the TFont with it.
  const TKitFontId id = NextId++;
  Fonts.emplace(id, std::move(font));
  return id;
}

// Fills the vertical metrics and the rule positions, in text pixels with y down, from the face at
// font.Desc.Size.
void TTextKit::TImpl::SetUpMetrics(TFont& font) {
  FT_Face face = font.Face;
  TKitFontMetrics& m = font.Metrics;
  const int size = font.Desc.Size;
  if (FT_IS_SCALABLE(face)) {
    // Example: Size 50 on a 2048-unit em with ascender 1854 gives ceil(45.26) = 46 for Ascent.
    const double scale = static_cast<double>(size) / face->units_per_EM;
    m.Ascent = static_cast<int>(std::ceil(face->ascender * scale));
    m.Descent = static_cast<int>(std::ceil(-face->descender * scale));
    // LineGap is the part of the face height beyond ascender minus descender, never negative.
    m.LineGap = std::max(0, static_cast<int>(std::lround(
                                (face->height - (face->ascender - face->descender)) * scale)));
    font.UnderlineThickness = std::max(1, static_cast<int>(std::lround(face->underline_thickness * scale)));
    // underline_position is the rule's centre, negative below the baseline.
    font.UnderlineTop = static_cast<int>(std::lround(-face->underline_position * scale)) -
                        font.UnderlineThickness / 2;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType marks a face without an OS/2 table with version 0xFFFF; that case, a missing table
    // or a zero strike size falls back to a rule about 0.26 em above the baseline.
    if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
      // yStrikeoutPosition is the rule's top edge above the baseline.
      font.StrikeThickness = std::max(1, static_cast<int>(std::lround(os2->yStrikeoutSize * scale)));
      font.StrikeTop = -static_cast<int>(std::lround(os2->yStrikeoutPosition * scale));
    } else {
      font.StrikeThickness = font.UnderlineThickness;
      // Example: Size 50 and thickness 3 put the top at -lround(13) - 1 = -14.
      font.StrikeTop = -static_cast<int>(std::lround(size * 0.26)) - font.StrikeThickness / 2;
    }
  } else {
    // Bitmap-only faces: the size metrics are 26.6 fixed point, so adding 63 before the shift
    // rounds up; the rules keep their default thickness of 1.
    const FT_Size_Metrics& sm = face->size->metrics;
    m.Ascent = static_cast<int>((sm.ascender + 63) >> 6);
    m.Descent = static_cast<int>((-sm.descender + 63) >> 6);
    m.LineGap = std::max(0, static_cast<int>(sm.height >> 6) - m.Ascent - m.Descent);
    // The underline sits at least one pixel below the baseline, and the strike-out a third of the
    // ascent above it.
    font.UnderlineTop = std::max(1, m.Descent / 2);
    font.StrikeTop = -m.Ascent / 3;
  }
  m.LineHeight = m.Ascent + m.Descent + m.LineGap;
}

// Releases the font's glyphs and rule patch from the pages and destroys its size; the face stays
// cached for other fonts.
void TTextKit::TImpl::FreeFont(TKitFontId id) {
  auto it = Fonts.find(id);
  if (it == Fonts.end())
    return;
  TFont& font = *it->second;
  if (Block.Open && Block.Font == &font)
    Block = {}; // its lines point at the glyphs about to go
  for (auto& [index, glyph] : font.Glyphs)
    Pages.Release(glyph.Slot);
  Pages.Release(font.RuleSlot);
  FT_Done_Size(font.Size);
  Fonts.erase(it);
  if (Current == id)
    Current = 0;
}

// Looks up by character first, then by glyph index, so characters that share an index are
// rasterised once; only a new index loads and renders a glyph.
const TGlyph& TTextKit::TImpl::GlyphOf(TFont& font, char32_t c) {
  if (auto it = font.ByChar.find(c); it != font.ByChar.end())
    return *it->second;
  const FT_UInt index = FT_Get_Char_Index(font.Face, c); // 0: the face's "missing" glyph
  if (auto it = font.Glyphs.find(index); it != font.Glyphs.end())
    return *(font.ByChar[c] = &it->second);
  TGlyph glyph;
  glyph.Index = index;
  // The face may be shared, so this font's size must be active before loading.
  FT_Activate_Size(font.Size);
  if (!FT_Load_Glyph(font.Face, glyph.Index, font.LoadFlags)) {
    FT_GlyphSlot slot = font.Face->glyph;
    // Emboldening and slanting are applied before the advance is read, so the advance includes
    // their effect.
    if (font.Match.Embolden)
      FT_GlyphSlot_Embolden(slot);
    if (font.Match.Oblique)
      FT_GlyphSlot_Oblique(slot);
    // The advance is 26.6 fixed point and adding 32 rounds to the nearest pixel: 800 gives (800 +
    // 32) >> 6 = 13.
    glyph.Advance = static_cast<int>((slot->advance.x + 32) >> 6);
    FT_Glyph outline = nullptr;
    if (!FT_Get_Glyph(slot, &outline)) {
      const TGlyphImage image = MakeGlyphImage(Library, outline, font.Effects, TGlyphPages::PageSize);
      FT_Done_Glyph(outline);
      // An empty image leaves Slot at -1, so DrawLine only advances the pen for this glyph.
      if (image.Width > 0) {
        glyph.Slot = Pages.Add(image.Rgba.data(), image.Width, image.Height);
        glyph.Left = image.Left;
        glyph.Top = image.Top;
      }
    }
  }
  // Counted even when loading fails; the failed glyph is cached with zero advance and no image, so
  // it is never tried again.
  ++Rasterisations;
  const TGlyph& made = font.Glyphs.emplace(index, glyph).first->second;
  font.ByChar[c] = &made;
  return made;
}

// Makes the rule patch on first use and keeps its slot in the font.
int TTextKit::TImpl::RuleSlot(TFont& font) {
  if (font.RuleSlot < 0) {
    // Coverage 255 through the fill step, like the inside of a glyph.
    const uint8_t* fill = font.Effects.Fill;
    std::vector<uint8_t> patch(RulePatchSize * RulePatchSize * 4);
    for (size_t i = 0; i < patch.size(); i += 4) {
      patch[i] = fill[0];
      patch[i + 1] = fill[1];
      patch[i + 2] = fill[2];
      // Example: a fill alpha of 255 becomes 255 * 255 / 256 = 254, and 128 becomes 127.
      patch[i + 3] = static_cast<uint8_t>(255 * fill[3] / 256);
    }
    font.RuleSlot = Pages.Add(patch.data(), RulePatchSize, RulePatchSize);
  }
  return font.RuleSlot;
}

// Kerning in whole pixels, rounded from 26.6; it is 0 when the face has no kerning, when either
// index is the missing glyph, or when FreeType fails.
int TTextKit::TImpl::Kerning(TFont& font, FT_UInt left, FT_UInt right) {
  if (!font.Kerning || !left || !right)
    return 0;
  FT_Activate_Size(font.Size);
  FT_Vector delta{0, 0};
  if (FT_Get_Kerning(font.Face, left, right, FT_KERNING_DEFAULT, &delta))
    return 0;
  return static_cast<int>((delta.x + 32) >> 6);
}

// The kerning with the previous glyph is added to that glyph's advance, so a word's width already
// includes it, and blanks never kern.
void TTextKit::TImpl::AddToWord(TFont& font, std::vector<TItem>& word, TLength& width, char32_t c) {
  const TGlyph& glyph = GlyphOf(font, c);
  if (!word.empty()) {
    const int kern = Kerning(font, word.back().Glyph->Index, glyph.Index);
    word.back().Advance += kern;
    width += kern;
  }
  word.push_back({&glyph, glyph.Advance, false, false});
  width += glyph.Advance;
}

// Routes one code point of the open block: breaks end the line, blanks end the word, other
// controls vanish and everything else joins the word.
void TTextKit::TImpl::Feed(char32_t c) {
  TBlock& b = Block;
  b.AnyText = true;
  const bool afterCR = std::exchange(b.AfterCR, false);
  if (c == '\n' && afterCR)
    return; // CR LF is one break
  if (c == '\r' || c == '\n') {
    FlushWord();
    EndLine(false);
    // Only a CR sets the flag, and the exchange above clears it on the next character, so CR CR
    // gives two breaks while CR LF gives one.
    b.AfterCR = c == '\r';
    return;
  }
  if (c == ' ' || c == '\t') {
    FlushWord();
    const TGlyph& space = GlyphOf(*b.Font, U' ');
    // A tab has no glyph and the width of four spaces: a 12-pixel space gives 48.
    TItem blank{c == ' ' ? &space : nullptr, space.Advance * (c == ' ' ? 1 : TabBlanks), true, false};
    b.Blanks.push_back(blank);
    b.BlanksWidth += blank.Advance;
    return;
  }
  if (IsControl(c))
    return;
  AddToWord(*b.Font, b.Word, b.WordWidth, c);
}

// Moves the finished word, and the blanks before it, onto the current line, wrapping first when
// needed.
void TTextKit::TImpl::FlushWord() {
  TBlock& b = Block;
  if (b.Word.empty())
    return;
  if (b.Wrap && b.HasWord && b.Current.Width + b.BlanksWidth + b.WordWidth > b.Width)
    EndLine(true); // drops the blanks before the word
  // Blanks before the line's first word get Interior false, so justification never stretches them.
  for (TItem blank : b.Blanks) {
    blank.Interior = b.HasWord;
    b.Current.InteriorBlanks += blank.Interior;
    b.Current.Items.push_back(blank);
  }
  // Blanks count toward the width only once a word follows them, so trailing blanks never widen a
  // line.
  b.Current.Width += b.BlanksWidth;
  b.Blanks.clear();
  b.BlanksWidth = 0;
  b.Current.Items.insert(b.Current.Items.end(), b.Word.begin(), b.Word.end());
  b.Current.Width += b.WordWidth;
  b.HasWord = true;
  b.Word.clear();
  b.WordWidth = 0;
}

// Numbers the line and resets the line state, then draws the line at once for top alignment or
// holds it for CloseBlock, which knows the text height.
void TTextKit::TImpl::EndLine(bool wrapped) {
  TBlock& b = Block;
  TLine line = std::move(b.Current);
  line.Wrapped = wrapped;
  line.Index = b.Lines++;
  b.Current = {};
  b.HasWord = false;
  b.Blanks.clear();
  b.BlanksWidth = 0;
  if (b.VAlign == 1 || b.VAlign == 2)
    b.Held.push_back(std::move(line));
  else
    DrawLine(line, 0);
}

// Draws a line's glyph quads and rules; shift moves held lines down for middle and bottom
// alignment.
void TTextKit::TImpl::DrawLine(const TLine& line, TLength shift) {
  const TBlock& b = Block;
  const TFont& font = *b.Font;
  const TLength lineHeight = font.Metrics.LineHeight;
  // Example: Top 10, line index 2, line height 60 and spacing 4 give y = 10 + 2 * 64 = 138 before
  // the shift.
  const TLength y = b.Top + line.Index * (lineHeight + b.Spacing) + shift;
  // Only lines lying wholly outside the block are clipped; a partly visible line is drawn
  // entirely.
  if (b.Wrap && (y + lineHeight <= b.Top || y >= b.Top + b.Height))
    return;
  if (!Sink)
    return;

  TLength x = b.Left;
  const TLength freeSpace = b.Width - line.Width;
  // Only wrapped lines with at least one interior blank and room to spare are justified; the other
  // lines in mode 3 stay left aligned.
  const bool justify = b.HAlign == 3 && line.Wrapped && line.InteriorBlanks > 0 && freeSpace > 0;
  if (b.HAlign == 1)
    x = b.Left + b.Width / 2 - line.Width / 2;
  else if (b.HAlign == 2)
    x = b.Left + b.Width - line.Width;

  const TLength baseline = y + font.Metrics.Ascent;
  // Page pixel positions become texture coordinates by this factor.
  const float unit = 1.0f / TGlyphPages::PageSize;
  TLength pen = x, stretched = 0;
  for (const TItem& item : line.Items) {
    // Tabs have a null Glyph, so Blank is checked first; glyphs without an image only advance the
    // pen.
    if (!item.Blank && item.Glyph->Slot >= 0) {
      const TPageSlot& where = Pages.Slot(item.Glyph->Slot);
      const float x0 = static_cast<float>(pen + item.Glyph->Left);
      const float y0 = static_cast<float>(baseline + item.Glyph->Top);
      Sink->DrawQuad(where.Page, x0, y0, x0 + where.Width, y0 + where.Height, where.X * unit,
                     where.Y * unit, (where.X + where.Width) * unit, (where.Y + where.Height) * unit);
    }
    pen += item.Advance;
    if (justify && item.Interior) {
      // Free space 10 over 3 blanks gives 3 each plus one for the first blank: 4, 3, 3.
      pen += freeSpace / line.InteriorBlanks + (stretched < freeSpace % line.InteriorBlanks ? 1 : 0);
      ++stretched;
    }
  }

  // A justified line is stretched to fill the block, so its rules span the whole width.
  const TLength ruleWidth = justify ? b.Width : line.Width;
  if ((font.Desc.Underline || font.Desc.StrikeOut) && ruleWidth > 0) {
    const int slot = RuleSlot(*b.Font);
    if (slot < 0)
      return;
    const TPageSlot& where = Pages.Slot(slot);
    // Both texture coordinates sample the patch centre, so the whole quad gets the fill colour.
    const float s = (where.X + RulePatchSize / 2) * unit, t = (where.Y + RulePatchSize / 2) * unit;
    auto rule = [&](int top, int thickness) {
      Sink->DrawQuad(where.Page, static_cast<float>(x), static_cast<float>(baseline + top),
                     static_cast<float>(x + ruleWidth), static_cast<float>(baseline + top + thickness),
                     s, t, s, t);
    };
    if (font.Desc.Underline)
      rule(font.UnderlineTop, font.UnderlineThickness);
    if (font.Desc.StrikeOut)
      rule(font.StrikeTop, font.StrikeThickness);
  }
}

// Ends the open block: it completes the last word and line, draws the held lines with their shift,
// resets the state and flushes the sink.
void TTextKit::TImpl::CloseBlock() {
  TBlock& b = Block;
  if (!b.Open)
    return;
  if (b.Font) {
    FlushWord();
    // A block that received any character ends with one line more than it has breaks, even an
    // empty line after a final break.
    if (b.AnyText)
      EndLine(false);
    if (!b.Held.empty()) {
      const TLength advance = b.Font->Metrics.LineHeight + b.Spacing;
      // Example: 3 lines of height 60 with spacing 4 give 3 * 64 - 4 = 188; middle alignment in a
      // block 300 high shifts by 150 - 94 = 56.
      const TLength textHeight = b.Lines * advance - b.Spacing;
      const TLength shift = b.VAlign == 1 ? b.Height / 2 - textHeight / 2 : b.Height - textHeight;
      for (const TLine& line : b.Held)
        DrawLine(line, shift);
    }
  }
  b = {};
  if (Sink)
    Sink->Flush();
}

TTextKit::TTextKit() : Impl(std::make_unique<TImpl>()) {}
TTextKit::~TTextKit() = default;

bool TTextKit::Ready() const {
  return Impl->Library && Impl->Lookup.Ready();
}

void TTextKit::SetSink(TGlyphSink* sink) {
  // Quads queued for the old sink are flushed to it before the switch.
  if (Impl->Sink)
    Impl->Sink->Flush();
  Impl->Sink = sink;
  Impl->Pages.SetSink(sink);
}

std::optional<TFaceMatch> TTextKit::FindFace(const std::string& family, bool bold,
                                             bool italic) const {
  return Impl->Lookup.Find(family, bold, italic);
}

TKitFontId TTextKit::CreateFont(const TKitFontDesc& desc) {
  return Impl->CreateFont(desc);
}

void TTextKit::FreeFont(TKitFontId font) {
  Impl->FreeFont(font);
}

// Binding leaves an open block alone; the block keeps the font it read at BeginBlock.
bool TTextKit::BindFont(TKitFontId font) {
  if (!Impl->Find(font))
    return false;
  Impl->Current = font;
  return true;
}

TKitFontId TTextKit::CurrentFont() const {
  return Impl->Current;
}

std::optional<TKitFontMetrics> TTextKit::Metrics(TKitFontId font) const {
  if (const TFont* f = Impl->Find(font))
    return f->Metrics;
  return std::nullopt;
}

std::optional<TFaceMatch> TTextKit::Face(TKitFontId font) const {
  if (const TFont* f = Impl->Find(font))
    return f->Match;
  return std::nullopt;
}

// Measures the text as a single unwrapped line: blanks before a word count, while trailing blanks
// and controls, CR and LF among them, do not.
int TTextKit::TextWidth(TKitFontId id, std::string_view utf8) {
  TFont* font = Impl->Find(id);
  if (!font)
    return 0;
  TLength end = 0, blanks = 0;
  std::vector<TItem> word;
  TLength wordWidth = 0;
  auto flush = [&] {
    if (word.empty())
      return;
    end += blanks + wordWidth;
    blanks = 0;
    word.clear();
    wordWidth = 0;
  };
  for (size_t pos = 0; pos < utf8.size();) {
    const char32_t c = NextCodePoint(utf8, pos);
    if (c == ' ' || c == '\t') {
      flush();
      // Tabs measure as four spaces here too, matching Feed.
      blanks += Impl->GlyphOf(*font, U' ').Advance * (c == ' ' ? 1 : TabBlanks);
    } else if (!IsControl(c)) {
      Impl->AddToWord(*font, word, wordWidth, c);
    }
  }
  flush();
  // Widths are summed in 64 bits and saturate at INT_MAX on return.
  return static_cast<int>(std::min<TLength>(end, INT_MAX));
}

void TTextKit::SetHAlign(int align) {
  // Out-of-range values fall back to 0, left.
  Impl->HAlign = align >= 0 && align <= 3 ? align : 0;
}

void TTextKit::SetVAlign(int align) {
  Impl->VAlign = align >= 0 && align <= 2 ? align : 0;
}

void TTextKit::SetLineSpacing(int pixels) {
  Impl->Spacing = std::clamp(pixels, -GeometryLimit, GeometryLimit);
}

// Closes any open block first and clamps the geometry to GeometryLimit so the 64-bit layout sums
// stay in range. With no current font, Font is null and the block draws nothing.
void TTextKit::BeginBlock(int left, int top, int width, int height, bool wrapAndClip) {
  Impl->CloseBlock();
  TBlock& b = Impl->Block;
  b.Open = true;
  b.Font = Impl->Find(Impl->Current);
  b.Left = std::clamp(left, -GeometryLimit, GeometryLimit);
  b.Top = std::clamp(top, -GeometryLimit, GeometryLimit);
  b.Width = std::clamp(width, -GeometryLimit, GeometryLimit);
  b.Height = std::clamp(height, -GeometryLimit, GeometryLimit);
  b.Wrap = wrapAndClip;
  b.HAlign = Impl->HAlign;
  b.VAlign = Impl->VAlign;
  b.Spacing = Impl->Spacing;
}

// Text is fed into the open block one code point at a time, so a line may continue across calls.
void TTextKit::TextOut(std::string_view utf8) {
  if (!Impl->Block.Open || !Impl->Block.Font)
    return;
  for (size_t pos = 0; pos < utf8.size();)
    Impl->Feed(NextCodePoint(utf8, pos));
  if (Impl->Sink) // the caller may change the colour before the next text
    Impl->Sink->Flush();
}

void TTextKit::EndBlock() {
  Impl->CloseBlock();
}

uint64_t TTextKit::GlyphRasterisations() const {
  return Impl->Rasterisations;
}

int TTextKit::PageCount() const {
  return Impl->Pages.PageCount();
}

const uint8_t* TTextKit::PagePixels(int page) const {
  return Impl->Pages.PagePixels(page);
}

} // namespace halvyn
