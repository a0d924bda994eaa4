// Slides on screen: a slide's text inside its field and nowhere else, with
// outline and shadow, alignments and wrapping, as the live view draws it.
#include "GLTestSupport.h"
#include "../unit/TestSupport.h"
#include "app/USystem.h"
#include "content/UFont.h"
#include "content/USong.h"
#include "content/UTheme.h"
#include "render/UText.h"

using namespace halvyn;
using namespace halvyn::test;

namespace {

// The box of the pixels that differ from black, or an empty box.
struct TBox {
  int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
  bool Empty() const { return Right < 0; }
};

TBox InkBox(const QImage& frame, const std::function<bool(const QColor&)>& ink) {
  TBox box;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x)
      if (ink(frame.pixelColor(x, y))) {
        box.Left = std::min(box.Left, x);
        box.Right = std::max(box.Right, x);
        box.Top = std::min(box.Top, y);
        box.Bottom = std::max(box.Bottom, y);
      }
  return box;
}

bool NotBlack(const QColor& c) { return c.red() + c.green() + c.blue() > 30; }

// A live view on a black picture (no background anywhere) showing one slide.
class SlideTest : public ::testing::Test {
protected:
  TTempDir Dir;
  TCapturedMessages Messages;
  TSystem System{Dir.File("DB.db")};
  TTheme* Design = nullptr;
  TSong* Song = nullptr;
  int Width = 640, Height = 360;

  void SetUp() override {
    Design = TTheme::CreateDefaultDesign();
    Design->SetBackground(nullptr);
    System.Design.SetTarget(Design);
    Song = new TSong;
    Song->Name = "Titel";
    Song->SetOrder(0, "1");
    System.LiveView->SetItem(Song);
    System.Renderer->RegisterOffscreenTarget(0, Width, Height, [this] { System.LiveView->Draw(); });
  }
  void TearDown() override { System.LiveView->Clear(); }

  QImage Slide(const std::string& text) {
    Song->SetVerses(2, 0, {text});
    System.LiveView->Current()->SetStateText("0|1|0|2|0");
    System.LiveView->ChangeTime = 0; // long ago: no transition
    System.Renderer->RenderTarget(0);
    return System.Renderer->GetTarget(0)->Context()->ReadFrame().convertToFormat(QImage::Format_RGBA8888);
  }
};

} // namespace

TEST_F(SlideTest, TextStaysInsideItsField) {
  const QImage frame = Slide("Großer Gott, wir loben dich\r\nHerr, wir preisen deine Stärke");
  const TBox box = InkBox(frame, NotBlack);
  ASSERT_FALSE(box.Empty());
  // Field 1: 5 % margins left, right and top, 25 % at the bottom.
  EXPECT_GE(box.Left, static_cast<int>(0.05 * Width) - 2);
  EXPECT_LE(box.Left, static_cast<int>(0.05 * Width) + 8) << "left aligned at the field's edge";
  EXPECT_LE(box.Right, static_cast<int>(0.95 * Width) + 2);
  EXPECT_GE(box.Top, static_cast<int>(0.05 * Height) - 2);
  EXPECT_LE(box.Bottom, static_cast<int>(0.75 * Height) + 2);
  // Two lines: ink in two separate bands.
  int bands = 0;
  bool inBand = false;
  for (int y = box.Top; y <= box.Bottom + 1; ++y) {
    bool ink = false;
    for (int x = box.Left; x <= box.Right && !ink; ++x)
      ink = NotBlack(frame.pixelColor(x, y));
    bands += ink && !inBand;
    inBand = ink;
  }
  EXPECT_EQ(bands, 2);
}

TEST_F(SlideTest, OutlineAndShadowAroundTheGlyphs) {
  TFont* font = Design->GetFont(1);
  font->SetBorderWidth(4);
  font->SetBorderColor(TextToRGBA("$FFFF0000"));
  font->SetShadowColor(TextToRGBA("$FF00FF00"));
  font->SetShadowOffset(0.15);
  font->SetShadowBlur(0.02);
  font->Rebuild();
  const QImage frame = Slide("I");
  const TBox white = InkBox(frame, [](const QColor& c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; });
  const TBox red = InkBox(frame, [](const QColor& c) { return c.red() > 150 && c.green() < 80 && c.blue() < 80; });
  const TBox green = InkBox(frame, [](const QColor& c) { return c.green() > 150 && c.red() < 80 && c.blue() < 80; });
  ASSERT_FALSE(white.Empty());
  ASSERT_FALSE(red.Empty()) << "an outline";
  ASSERT_FALSE(green.Empty()) << "a shadow";
  EXPECT_LT(red.Left, white.Left) << "the outline surrounds the fill";
  EXPECT_GT(red.Right, white.Right);
  EXPECT_GT(green.Right, red.Right) << "the shadow lies to the right";
  EXPECT_GT(green.Bottom, red.Bottom) << "and below";

  // A shadow colour of alpha 0 draws no shadow at all.
  font->SetShadowColor(TextToRGBA("$0000FF00"));
  font->Rebuild();
  const QImage plain = Slide("I");
  EXPECT_TRUE(InkBox(plain, [](const QColor& c) { return c.green() > 150 && c.red() < 80; }).Empty());
}

