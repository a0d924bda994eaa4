/*
 * Implements designs, whose four text fields each take their font style and rectangle from the
 * design or, failing that, from the default design. PlaceText turns a field rectangle into a block
 * in item-square units. FitScale measures wrapped texts against that block to choose a shrink
 * factor, and DrawFittedText draws at that factor. SaveToMemento and LoadFromMemento must keep the
 * same field order. Loading records the stored GUIDs, so MissingParts can tell a part that was
 * never named from one that failed to load.
 */
#include "content/UTheme.h"

#include <algorithm>
#include <cmath>

#include "content/UEnvironment.h"
#include "content/UFont.h"
#include "content/UMedia.h"
#include "persistence/SQLite.h"
#include "persistence/UDatabase.h"
#include "persistence/UMemento.h"
#include "platform/TextKit.h"
#include "render/UGL.h"
#include "render/UText.h"
#include "render/URenderer.h"

namespace halvyn {

TField::TField(int32_t hAlign, double left, double top, double right, double bottom, int32_t vAlign,
               double lineSpacing) {
  Set(hAlign, vAlign, left, top, right, bottom, lineSpacing);
}

void TField::Set(int32_t hAlign, int32_t vAlign, double left, double top, double right, double bottom,
                 double lineSpacing) {
  HAlign = hAlign;
  VAlign = vAlign;
  Left = left;
  Top = top;
  Right = right;
  Bottom = bottom;
  LineSpacing = lineSpacing;
}

TTheme::TTheme() = default;

TTheme* TTheme::Load(TDatabase& database, int64_t guid) { return LoadAs<TTheme>(database, guid); }

// A GUID of zero or below counts as naming nothing, so only a positive GUID whose part is absent
// makes a part missing.
bool TTheme::MissingParts() const {
  if (StoredBackgroundGUID > 0 && !GetBackground())
    return true;
  for (int i = 0; i < 4; ++i)
    if (StoredFontGUIDs[i] > 0 && !GetFont(i))
      return true;
  return false;
}

namespace {
bool ValidIndex(int index) { return index >= 0 && index < 4; }
} // namespace

TTextureMedia* TTheme::GetBackground() const { return Background.As<TTextureMedia>(); }
void TTheme::SetBackground(TTextureMedia* medium) { Background.SetTarget(medium); }

TFont* TTheme::GetFont(int index) const { return ValidIndex(index) ? Fonts[index].As<TFont>() : nullptr; }

void TTheme::SetFont(int index, TFont* font) {
  if (ValidIndex(index))
    Fonts[index].SetTarget(font);
}

TField* TTheme::GetField(int index) const { return ValidIndex(index) ? Fields[index].get() : nullptr; }

// For an index outside 0..3 the field is deleted, so the call takes ownership in every case.
void TTheme::SetField(int index, TField* field) {
  if (ValidIndex(index))
    Fields[index].reset(field);
  else
    delete field;
}

// Returns -1 when the value is -1 and there is no default design.
int32_t TTheme::GetTitleDisplay() const {
  if (TitleDisplay != -1)
    return TitleDisplay;
  const TTheme* fallback = DefaultDesign();
  return fallback ? fallback->TitleDisplay : -1;
}

int32_t TTheme::GetTranslationLayout() const {
  if (TranslationLayout != -1)
    return TranslationLayout;
  const TTheme* fallback = DefaultDesign();
  return fallback ? fallback->TranslationLayout : -1;
}

TFont* TTheme::ResolvedFont(int index) const {
  if (TFont* own = GetFont(index))
    return own;
  const TTheme* fallback = DefaultDesign();
  return fallback ? fallback->GetFont(index) : nullptr;
}

TField* TTheme::ResolvedField(int index) const {
  if (TField* own = GetField(index))
    return own;
  const TTheme* fallback = DefaultDesign();
  return fallback ? fallback->GetField(index) : nullptr;
}

TTextureMedia* TTheme::ResolvedBackground() const {
  if (TTextureMedia* own = GetBackground())
    return own;
  const TTheme* fallback = DefaultDesign();
  return fallback ? fallback->GetBackground() : nullptr;
}

// Example: a field with Left 0.05, Right 0.05, Top 0.05 and Bottom 0.25 on an aspect of 16/9 gives
// Left (0.1 - 1) * 1.778 = -1.6, Width 2 * 0.9 * 1.778 = 3.2, Top -0.9 and Height 1.4.
std::optional<TTextPlacement> TTheme::PlaceText(int index, const std::string& text, double targetAspect) const {
  if (Trim(text).empty())
    return std::nullopt;
  TTextPlacement p;
  p.Font = ResolvedFont(index);
  p.Field = ResolvedField(index);
  if (!p.Font || !p.Field)
    return std::nullopt;
  const TSettings& settings = Settings();
  // With correction off the aspect is 1, and the glyphs are left unscaled. Otherwise the
  // configured OutputAspect is used, and the target's aspect only when OutputAspect is 0.
  p.Aspect = !settings.TextAspectCorrection ? 1.0 : settings.OutputAspect != 0 ? settings.OutputAspect : targetAspect;
  const TField& f = *p.Field;
  p.Left = (2 * f.Left - 1) * p.Aspect;
  p.Top = 2 * f.Top - 1;
  p.Width = 2 * (1 - f.Left - f.Right) * p.Aspect;
  p.Height = 2 * (1 - f.Top - f.Bottom);
  // Extra text pixels between lines; a page is 1024 pixels high, so more
  // than that in either direction only pushes lines out of sight.
  p.LineSpacing = TruncClamped(static_cast<double>(p.Font->Size) * f.LineSpacing, -100000, 100000);
  return p;
}

void TTheme::DrawBackground() {
  if (TTextureMedia* medium = ResolvedBackground())
    medium->Draw(-1, -1, 2, 2);
}

namespace {
// The height and widest line, text pixels, of the text laid out by the kit in
// a block of that width with the bound font, wrapping as the kit does.
struct TExtent {
  int Height = 0;
  int Widest = 0;
};
// Treats a CR LF pair, a lone CR or a lone LF each as one line break. An empty or blank line still
// counts as one row.
TExtent Measure(TTextKit& kit, TKitFontId font, const std::string& text, int width, int lineAdvance, int spacing) {
  TExtent e;
  int lines = 0;
  size_t start = 0;
  // When the text ends in a line break, the loop runs once more on the empty rest, and that adds
  // one row.
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos)
      end = text.size();
    const std::string line = text.substr(start, end - start);
    // Greedy wrapping: a word that would make the line wider starts a new one.
    size_t lineStart = line.find_first_not_of(" \t");
    int rows = 1;
    size_t pos = lineStart;
    while (lineStart != std::string::npos && pos < line.size()) {
      size_t wordEnd = line.find_first_of(" \t", pos);
      if (wordEnd == std::string::npos)
        wordEnd = line.size();
      const int w = kit.TextWidth(font, std::string_view(line).substr(lineStart, wordEnd - lineStart));
      // The first word of a row is never wrapped, even when it is wider than the block. Its width
      // still reaches Widest, and that makes FitScale reject the scale.
      if (w > width && pos != lineStart) {
        ++rows;
        lineStart = pos;
        // After a wrap the new row holds only this word, so only its width is compared.
        e.Widest = std::max(e.Widest, kit.TextWidth(font, std::string_view(line).substr(pos, wordEnd - pos)));
      } else {
        e.Widest = std::max(e.Widest, w);
      }
      pos = line.find_first_not_of(" \t", wordEnd);
      if (pos == std::string::npos)
        break;
    }
    lines += rows;
    if (end >= text.size())
      break;
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  // The last line has no spacing after it. Example: 3 rows, advance 80 and spacing 10 give 3 * 80
  // - 10 = 230.
  e.Height = lines * lineAdvance - spacing;
  return e;
}
} // namespace

