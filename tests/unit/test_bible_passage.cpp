// The Bible passage as a service item: how verses are split over slides, the
// steps a view walks, and its stored form.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "content/UBiblePassage.h"
#include "content/UEnvironment.h"
#include "content/UFont.h"
#include "content/UTheme.h"
#include "content/USong.h"
#include "persistence/UDatabase.h"
#include "persistence/UMemento.h"

using namespace halvyn;
using namespace halvyn::test;

namespace {

size_t DecodeCount(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text)
    n += (c & 0xC0) != 0x80;
  return n;
}

// Every character is 10 pixels wide.
int Width(const std::string& text) { return static_cast<int>(DecodeCount(text)) * 10; }

std::vector<TPassageVerse> Verses(const std::vector<std::string>& texts, int first = 16) {
  std::vector<TPassageVerse> verses;
  for (size_t i = 0; i < texts.size(); ++i)
    verses.push_back({43, 3, first + static_cast<int>(i), texts[i], {}});
  return verses;
}

// A slide fits when its text takes at most `lines` lines of 200 pixels.
TSlideFits LinesFit(int lines) {
  return [lines](const std::string& text, const std::string& text2) {
    return WrappedLines(text, 200, Width) <= lines && (text2.empty() || WrappedLines(text2, 200, Width) <= lines);
  };
}

const std::string N = "\xE2\x80\xAF"; // narrow no-break space after a verse number

TEST(BiblePassage, WrappedLinesFollowsTheKitsRules) {
  EXPECT_EQ(WrappedLines("", 200, Width), 1);
  EXPECT_EQ(WrappedLines("aaaa bbbb", 90, Width), 1);       // 9 characters fit exactly
  EXPECT_EQ(WrappedLines("aaaa bbbb", 80, Width), 2);
  EXPECT_EQ(WrappedLines("aaaaaaaaaaaaaa", 50, Width), 1);  // a long word alone is never broken
  EXPECT_EQ(WrappedLines("a\r\nb\nc\rd", 200, Width), 4);
  EXPECT_EQ(WrappedLines("a\r\n\r\nb", 200, Width), 3);
}

TEST(BiblePassage, RaisedNumbersUseSuperscriptDigits) {
  EXPECT_EQ(RaisedNumber(16), "\xC2\xB9\xE2\x81\xB6");
  EXPECT_EQ(RaisedNumber(230), "\xC2\xB2\xC2\xB3\xC2\xB0");
}

TEST(BiblePassage, WholeVersesShareASlideWhileTheyFit) {
  // Each verse takes one line ("¹⁶ " + 15 characters = 18 characters).
  const auto slides = SplitPassage(Verses({"aaaa bbbb cccc.", "dddd eeee ffff.", "gggg hhhh iiii."}), false, false,
                                   LinesFit(2));
  ASSERT_EQ(slides.size(), 2u);
  EXPECT_EQ(slides[0].Text, RaisedNumber(16) + N + "aaaa bbbb cccc. " + RaisedNumber(17) + N + "dddd eeee ffff.");
  EXPECT_EQ(slides[0].Reference, "Johannes 3,16\xE2\x80\x93" "17");
  EXPECT_EQ(slides[1].Text, RaisedNumber(18) + N + "gggg hhhh iiii.");
  EXPECT_EQ(slides[1].Reference, "Johannes 3,18");
  EXPECT_TRUE(slides[0].Text2.empty());
}

TEST(BiblePassage, AVerseTooLongForOneSlideIsCutBetweenWordsAndTheRestJoinsTheNext) {
  std::string longVerse;
  for (int i = 0; i < 10; ++i)
    longVerse += (i ? " " : "") + std::string("wort") + std::string(1, static_cast<char>('a' + i));
  const auto verses = Verses({"kurz.", longVerse, "ende."});
  const auto slides = SplitPassage(verses, false, false, LinesFit(2));
  ASSERT_EQ(slides.size(), 3u);
  // Every word arrives once, whole, in order; only the first piece is numbered.
  std::string all;
  int numbered17 = 0;
  for (const TPassageSlide& s : slides) {
    EXPECT_LE(WrappedLines(s.Text, 200, Width), 2) << s.Text;
    all += s.Text + " ";
    numbered17 += s.Text.find(RaisedNumber(17)) != std::string::npos;
  }
  EXPECT_EQ(numbered17, 1);
  for (int i = 0; i < 10; ++i) {
    const std::string word = "wort" + std::string(1, static_cast<char>('a' + i));
    const size_t at = all.find(word);
    EXPECT_NE(at, std::string::npos) << word;
    EXPECT_EQ(all.find(word, at + 1), std::string::npos) << word;
  }
  EXPECT_EQ(slides.front().Text, RaisedNumber(16) + N + "kurz.");
  // The last piece of the long verse and the next verse share the last slide.
  EXPECT_NE(slides.back().Text.find(RaisedNumber(18) + N + "ende."), std::string::npos);
  EXPECT_EQ(slides.back().Text.find("wortf "), 0u) << slides.back().Text;
  EXPECT_EQ(slides[1].Text, RaisedNumber(17) + N + "worta wortb wortc wortd worte");
}

