/*
 * Turns a font style into a text-kit font and draws text blocks with it. Bind builds the kit font
 * lazily and rebuilds it whenever the kit's generation differs from the one recorded at the last
 * build. The static block methods wrap the kit's block calls in GL state: a small forward offset,
 * no depth writes and a scale of 1/500, all undone by EndBlock. The memento methods write and read
 * the fields in one shared order.
 */
#include "content/UFont.h"

#include "persistence/UDatabase.h"
#include "content/UEnvironment.h"
#include "persistence/UMemento.h"
#include "render/UGL.h"
#include "render/UText.h"
#include "render/URenderer.h"

namespace halvyn {

TFont::TFont() { Name = "New Font"; }

TFont* TFont::Load(TDatabase& database, int64_t guid) { return LoadAs<TFont>(database, guid); }

namespace {
TKitColor KitColor(const TRGBA& c) {
  return {static_cast<float>(c.R), static_cast<float>(c.G), static_cast<float>(c.B), static_cast<float>(c.A)};
}
} // namespace

void TFont::Rebuild() {
  TTextKit& kit = TextKit();
  // Only a font of the current kit is freed; one from an earlier generation is left alone.
  if (FKitFont && FKitGeneration == TextKitGeneration())
    kit.FreeFont(FKitFont);
  FKitGeneration = TextKitGeneration();
  TKitFontDesc desc;
  desc.Face = Face;
  desc.Size = Size;
  desc.Bold = Style & 1;
  desc.Italic = Style & 2;
  desc.Underline = Style & 4;
  desc.StrikeOut = Style & 8;
  desc.AntiAliased = true;
  desc.Color = KitColor(Color);
  desc.BorderColor = KitColor(BorderColor);
  desc.BorderWidth = BorderWidth;
  desc.ShadowColor = KitColor(ShadowColor);
  desc.ShadowBlur = ShadowBlur;
  desc.ShadowOffset = ShadowOffset;
  FKitFont = kit.CreateFont(desc);
  kit.BindFont(FKitFont);
  RequestRedraw(); // the style may be on screen
}

void TFont::Bind() {
  if (!FKitFont || FKitGeneration != TextKitGeneration())
    Rebuild();
  TextKit().BindFont(FKitFont);
}

void TFont::SetHAlign(int32_t align) { TextKit().SetHAlign(align); }
void TFont::SetVAlign(int32_t align) { TextKit().SetVAlign(align); }
void TFont::SetLineSpacing(int32_t pixels) { TextKit().SetLineSpacing(pixels); }

void TFont::BeginBlock(double left, double top, double width, double height) {
  glPushMatrix();
  glTranslatef(0, 0, 0.01f);
  glDepthMask(GL_FALSE);
  // 0.002 is 1/500, so 500 text pixels make one unit of the item square.
  glScalef(0.002f, 0.002f, 1);
  // Text pixels from the field's edges, which come from stored doubles.
  constexpr int32_t Limit = 1 << 24;
  TextKit().BeginBlock(TruncClamped(500 * left, -Limit, Limit), TruncClamped(500 * top, -Limit, Limit),
                       TruncClamped(500 * width, -Limit, Limit), TruncClamped(500 * height, -Limit, Limit),
                       Settings().WordWrap);
}

void TFont::TextOut(const std::string& text) { TextKit().TextOut(text); }

void TFont::EndBlock() {
  TextKit().EndBlock();
  glTranslatef(0, 0, -0.01f);
  glDepthMask(GL_TRUE);
  glPopMatrix();
}

void TFont::Dispose() {
  if (FKitFont && FKitGeneration == TextKitGeneration())
    TextKit().FreeFont(FKitFont);
  // Zero makes the next Bind rebuild.
  FKitFont = 0;
  TCacheable::Dispose();
}

void TFont::SaveToMemento(TMemento& memento) {
  TCacheable::SaveToMemento(memento);
  memento.Tags = Face;
  // The order here must match LoadFromMemento field for field.
  memento.WriteString(RGBAToText(Color));
  memento.WriteString(RGBAToText(ShadowColor));
  memento.WriteString(RGBAToText(BorderColor));
  memento.WriteInteger(Style);
  memento.WriteInteger(Size);
  memento.WriteInteger(BorderWidth);
  memento.WriteDouble(ShadowBlur);
  memento.WriteDouble(ShadowOffset);
}

void TFont::LoadFromMemento(TMemento& memento) {
  TCacheable::LoadFromMemento(memento);
  Face = memento.Tags;
  Color = TextToRGBA(memento.ReadString());
  ShadowColor = TextToRGBA(memento.ReadString());
  BorderColor = TextToRGBA(memento.ReadString());
  Style = memento.ReadInteger();
  Size = memento.ReadInteger();
  BorderWidth = memento.ReadInteger();
  ShadowBlur = memento.ReadDouble();
  ShadowOffset = memento.ReadDouble();
}

} // namespace halvyn