// The first text that places at all decides the font and field. Texts that place nothing are still
// measured with that font.
double TTheme::FitScale(int index, const std::vector<std::string>& texts, double targetAspect) const {
  if (!Settings().FitText || !Settings().WordWrap)
    return 1.0;
  std::optional<TTextPlacement> p;
  for (const std::string& text : texts)
    if ((p = PlaceText(index, text, targetAspect)))
      break;
  if (!p)
    return 1.0;
  p->Font->Bind();
  TTextKit& kit = TextKit();
  const TKitFontId font = p->Font->KitFont();
  const auto metrics = kit.Metrics(font);
  // Without a kit font or metrics nothing can be measured, so the text stays at full size.
  if (!font || !metrics)
    return 1.0;
  const int advance = metrics->LineHeight + p->LineSpacing;
  // Tries scales 1.0, 0.95 … 0.55. Scale 0.5 is returned unmeasured once they all fail.
  for (int twentieths = 20; twentieths > 10; --twentieths) {
    const double scale = twentieths / 20.0;
    // 500 text pixels per item-square unit, widened by 1 / scale. Example: Width 3.2 at scale 0.75
    // gives int(500 * 3.2 / 0.75) = 2133 pixels.
    const int width = static_cast<int>(500 * p->Width / scale);
    const int height = static_cast<int>(500 * p->Height / scale);
    bool fits = true;
    for (const std::string& text : texts) {
      const TExtent e = Measure(kit, font, text, width, advance, p->LineSpacing);
      if (e.Height > height || e.Widest > width) {
        fits = false;
        break;
      }
    }
    if (fits)
      return scale;
  }
  return 0.5;
}