TEST(BiblePassage, ASecondBibleGoesBetweenTheLinesOrIntoItsOwnField) {
  std::vector<TPassageVerse> verses = Verses({"Denn also.", "Denn Gott."});
  verses[0].Text2 = "For God so.";
  verses[1].Text2 = "For God sent.";
  const auto own = SplitPassage(verses, false, false, LinesFit(4));
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0].Text2, RaisedNumber(16) + N + "For God so. " + RaisedNumber(17) + N + "For God sent.");
  const auto between = SplitPassage(verses, false, true, LinesFit(4));
  ASSERT_EQ(between.size(), 1u);
  EXPECT_EQ(between[0].Text, RaisedNumber(16) + N + "Denn also.\r\n" + RaisedNumber(16) + N + "For God so.\r\n" +
                                 RaisedNumber(17) + N + "Denn Gott.\r\n" + RaisedNumber(17) + N + "For God sent.");
  EXPECT_TRUE(between[0].Text2.empty());
  // Two lines a slide: each verse pair needs its own.
  EXPECT_EQ(SplitPassage(verses, false, true, LinesFit(2)).size(), 2u);
}

class PassageItemTest : public ::testing::Test {
protected:
  TTempDir Dir;
  TCapturedMessages Messages;
  TCapturedLog LogLines;
  TSettings Fixed;
  std::unique_ptr<TCachingDatabase> Db = std::make_unique<TCachingDatabase>(Dir.File("DB.db"));

  void SetUp() override { SetEnvironment(&Fixed, Db.get(), nullptr); }
  void TearDown() override { SetEnvironment(nullptr, nullptr, nullptr); }

  TBiblePassage* NewPassage() {
    auto* p = new TBiblePassage;
    p->Bible = "Luther 1912";
    std::vector<TPassageVerse> verses = Verses({"Also hat Gott\tdie Welt geliebt.", "Denn Gott.", "Wer an ihn glaubt."});
    p->SetVerses(verses);
    return p;
  }
};

TEST_F(PassageItemTest, NamedByItsReferenceAndBibles) {
  TRef<TBiblePassage> p(NewPassage());
  EXPECT_EQ(p->Reference(), "Johannes 3,16\xE2\x80\x93" "18");
  EXPECT_EQ(p->Name, "Johannes 3,16\xE2\x80\x93" "18 (Luther 1912)");
  p->Bible2 = "KJV";
  p->English = true;
  EXPECT_EQ(p->InfoText(), "John 3:16\xE2\x80\x93" "18 (Luther 1912 / KJV)");
  // Control characters never reach the stored lines.
  EXPECT_EQ(p->Verses[0].Text, "Also hat Gott die Welt geliebt.");
}

TEST_F(PassageItemTest, StepsAreTheTitleEverySlideAndTheEnd) {
  TRef<TBiblePassage> p(NewPassage());
  // Without a design there is nothing to measure with: one verse a slide.
  TRef<TItemControl> c(new TItemControl(p.Get()));
  EXPECT_EQ(c->StateText(), "0|0|0|-1|0");
  EXPECT_EQ(ItemSteps(*c.Get(), false), (TAoS{"0|1|0|0|0", "0|1|0|0|1", "0|1|0|0|2"}));
  EXPECT_EQ(ItemSteps(*c.Get(), true), (TAoS{"0|0|0|-1|0", "0|1|0|0|0", "0|1|0|0|1", "0|1|0|0|2", "0|2|0|-1|0"}));
  EXPECT_TRUE(c->Move(+1, VerseStep));
  EXPECT_EQ(p->StepView(*c.Get()).Text, RaisedNumber(16) + N + "Also hat Gott die Welt geliebt.");
  EXPECT_EQ(p->StepView(*c.Get()).Title, "Johannes 3,16\xE2\x80\x93" "18");
  EXPECT_TRUE(c->Move(+3, VerseStep));   // the end step
  EXPECT_FALSE(c->Move(+1, VerseStep));  // nothing beyond
  EXPECT_EQ(c->OrderPos, 2);
  EXPECT_FALSE(c->Move(-10, OrderStep)); // clamped to the title step
  EXPECT_EQ(c->StateText(), "0|0|0|-1|0");
  Fixed.FirstOrderPos = 1;
  c->Reset();
  EXPECT_EQ(c->StateText(), "0|1|0|0|0");
  EXPECT_FALSE(c->Move(-1, VerseStep));
}

