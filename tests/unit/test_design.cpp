// Designs and font styles: byte layouts, round trips through a library,
// fallbacks to the default design, the default design itself, and where a
// field's text block goes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TestSupport.h"
#include "content/UFont.h"
#include "content/UMedia.h"
#include "content/UTheme.h"

using namespace halvyn;
using namespace halvyn::test;

namespace {
std::string Query(TDatabase& db, const std::string& sql) {
  TStatement s = db.Prepare(sql);
  std::string value = db.Step(s) ? db.ColumnText(s, 0) : "<none>";
  db.Finalize(s);
  return value;
}
} // namespace

// The face, Arial, goes into the Tags column. The 808-byte blob is three colour texts in 260-byte
// slots followed by 28 more bytes: 3 × 260 + 28 = 808.
TEST(Font, NewFontStoresItsDefaultsIn808Bytes) {
  TContentFixture env;
  auto* font = new TFont;
  font->GUID = 3;
  EXPECT_EQ(font->Name, "New Font");
  env.Database->Save(font);
  EXPECT_EQ(Query(*env.Database, "SELECT Tags||'|'||length(Binary) FROM Items;"), "Arial|808");
  const std::string hex = Query(*env.Database, "SELECT hex(Binary) FROM Items;");
  EXPECT_EQ(hex.substr(0, 28), "0900000009" + std::string("24464646464646464646").substr(0, 18))
      << "\"$FFFFFFFF\" as a short string";
  // Hex offset 520 is byte 260, where the second colour slot begins.
  EXPECT_EQ(hex.substr(520, 28), "0900000009244646303030303030");
  // Hex offset 1560 is byte 780, just after the three slots. The remaining 28 bytes are checked as
  // a whole.
  EXPECT_EQ(hex.substr(1560), "00000000" "32000000" "00000000" "9A9999999999B93F" "9A9999999999A93F");

  // Reopening empties the cache, so the load below decodes the stored blob.
  env.Reopen();
  TRef<TFont> loaded(TFont::Load(*env.Database, 3));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->Face, "Arial");
  EXPECT_EQ(RGBAToText(loaded->Color), "$FFFFFFFF");
  EXPECT_EQ(RGBAToText(loaded->ShadowColor), "$FF000000");
  EXPECT_EQ(RGBAToText(loaded->BorderColor), "$FF000000");
  EXPECT_EQ(loaded->Style, 0);
  EXPECT_EQ(loaded->Size, 50);
  EXPECT_EQ(loaded->BorderWidth, 0);
  EXPECT_EQ(loaded->ShadowBlur, 0.1);
  EXPECT_EQ(loaded->ShadowOffset, 0.05);
}

TEST(Font, AnUnreadableColourFailsTheLoad) {
  TContentFixture env;
  auto* font = new TFont;
  font->GUID = 4;
  font->SetColor(TextToRGBA("$80102030"));
  env.Database->Save(font);
  env.Reopen();
  TRef<TFont> good(TFont::Load(*env.Database, 4));
  ASSERT_TRUE(good);
  EXPECT_EQ(RGBAToText(good->Color), "$80102030");
  // Overwrite the first colour's text with something that is no integer.
  env.Database->Exec("UPDATE Items SET Binary=X'0300000003787878'||substr(Binary, 9) WHERE GUID=4;");
  env.Reopen();
  EXPECT_EQ(TFont::Load(*env.Database, 4), nullptr);
  ASSERT_EQ(env.LogLines.Lines.size(), 1u);
  EXPECT_EQ(env.LogLines.Lines[0].rfind("Loading failed: 4 of class TFont: ", 0), 0u) << env.LogLines.Lines[0];
  EXPECT_EQ(env.Database->Cache().Count(), 0);
}