void TTheme::DrawFittedText(int index, const std::string& text, double scale) {
  const auto p = PlaceText(index, text, CurrentTargetAspect());
  if (!p)
    return;
  // NaN or infinity counts as 1. Any value is held to 0.5..1, the range FitScale produces.
  scale = std::clamp(std::isfinite(scale) ? scale : 1.0, 0.5, 1.0);
  p->Font->Bind();
  TFont::SetHAlign(p->Field->HAlign);
  TFont::SetVAlign(p->Field->VAlign);
  TFont::SetLineSpacing(p->LineSpacing);
  // The view stretches the item square by the target's aspect; the text
  // undoes that so its glyphs keep their proportions.
  glPushMatrix();
  glScaled(1 / p->Aspect, 1, 1);
  // Smaller text: the block grows by 1 / scale and is drawn scaled down
  // from its corner, so it covers the field as before.
  if (scale < 1) {
    // Moving to the corner before scaling keeps the block anchored there. A block 1 / scale
    // larger, shrunk by scale, covers the same screen area with smaller glyphs.
    glTranslated(p->Left, p->Top, 0);
    glScaled(scale, scale, 1);
    TFont::BeginBlock(0, 0, p->Width / scale, p->Height / scale);
  } else {
    TFont::BeginBlock(p->Left, p->Top, p->Width, p->Height);
  }
  TFont::TextOut(text);
  TFont::EndBlock();
  glPopMatrix();
}

TTheme* TTheme::CreateDefaultDesign() {
  auto* design = new TTheme;
  design->Name = "Standarddesign";
  // The styles are built at first use (Bind), when the text kit is wanted.
  auto makeFont = [](const char* name, const char* color, int32_t size) {
    auto* font = new TFont;
    font->Name = name;
    font->SetFace("Arial");
    font->SetColor(TextToRGBA(color));
    font->SetSize(size);
    return font;
  };
  design->SetFont(0, makeFont("Standard groß", "$FFFFFFFF", 70));
  design->SetFont(3, makeFont("Standard klein", "$FFAAAAAA", 20));
  design->SetFont(1, makeFont("Standard normal", "$FFFFFFFF", 60));
  // The translation field shares the text field's font style object instead of a copy.
  design->SetFont(2, design->GetFont(1));
  // Field 0 covers the whole picture with centred, middle-aligned text. Field 3 is the lower part
  // from 55% down, bottom-aligned.
  design->SetField(0, new TField(1, 0, 0, 0, 0, 1, 1.0));
  design->SetField(1, new TField(0, 0.05, 0.05, 0.05, 0.25, 0, 1.0));
  design->SetField(2, new TField(0, 0.05, 0.05, 0.05, 0.25, 0, 1.0));
  design->SetField(3, new TField(0, 0.01, 0.55, 0.01, 0.01, 2, 1.0));
  design->TitleDisplay = 1;
  design->TranslationLayout = 0;
  auto* gradient = new TGradient;
  gradient->Name = "Standardhintergrund";
  gradient->LoadTexture();
  design->SetBackground(gradient);
  return design;
}

