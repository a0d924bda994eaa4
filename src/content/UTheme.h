// Designs: how an item is projected. A design names a background medium and,
// for each of its four text fields (0 title, 1 text, 2 translation,
// 3 information), a font style and a field rectangle. Whatever a design leaves
// open comes from the default design, "Standarddesign".
//
// Stored form: Tags = the design's tags; blob, after the base columns:
//   Int64   GUID of the background medium, -1 for none
//   Integer TitleDisplay
//   Integer TranslationLayout
//   four times, for field 0..3:
//     Int64   GUID of the field's font style, -1 for none
//     Boolean the design has a field of its own here
//     only then: Double Left, Double Top, Double Right, Double Bottom,
//                Integer HAlign, Integer VAlign, Double LineSpacing (48 bytes)
// So 52 bytes without own fields, 48 more for each own field, 244 with all four.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "persistence/UReference.h"

namespace halvyn {

class TDatabase;
class TFont;
class TTextureMedia;

constexpr int FieldTitle = 0;
constexpr int FieldText = 1;
constexpr int FieldTranslation = 2;
constexpr int FieldInfo = 3;

// The rectangle and the alignments of one text field; owned by one design.
class TField {
public:
  TField() = default;
  TField(int32_t hAlign, double left, double top, double right, double bottom, int32_t vAlign, double lineSpacing);
  void Set(int32_t hAlign, int32_t vAlign, double left, double top, double right, double bottom, double lineSpacing);

  double Left = 0;        // from the picture's left edge, fraction of its width
  double Top = 0;         // from the top edge, fraction of the height
  double Bottom = 0;      // from the bottom edge, fraction of the height
  double Right = 0;       // from the right edge, fraction of the width
  int32_t HAlign = 0;     // 0 left, 1 centred, 2 right, 3 justified
  int32_t VAlign = 0;     // 0 top, 1 middle, 2 bottom
  double LineSpacing = 0; // extra space between lines, multiple of the font's Size
};

// Where and how one field's text is drawn, in units of the item square.
struct TTextPlacement {
  TFont* Font = nullptr;
  const TField* Field = nullptr;
  double Aspect = 1;           // the glyphs are scaled by 1 / Aspect horizontally
  double Left = 0, Top = 0;    // the block's corner
  double Width = 0, Height = 0;
  int32_t LineSpacing = 0;     // extra text pixels between lines: trunc(Size * LineSpacing)
};

class TTheme : public TCacheable {
public:
  TTheme();

  // A design filled from the active row of that GUID, or nullptr.
  static TTheme* Load(TDatabase& database, int64_t guid);
  // A new default design "Standarddesign" with its three font styles, four
  // fields and gradient background. Nothing is stored.
  static TTheme* CreateDefaultDesign();

  TTextureMedia* GetBackground() const;
  void SetBackground(TTextureMedia* medium);
  TFont* GetFont(int index) const;
  void SetFont(int index, TFont* font);
  TField* GetField(int index) const;
  // Frees the old field and takes ownership of the given one (nullptr empties the slot).
  void SetField(int index, TField* field);
  // The design's value, or the default design's when it is -1.
  int32_t GetTitleDisplay() const;
  void SetTitleDisplay(int32_t value) { TitleDisplay = value; }
  int32_t GetTranslationLayout() const;
  void SetTranslationLayout(int32_t value) { TranslationLayout = value; }
  const std::string& GetTags() const { return Tags; }
  void SetTags(const std::string& tags) { Tags = tags; }

  // What a field falls back to: the design's own part, else the default design's.
  TFont* ResolvedFont(int index) const;
  TField* ResolvedField(int index) const;
  TTextureMedia* ResolvedBackground() const;

  // Where a field's text goes on a target of that width/height aspect; nothing
  // when the text trims to nothing or the field has no font style or rectangle.
  std::optional<TTextPlacement> PlaceText(int index, const std::string& text, double targetAspect) const;

  // Draws the background medium over the whole picture.
  virtual void DrawBackground();
  // Draws one field's text.
  virtual void DrawText(int index, const std::string& text) { DrawFittedText(index, text, 1.0); }
  // The same with its glyphs and block scaled by scale (0.5..1).
  void DrawFittedText(int index, const std::string& text, double scale);
  // The largest scale from 1 down to 0.5 (in twentieths) at which every one of
  // the texts fits the field whole on a target of that aspect: the lines as
  // the text kit wraps them, no word wider than the field. 0.5 when none does
  // (the text is then clipped as at any size); 1 when FitText is off.
  double FitScale(int index, const std::vector<std::string>& texts, double targetAspect) const;

  void Dispose() override;
  void SaveToMemento(TMemento& memento) override;
  void LoadFromMemento(TMemento& memento) override;
  // The background medium and the font styles of the four fields.
  void CollectDependencies(std::vector<TCacheable*>& objects) const override;
  std::string ClassName() const override { return "TTheme"; }

  std::string Tags;
  TReference Background;              // a TTextureMedia
  std::array<TReference, 4> Fonts;    // TFont per field
  std::array<std::unique_ptr<TField>, 4> Fields;
  int32_t TitleDisplay = -1;          // -1 as the default design, 0 never, 1 title step only, 2 always
  int32_t TranslationLayout = -1;     // -1 as the default design, 0 between the lines, 1 own field

  // What the stored row named (-1 for nothing), as read by the last load; a
  // GUID named here whose part is nevertheless missing did not load.
  int64_t StoredBackgroundGUID = -1;
  std::array<int64_t, 4> StoredFontGUIDs{-1, -1, -1, -1};
  // Whether the stored row names a background or a font style that did not load.
  bool MissingParts() const;
};

} // namespace halvyn