TEST(Theme, BlobSizesAndFieldOrder) {
  TContentFixture env;
  auto* bare = new TTheme;
  bare->GUID = 10;
  env.Database->Save(bare);
  // A bare design is 52 bytes: 16 leading bytes, then a 9-byte group for each of the four field
  // slots.
  EXPECT_EQ(Query(*env.Database, "SELECT length(Binary) FROM Items WHERE GUID=10;"), "52");
  EXPECT_EQ(Query(*env.Database, "SELECT hex(Binary) FROM Items WHERE GUID=10;"),
            "FFFFFFFFFFFFFFFF" "FFFFFFFF" "FFFFFFFF" + std::string("FFFFFFFFFFFFFFFF00") + "FFFFFFFFFFFFFFFF00" +
                "FFFFFFFFFFFFFFFF00" + "FFFFFFFFFFFFFFFF00");

  TRef<TTheme> full(TTheme::CreateDefaultDesign());
  full->GUID = 11;
  env.Database->Save(full.Get());
  // Each field the design owns adds 48 bytes, so the default design with four fields is 52 + 4 ×
  // 48 = 244.
  EXPECT_EQ(Query(*env.Database, "SELECT length(Binary) FROM Items WHERE GUID=11;"), "244");

  auto* one = new TTheme;
  one->GUID = 12;
  one->SetField(1, new TField(3, 0.125, 0.25, 0.5, 0.75, 2, 1.5));
  env.Database->Save(one);
  // The substring start (16 + 9) * 2 skips the 16 leading bytes and slot 0's 9 bytes, so it begins
  // at slot 1's group followed by its 48 bytes of values.
  const std::string hex = Query(*env.Database, "SELECT hex(Binary) FROM Items WHERE GUID=12;");
  EXPECT_EQ(hex.size(), (52u + 48u) * 2) << "an own field adds its 48 bytes of values";
  // Field 1: font -1, flag, then left, top, right, bottom, HAlign, VAlign, spacing.
  EXPECT_EQ(hex.substr((16 + 9) * 2, 9 * 2 + 48 * 2),
            "FFFFFFFFFFFFFFFF01" "000000000000C03F" "000000000000D03F" "000000000000E03F" "000000000000E83F"
            "03000000" "02000000" "000000000000F83F");
}

TEST(Theme, RoundTripSharesFontsAndKeepsFieldSlots) {
  TContentFixture env;
  auto* font = new TFont;
  font->GUID = 21;
  font->Name = "Shared";
  auto* gradient = new TGradient;
  gradient->GUID = 22;
  auto* design = new TTheme;
  design->GUID = 23;
  design->Name = "Blau";
  design->SetTags("blue calm");
  design->SetFont(1, font);
  design->SetFont(2, font);
  design->SetField(0, new TField(1, 0.1, 0.2, 0.3, 0.4, 1, 0.6));
  design->SetField(3, new TField(2, 0.01, 0.55, 0.01, 0.01, 2, 1.0));
  design->SetBackground(gradient);
  design->SetTitleDisplay(2);
  design->SetTranslationLayout(1);
  // The font and the gradient are saved as their own rows, and the design is saved after them.
  env.Database->Save(font);
  env.Database->Save(gradient);
  env.Database->Save(design);
  env.Reopen();

  TRef<TTheme> loaded(TTheme::Load(*env.Database, 23));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->GetTags(), "blue calm");
  ASSERT_NE(loaded->GetFont(1), nullptr);
  // Both slots load the same shared font object, not two copies.
  EXPECT_EQ(loaded->GetFont(1), loaded->GetFont(2)) << "one shared font style object";
  EXPECT_EQ(loaded->GetFont(1)->Name, "Shared");
  EXPECT_EQ(loaded->GetFont(0), nullptr);
  ASSERT_NE(loaded->GetField(0), nullptr);
  EXPECT_EQ(loaded->GetField(0)->Left, 0.1);
  EXPECT_EQ(loaded->GetField(0)->Top, 0.2);
  EXPECT_EQ(loaded->GetField(0)->Right, 0.3);
  EXPECT_EQ(loaded->GetField(0)->Bottom, 0.4);
  EXPECT_EQ(loaded->GetField(0)->LineSpacing, 0.6);
  // Slots that were never set load as nullptr, while slots 0 and 3 keep their own fields.
  EXPECT_EQ(loaded->GetField(1), nullptr);
  EXPECT_EQ(loaded->GetField(2), nullptr);
  EXPECT_EQ(loaded->GetField(3)->VAlign, 2);
  EXPECT_EQ(loaded->TitleDisplay, 2);
  EXPECT_EQ(loaded->TranslationLayout, 1);
  ASSERT_NE(loaded->GetBackground(), nullptr);
  EXPECT_EQ(loaded->GetBackground()->ClassName(), "TGradient");
  // Index 7 and index -1 lie outside the slots. GetFont returns nullptr for them, and the setters
  // must accept them without failing.
  EXPECT_EQ(loaded->GetFont(7), nullptr);
  loaded->SetFont(7, nullptr);
  loaded->SetField(-1, new TField);
}