// References and owned fields are released before the base class disposes of the object.
void TTheme::Dispose() {
  Background.SetTarget(nullptr);
  for (int i = 0; i < 4; ++i) {
    Fields[i].reset();
    Fonts[i].SetTarget(nullptr);
  }
  TCacheable::Dispose();
}

// Writes only the design's own parts, never the resolved fallbacks, so a design that defers to the
// default design stays deferring after a reload.
void TTheme::SaveToMemento(TMemento& memento) {
  TCacheable::SaveToMemento(memento);
  memento.Tags = Tags;
  TTextureMedia* background = GetBackground();
  // A missing background is stored as -1, which the load records as naming nothing.
  memento.WriteInt64(background ? background->GUID : -1);
  memento.WriteInteger(TitleDisplay);
  memento.WriteInteger(TranslationLayout);
  for (int i = 0; i < 4; ++i) {
    TFont* font = GetFont(i);
    memento.WriteInt64(font ? font->GUID : -1);
    const TField* field = Fields[i].get();
    // The boolean tells the reader whether the seven field values follow. Without it the load
    // could not find the next font GUID.
    memento.WriteBoolean(field != nullptr);
    if (field) {
      memento.WriteDouble(field->Left);
      memento.WriteDouble(field->Top);
      memento.WriteDouble(field->Right);
      memento.WriteDouble(field->Bottom);
      memento.WriteInteger(field->HAlign);
      memento.WriteInteger(field->VAlign);
      memento.WriteDouble(field->LineSpacing);
    }
  }
}

void TTheme::LoadFromMemento(TMemento& memento) {
  TCacheable::LoadFromMemento(memento);
  Tags = memento.Tags;
  // Without a database no part loads, but the GUIDs are still recorded, so MissingParts reports
  // them.
  TDatabase* database = ItemDatabase();
  const int64_t backgroundGUID = memento.ReadInt64();
  // A positive GUID for a medium that is not a texture also ends up reported by MissingParts.
  StoredBackgroundGUID = backgroundGUID;
  TMedia* medium = database ? TMedia::Load(*database, backgroundGUID) : nullptr;
  // Only a texture medium can be a background; another kind is left alone.
  SetBackground(dynamic_cast<TTextureMedia*>(medium));
  TitleDisplay = memento.ReadInteger();
  TranslationLayout = memento.ReadInteger();
  for (int i = 0; i < 4; ++i) {
    const int64_t fontGUID = memento.ReadInt64();
    StoredFontGUIDs[i] = fontGUID;
    SetFont(i, database ? TFont::Load(*database, fontGUID) : nullptr);
    // Reset before reading, so a slot whose flag is false ends empty, not holding a field left
    // over from an earlier load.
    Fields[i].reset();
    if (memento.ReadBoolean()) {
      auto field = std::make_unique<TField>();
      field->Left = memento.ReadDouble();
      field->Top = memento.ReadDouble();
      field->Right = memento.ReadDouble();
      field->Bottom = memento.ReadDouble();
      field->HAlign = memento.ReadInteger();
      field->VAlign = memento.ReadInteger();
      field->LineSpacing = memento.ReadDouble();
      Fields[i] = std::move(field);
    }
  }
}

} // namespace halvyn

namespace halvyn {

// Lists only the design's own background and fonts, not those taken from the default design.
void TTheme::CollectDependencies(std::vector<TCacheable*>& objects) const {
  if (TTextureMedia* background = GetBackground())
    objects.push_back(background);
  for (int i = 0; i < 4; ++i)
    if (TFont* font = GetFont(i))
      objects.push_back(font);
}

} // namespace halvyn
