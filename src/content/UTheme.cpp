#include "content/UTheme.h"

#include <cmath>

#include "content/UEnvironment.h"
#include "content/UFont.h"
#include "content/UMedia.h"
#include "persistence/SQLite.h"
#include "persistence/UDatabase.h"
#include "persistence/UMemento.h"
#include "render/UGL.h"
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

void TTheme::SetField(int index, TField* field) {
  if (ValidIndex(index))
    Fields[index].reset(field);
  else
    delete field;
}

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

std::optional<TTextPlacement> TTheme::PlaceText(int index, const std::string& text, double targetAspect) const {
  if (Trim(text).empty())
    return std::nullopt;
  TTextPlacement p;
  p.Font = ResolvedFont(index);
  p.Field = ResolvedField(index);
  if (!p.Font || !p.Field)
    return std::nullopt;
  const TSettings& settings = Settings();
  p.Aspect = !settings.TextAspectCorrection ? 1.0 : settings.OutputAspect != 0 ? settings.OutputAspect : targetAspect;
  const TField& f = *p.Field;
  p.Left = (2 * f.Left - 1) * p.Aspect;
  p.Top = 2 * f.Top - 1;
  p.Width = 2 * (1 - f.Left - f.Right) * p.Aspect;
  p.Height = 2 * (1 - f.Top - f.Bottom);
  p.LineSpacing = static_cast<int32_t>(std::trunc(p.Font->Size * f.LineSpacing));
  return p;
}

void TTheme::DrawBackground() {
  if (TTextureMedia* medium = ResolvedBackground())
    medium->Draw(-1, -1, 2, 2);
}

void TTheme::DrawText(int index, const std::string& text) {
  const auto p = PlaceText(index, text, CurrentTargetAspect());
  if (!p)
    return;
  p->Font->Bind();
  TFont::SetHAlign(p->Field->HAlign);
  TFont::SetVAlign(p->Field->VAlign);
  TFont::SetLineSpacing(p->LineSpacing);
  // The view stretches the item square by the target's aspect; the text
  // undoes that so its glyphs keep their proportions.
  glPushMatrix();
  glScaled(1 / p->Aspect, 1, 1);
  TFont::BeginBlock(p->Left, p->Top, p->Width, p->Height);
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
  design->SetFont(2, design->GetFont(1));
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

void TTheme::Dispose() {
  Background.SetTarget(nullptr);
  for (int i = 0; i < 4; ++i) {
    Fields[i].reset();
    Fonts[i].SetTarget(nullptr);
  }
  TCacheable::Dispose();
}

void TTheme::SaveToMemento(TMemento& memento) {
  TCacheable::SaveToMemento(memento);
  memento.Tags = Tags;
  TTextureMedia* background = GetBackground();
  memento.WriteInt64(background ? background->GUID : -1);
  memento.WriteInteger(TitleDisplay);
  memento.WriteInteger(TranslationLayout);
  for (int i = 0; i < 4; ++i) {
    TFont* font = GetFont(i);
    memento.WriteInt64(font ? font->GUID : -1);
    const TField* field = Fields[i].get();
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
  TDatabase* database = ItemDatabase();
  const int64_t backgroundGUID = memento.ReadInt64();
  TMedia* medium = database ? TMedia::Load(*database, backgroundGUID) : nullptr;
  // Only a texture medium can be a background; another kind is left alone.
  SetBackground(dynamic_cast<TTextureMedia*>(medium));
  TitleDisplay = memento.ReadInteger();
  TranslationLayout = memento.ReadInteger();
  for (int i = 0; i < 4; ++i) {
    const int64_t fontGUID = memento.ReadInt64();
    SetFont(i, database ? TFont::Load(*database, fontGUID) : nullptr);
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

void TTheme::CollectDependencies(std::vector<TCacheable*>& objects) const {
  if (TTextureMedia* background = GetBackground())
    objects.push_back(background);
  for (int i = 0; i < 4; ++i)
    if (TFont* font = GetFont(i))
      objects.push_back(font);
}

} // namespace halvyn