TEST(Theme, FallbacksThroughTheDefaultDesign) {
  TContentFixture env;
  TTheme* standard = TTheme::CreateDefaultDesign();
  // env.DefaultDesign is the fallback. A design that holds only a background takes its title
  // display, layout, fonts and fields from the default design.
  env.DefaultDesign.SetTarget(standard);
  TRef<TTheme> onlyBackground(new TTheme);
  auto* picture = new TPicture;
  onlyBackground->SetBackground(picture);
  EXPECT_EQ(onlyBackground->GetTitleDisplay(), 1);
  EXPECT_EQ(onlyBackground->GetTranslationLayout(), 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(onlyBackground->ResolvedFont(i), standard->GetFont(i));
    EXPECT_EQ(onlyBackground->ResolvedField(i), standard->GetField(i));
  }
  EXPECT_EQ(onlyBackground->ResolvedBackground(), picture);
  TRef<TTheme> nothing(new TTheme);
  EXPECT_EQ(nothing->ResolvedBackground(), standard->GetBackground());

  // With no default design, GetTitleDisplay gives -1, ResolvedFont gives nullptr and PlaceText
  // places nothing.
  env.DefaultDesign.SetTarget(nullptr);
  EXPECT_EQ(nothing->GetTitleDisplay(), -1);
  EXPECT_EQ(nothing->ResolvedFont(1), nullptr);
  EXPECT_FALSE(nothing->PlaceText(1, "text", 1.0).has_value()) << "no font, no field: nothing drawn";
}

TEST(Theme, DefaultDesignContents) {
  TContentFixture env;
  TRef<TTheme> d(TTheme::CreateDefaultDesign());
  EXPECT_EQ(d->Name, "Standarddesign");
  EXPECT_EQ(d->GetFont(0)->Name, "Standard groß");
  EXPECT_EQ(d->GetFont(0)->Size, 70);
  EXPECT_EQ(d->GetFont(3)->Name, "Standard klein");
  EXPECT_EQ(RGBAToText(d->GetFont(3)->Color), "$FFAAAAAA");
  EXPECT_EQ(d->GetFont(3)->Size, 20);
  EXPECT_EQ(d->GetFont(1)->Name, "Standard normal");
  EXPECT_EQ(d->GetFont(1)->Size, 60);
  EXPECT_EQ(d->GetFont(2), d->GetFont(1));
  EXPECT_EQ(d->GetFont(1)->Face, "Arial");
  EXPECT_EQ(d->GetFont(1)->ShadowBlur, 0.1);
  // Each row lists HAlign, Left, Top, Right, Bottom, VAlign and LineSpacing for field slots 0 to
  // 3, in the order the loop checks them.
  const double fields[4][7] = {{1, 0, 0, 0, 0, 1, 1.0},
                               {0, 0.05, 0.05, 0.05, 0.25, 0, 1.0},
                               {0, 0.05, 0.05, 0.05, 0.25, 0, 1.0},
                               {0, 0.01, 0.55, 0.01, 0.01, 2, 1.0}};
  for (int i = 0; i < 4; ++i) {
    const TField* f = d->GetField(i);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->HAlign, fields[i][0]);
    EXPECT_EQ(f->Left, fields[i][1]);
    EXPECT_EQ(f->Top, fields[i][2]);
    EXPECT_EQ(f->Right, fields[i][3]);
    EXPECT_EQ(f->Bottom, fields[i][4]);
    EXPECT_EQ(f->VAlign, fields[i][5]);
    EXPECT_EQ(f->LineSpacing, fields[i][6]);
  }
  EXPECT_EQ(d->TitleDisplay, 1);
  EXPECT_EQ(d->TranslationLayout, 0);
  // The default background is a gradient whose picture is built at once: Loaded is set and it is
  // 128 pixels wide.
  auto* background = dynamic_cast<TGradient*>(d->GetBackground());
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->Name, "Standardhintergrund");
  EXPECT_TRUE(background->Loaded);
  EXPECT_EQ(background->Image.Width, 128);
}