TEST_F(SlideTest, AlignmentsAndWrapping) {
  TField* field = Design->GetField(1);
  field->HAlign = 2;
  field->VAlign = 2;
  const TBox right = InkBox(Slide("Amen"), NotBlack);
  EXPECT_NEAR(right.Right, 0.95 * Width, 10) << "right aligned";
  EXPECT_NEAR(right.Bottom, 0.75 * Height, 14) << "bottom aligned";
  field->HAlign = 1;
  field->VAlign = 1;
  const TBox centre = InkBox(Slide("Amen"), NotBlack);
  EXPECT_NEAR((centre.Left + centre.Right) / 2.0, Width / 2.0, 6) << "centred";
  EXPECT_NEAR((centre.Top + centre.Bottom) / 2.0, 0.05 * Height + 0.35 * Height, 14) << "in the middle";

  field->HAlign = 0;
  field->VAlign = 0;
  const std::string longLine = "Lobe den Herren, den mächtigen König der Ehren, meine geliebete Seele";
  const TBox wrapped = InkBox(Slide(longLine), NotBlack);
  EXPECT_LE(wrapped.Right, static_cast<int>(0.95 * Width) + 2) << "wrapped at the field's width";
  EXPECT_GT(wrapped.Bottom - wrapped.Top, 60) << "onto more than one line";
}

TEST_F(SlideTest, WarmFramesRasteriseNothing) {
  Slide("Stille Nacht, heilige Nacht");
  const uint64_t before = TextKit().GlyphRasterisations();
  Slide("Stille Nacht, heilige Nacht");
  EXPECT_EQ(TextKit().GlyphRasterisations(), before);
}

namespace {
// Bands of ink rows between top and bottom: the lines drawn.
int Bands(const QImage& frame, const TBox& box) {
  int bands = 0;
  bool inBand = false;
  for (int y = box.Top; y <= box.Bottom + 1; ++y) {
    bool ink = false;
    for (int x = box.Left; x <= box.Right && !ink; ++x)
      ink = NotBlack(frame.pixelColor(x, y));
    bands += ink && !inBand;
    inBand = ink;
  }
  return bands;
}
} // namespace

TEST_F(SlideTest, AVerseTooLongForItsFieldIsDrawnSmallerAndWhole) {
  // Twelve lines where about six fit.
  Design->GetField(1)->LineSpacing = 0.9;
  std::string verse;
  for (int i = 1; i <= 12; ++i)
    verse += (i > 1 ? "\r\n" : "") + std::string("Zeile ") + std::to_string(i);
  const int fieldBottom = static_cast<int>(0.75 * Height);

  System.FitText = false; // as before: the lines beyond the field are cut off
  const QImage cut = Slide(verse);
  const TBox cutBox = InkBox(cut, NotBlack);
  EXPECT_LT(Bands(cut, cutBox), 12);

  System.FitText = true;
  const QImage whole = Slide(verse);
  const TBox box = InkBox(whole, NotBlack);
  ASSERT_FALSE(box.Empty());
  EXPECT_EQ(Bands(whole, box), 12);
  EXPECT_LE(box.Bottom, fieldBottom + 4); // the last line's shadow may reach a pixel further
  EXPECT_GE(box.Top, static_cast<int>(0.05 * Height) - 2);

  // A short slide of the same song keeps the song's one size: its first line
  // is as high as the long slide's.
  const int longLine = [&] {
    int y = box.Top;
    while (y <= box.Bottom && [&] {
      for (int x = box.Left; x <= box.Right; ++x)
        if (NotBlack(whole.pixelColor(x, y)))
          return true;
      return false;
    }())
      ++y;
    return y - box.Top;
  }();
  Song->SetVerses(1, 0, {"Zeile 1"});
  Song->SetOrder(0, "1r");
  System.LiveView->Current()->SetStateText("0|2|0|1|0");
  System.LiveView->ChangeTime = 0;
  System.Renderer->RenderTarget(0);
  const QImage shortSlide =
      System.Renderer->GetTarget(0)->Context()->ReadFrame().convertToFormat(QImage::Format_RGBA8888);
  const TBox shortBox = InkBox(shortSlide, NotBlack);
  ASSERT_FALSE(shortBox.Empty());
  EXPECT_NEAR(shortBox.Bottom - shortBox.Top + 1, longLine, 2);
}

// A glyph page's texture holds only the rows in use and is made again, larger,
// when glyphs land lower. A slide drawn before the page grew must look the
// same after it, pixel for pixel.
TEST_F(SlideTest, ASlideLooksTheSameAfterItsGlyphPageGrew) {
  DoneTextKit(); // a kit of its own, whose first page starts small
  Design->GetFont(1)->Rebuild();
  const QImage before = Slide("Amen");
  ASSERT_FALSE(InkBox(before, NotBlack).Empty());
  // Every letter at three large sizes fills shelves further down the page.
  TTextKit& kit = TextKit();
  for (const int size : {40, 50, 60}) {
    TKitFontDesc desc;
    desc.Size = size;
    const TKitFontId font = kit.CreateFont(desc);
    ASSERT_NE(font, 0u);
    EXPECT_GT(kit.TextWidth(font, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"), 0);
  }
  ASSERT_EQ(kit.PageCount(), 1);
  const uint8_t* page = kit.PagePixels(0);
  bool low = false;
  for (int x = 0; x < 1024 * 4 && !low; ++x)
    low = page[static_cast<size_t>(300) * 1024 * 4 + x] != 0;
  ASSERT_TRUE(low) << "glyphs reach row 300";
  const QImage after = Slide("Amen");
  EXPECT_EQ(after, before);
}