TEST_F(PassageItemTest, StoredFormKeepsTheTextAndIsNoSong) {
  TRef<TBiblePassage> p(NewPassage());
  p->Bible2 = "KJV";
  p->English = true;
  p->Verses[1].Text2 = "For God sent not his Son.";
  TMemento memento;
  p->SaveToMemento(memento);
  EXPECT_EQ(memento.Kind, "TBiblePassage");
  EXPECT_EQ(memento.Tags, "43\t3\t16\tAlso hat Gott die Welt geliebt.\t\r\n43\t3\t17\tDenn Gott.\tFor God sent not his "
                          "Son.\r\n43\t3\t18\tWer an ihn glaubt.\t");
  // Base fields, then design GUID (8), version (4), two short strings (260 each), Boolean (1).
  ASSERT_TRUE(memento.Binary);
  const std::string tail(memento.Binary->Data().begin(), memento.Binary->Data().end());
  ASSERT_EQ(tail.size(), 533u);
  EXPECT_EQ(tail.substr(0, 8), std::string(8, '\xFF'));
  EXPECT_EQ(tail.substr(8, 4), std::string("\x01\0\0\0", 4));
  EXPECT_EQ(tail.substr(12 + 5, 11), "Luther 1912");
  EXPECT_EQ(tail.substr(272 + 5, 3), "KJV");
  EXPECT_EQ(tail.back(), '\x01');

  ASSERT_TRUE(Db->Save(p.Get()));
  const int64_t guid = p->GUID;
  Db = std::make_unique<TCachingDatabase>(Dir.File("DB.db"));
  SetEnvironment(&Fixed, Db.get(), nullptr);
  TRef<TBiblePassage> back(TBiblePassage::Load(*Db, guid));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Bible, "Luther 1912");
  EXPECT_EQ(back->Bible2, "KJV");
  EXPECT_TRUE(back->English);
  ASSERT_EQ(back->Verses.size(), 3u);
  EXPECT_EQ(back->Verses[1].Text2, "For God sent not his Son.");
  EXPECT_EQ(back->Verses[2].Verse, 18);
  EXPECT_EQ(back->Name, p->Name);
  // The song list's filter does not show it.
  EXPECT_TRUE(Db->Search("", Filters::Songs, true).empty());
}

TEST_F(PassageItemTest, DamagedStoredLinesAreSkipped) {
  TMemento memento;
  TRef<TBiblePassage> p(NewPassage());
  p->SaveToMemento(memento);
  memento.Tags = "43\t3\t16\tgut\t\r\nkaputt\r\n43\tx\t1\tauch kaputt\r\n\r\n43\t3\t17\tauch gut";
  memento.Binary->SetPosition(0);
  TRef<TBiblePassage> back(new TBiblePassage);
  back->LoadFromMemento(memento);
  ASSERT_EQ(back->Verses.size(), 2u);
  EXPECT_EQ(back->Verses[1].Text, "auch gut");
}

TEST_F(PassageItemTest, SlidesFollowTheDesignsTextFieldAndFont) {
  // Twenty verses of about 200 characters with the default design (Arial 60
  // in a field of 90 % by 70 %), measured by the program's text kit.
  std::vector<TPassageVerse> verses;
  std::string sentence;
  for (int w = 0; w < 32; ++w)
    sentence += (w ? " " : "") + std::string(w % 3 ? "Gnade" : "Herrlichkeit");
  for (int v = 1; v <= 20; ++v)
    verses.push_back({19, 119, v, sentence + " " + std::to_string(v) + ".", {}});
  TRef<TBiblePassage> p(new TBiblePassage);
  p->Bible = "Test";
  p->SetVerses(verses);
  TRef<TTheme> design(TTheme::CreateDefaultDesign());

  const size_t large = p->Slides(design.Get()).size();
  EXPECT_GT(large, 1u);
  EXPECT_LE(large, 20u * 4);
  // Every word arrives whole and in order; each verse number once.
  std::string all;
  for (const TPassageSlide& slide : p->Slides(design.Get()))
    all += slide.Text + " ";
  size_t at = 0;
  for (int v = 1; v <= 20; ++v) {
    at = all.find(RaisedNumber(v) + N + "Herrlichkeit Gnade Gnade", at);
    ASSERT_NE(at, std::string::npos) << v;
    at = all.find(" " + std::to_string(v) + ".", at);
    ASSERT_NE(at, std::string::npos) << v;
  }
  // A smaller font puts more on a slide; the passage notices the change.
  design->GetFont(FieldText)->SetSize(30);
  design->GetFont(FieldText)->Rebuild();
  const size_t small = p->Slides(design.Get()).size();
  EXPECT_LT(small * 2, large + 2) << small << " vs " << large;
  // The steps follow the design the views use.
  TReference viewDesign(design.Get());
  SetEnvironment(&Fixed, Db.get(), &viewDesign);
  TRef<TItemControl> c(new TItemControl(p.Get()));
  EXPECT_EQ(ItemSteps(*c.Get(), false).size(), small);
  SetEnvironment(&Fixed, Db.get(), nullptr);
}

} // namespace