TEST(Theme, TextPlacementWithAspectCorrection) {
  TContentFixture env;
  TRef<TTheme> d(TTheme::CreateDefaultDesign());
  const double wide = 16.0 / 9.0;
  // The default text field's margins of 0.05, 0.05, 0.05 and 0.25 give Top = -1 + 2 × 0.05 = -0.9
  // and Height = 2 - 2 × 0.3 = 1.4. Horizontally the span is scaled by 16/9: Left = -16/9 × 0.9 =
  // -1.6 and Width = 32/9 × 0.9 = 3.2. Line spacing 1.0 with the size-60 font gives 60.
  auto p = d->PlaceText(FieldText, "Gott ist gegenwärtig", wide);
  ASSERT_TRUE(p.has_value());
  EXPECT_DOUBLE_EQ(p->Aspect, wide);
  EXPECT_NEAR(p->Left * 500, -800, 1e-9);
  EXPECT_NEAR(p->Width * 500, 1600, 1e-9);
  EXPECT_NEAR(p->Top, -0.9, 1e-12);
  EXPECT_NEAR(p->Height, 1.4, 1e-12);
  EXPECT_EQ(p->LineSpacing, 60);
  EXPECT_EQ(p->Font, d->GetFont(1));

  // A set OutputAspect replaces the aspect passed in. Turning TextAspectCorrection off gives an
  // aspect of 1.0.
  env.Settings.OutputAspect = 4.0 / 3.0;
  EXPECT_DOUBLE_EQ(d->PlaceText(FieldText, "x", wide)->Aspect, 4.0 / 3.0);
  env.Settings.TextAspectCorrection = false;
  EXPECT_DOUBLE_EQ(d->PlaceText(FieldText, "x", wide)->Aspect, 1.0);

  // Text of only whitespace places nothing, but leading blank lines before real text do not stop
  // placement. Slot 9 does not exist.
  EXPECT_FALSE(d->PlaceText(FieldText, " \r\n\t ", wide).has_value());
  EXPECT_TRUE(d->PlaceText(FieldText, "\r\n\r\nlate", wide).has_value());
  EXPECT_FALSE(d->PlaceText(9, "x", wide).has_value());
}

// A library may hold any double where a field's edges and line spacing go:
// a NaN or 1e300 never reaches an integer conversion (UBSan watches this in
// the sanitizer build), and the placement stays usable.
struct TStoredNumberCase {
  const char* What;
  double Value;
  int32_t LineSpacing; // with the default text font of size 60
};

class StoredNumbers : public testing::TestWithParam<TStoredNumberCase> {};

TEST_P(StoredNumbers, LineSpacingAndGradientColoursAreClamped) {
  TContentFixture env;
  TRef<TTheme> d(TTheme::CreateDefaultDesign());
  TField* field = d->GetField(FieldText);
  ASSERT_NE(field, nullptr);
  // Left is set to the same value, and the placement must still succeed. Expected spacing: 0.5 ×
  // 60 = 30, NaN gives 0, and ±1e300 or infinity are clamped to ±100000.
  field->LineSpacing = GetParam().Value;
  field->Left = GetParam().Value;
  const auto p = d->PlaceText(FieldText, "Zeile", 1.0);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->LineSpacing, GetParam().LineSpacing);

  // A gradient whose stored geometry holds the value computes its picture.
  TRef<TGradient> gradient(new TGradient);
  // The value goes into the start point and the vector. LoadTexture must still build an image of
  // the gradient's Width, and a pixel read must still convert to a colour.
  gradient->StartPoint = Vec2(GetParam().Value, 0.5);
  gradient->Vector = Vec2(GetParam().Value, GetParam().Value);
  gradient->LoadTexture();
  EXPECT_EQ(gradient->Image.Width, gradient->Width);
  (void)RGBAToColor(gradient->PixelColor(3, 4));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredNumbers,
    testing::Values(TStoredNumberCase{"half", 0.5, 30}, TStoredNumberCase{"NaN", std::nan(""), 0},
                    TStoredNumberCase{"huge", 1e300, 100000}, TStoredNumberCase{"huge negative", -1e300, -100000},
                    TStoredNumberCase{"infinity", std::numeric_limits<double>::infinity(), 100000}),
    [](const testing::TestParamInfo<TStoredNumberCase>& info) {
      // Test names may hold only letters, digits and underscores, so "huge negative" becomes
      // "huge_negative". The cast to unsigned char is there because passing a negative char to
      // isalnum is undefined.
      std::string name = info.param.What;
      for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
          c = '_';
      return name;
    });

TEST(StoredNumbers, TruncClampedAtBothEndsAndForNaN) {
  // TruncClamped cuts toward zero (2.9 gives 2, -2.9 gives -2) and clamps to the bounds. NaN
  // becomes 0, which the range then clamps, giving 3 for the range 3 to 5.
  EXPECT_EQ(TruncClamped(2.9, -5, 5), 2);
  EXPECT_EQ(TruncClamped(-2.9, -5, 5), -2);
  EXPECT_EQ(TruncClamped(1e300, -5, 5), 5);
  EXPECT_EQ(TruncClamped(-1e300, -5, 5), -5);
  EXPECT_EQ(TruncClamped(std::nan(""), -5, 5), 0);
  EXPECT_EQ(TruncClamped(std::nan(""), 3, 5), 3);
  // A NaN channel converts to zero rather than reaching a float-to-integer conversion.
  EXPECT_EQ(RGBAToColor(RGBA(std::nanf(""), 1, 0, 1)), 0xFF00u);
}
