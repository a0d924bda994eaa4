// A font style: typeface, glyph size, fill colour, optional outline and soft
// drop shadow. Sizes are in text pixels: the item square is 1000 text pixels
// high, so size 50 is one twentieth of the picture height.
//
// Stored form: Tags = Face; blob, after the base columns (808 bytes):
//   String  Color as "$AARRGGBB"
//   String  ShadowColor
//   String  BorderColor
//   Integer Style (1 bold, 2 italic, 4 underline, 8 strike-out)
//   Integer Size
//   Integer BorderWidth
//   Double  ShadowBlur
//   Double  ShadowOffset
#pragma once

#include <cstdint>
#include <string>

#include "persistence/UReference.h"
#include "render/UHelpers.h"

namespace halvyn {

class TDatabase;

class TFont : public TCacheable {
public:
  TFont();

  // A font style filled from the active row of that GUID, or nullptr.
  static TFont* Load(TDatabase& database, int64_t guid);

  // Setters store the value and nothing else; a caller that changes a style in
  // use rebuilds it afterwards.
  void SetFace(const std::string& face) { Face = face; }
  void SetColor(const TRGBA& color) { Color = color; }
  void SetShadowColor(const TRGBA& color) { ShadowColor = color; }
  void SetBorderColor(const TRGBA& color) { BorderColor = color; }
  void SetSize(int32_t size) { Size = size; }
  void SetBorderWidth(int32_t width) { BorderWidth = width; }
  void SetShadowBlur(double blur) { ShadowBlur = blur; }
  void SetShadowOffset(double offset) { ShadowOffset = offset; }
  void SetStyle(int32_t style) { Style = style; }

  // Builds a fresh kit font from the fields (glyphs are made anew).
  void Rebuild();
  // Makes the kit font current, building it first when there is none.
  void Bind();
  // The kit font, 0 before the first Rebuild or Bind.
  uint32_t KitFont() const { return FKitFont; }

  // Text block operations, on the kit's current font, in this order: Bind,
  // SetHAlign, SetVAlign, SetLineSpacing, BeginBlock, TextOut, EndBlock.
  static void SetHAlign(int32_t align);
  static void SetVAlign(int32_t align);
  static void SetLineSpacing(int32_t pixels);
  // Opens a block in units of the item square: the text lies 0.01 in front of
  // the background, writes no depth, and is measured at 500 text pixels a unit.
  static void BeginBlock(double left, double top, double width, double height);
  static void TextOut(const std::string& text);
  // Finishes the block and restores the depth mask and the matrix.
  static void EndBlock();

  void Dispose() override;
  void SaveToMemento(TMemento& memento) override;
  void LoadFromMemento(TMemento& memento) override;
  std::string ClassName() const override { return "TFont"; }

  std::string Face = "Arial";         // typeface name of an installed system font
  TRGBA Color{1, 1, 1, 1};            // glyph fill
  TRGBA ShadowColor{0, 0, 0, 1};      // a shadow is drawn only when its alpha is above 0
  TRGBA BorderColor{0, 0, 0, 1};      // outline
  int32_t Size = 50;                  // em height in text pixels
  int32_t BorderWidth = 0;            // outline width in text pixels; 0 = none
  double ShadowBlur = 0.1;            // blur radius as a fraction of Size
  double ShadowOffset = 0.05;         // offset right and down as a fraction of Size
  int32_t Style = 0;                  // 1 bold, 2 italic, 4 underline, 8 strike-out

private:
  uint32_t FKitFont = 0;              // run time only, never stored
  unsigned FKitGeneration = 0;        // the kit FKitFont belongs to
};

} // namespace halvyn
