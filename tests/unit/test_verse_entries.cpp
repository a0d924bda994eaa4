// The song editor's lyric blocks: reading marker lines of either mode, the
// text back with names and with codes, marking entries, and the order that
// "Auto" builds from the labels that have slides.
#include <gtest/gtest.h>

#include "content/USong.h"
#include "content/UVerseEntries.h"
#include "persistence/UReference.h"

using namespace halvyn;

namespace {

// Test texts are written with "\n"; the song's text uses CR LF.
std::string Crlf(const std::string& text) {
  // Each LF becomes CR LF and every other byte is copied as is, so "a\nb" gives "a\r\nb" (four
  // bytes). A CR already in the text is kept, so "\r\n" would become "\r\r\n".
  std::string result;
  for (char c : text)
    result += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return result;
}

// Applies Crlf to each text in order. An empty list stays empty.
TAoS CrlfAll(const TAoS& texts) {
  TAoS result;
  for (const std::string& text : texts)
    result.push_back(Crlf(text));
  return result;
}

// What names the case and becomes its test name. Text is the editor text, and Entries the expected
// entries, both written with LF.
struct TEntriesCase {
  const char* What;
  std::string Text;
  TAoS Entries;
};

class VerseEntriesOfText : public testing::TestWithParam<TEntriesCase> {};

TEST_P(VerseEntriesOfText, MarkersOfEitherModeAndContinuations) {
  // Both the input and the expected entries pass through Crlf, so the cases below can be written
  // with plain LF.
  EXPECT_EQ(VerseEntries(Crlf(GetParam().Text)), CrlfAll(GetParam().Entries));
}

// The cases show the entry form: a marker entry starts with its code line, such as "[R]"; a
// further block of the same label starts with an empty line instead; blocks without a recognised
// marker get "[?]".
INSTANTIATE_TEST_SUITE_P(
    Cases, VerseEntriesOfText,
    testing::Values(
        TEntriesCase{"names", "[Refrain]\na\nb\n\nc\n\n[Strophe 1]\nd", {"[R]\na\nb", "\nc", "[1]\nd"}},
        TEntriesCase{"codes", "[R]\na\n\n[1]\nd\n\n[T]\ne", {"[R]\na", "[1]\nd", "[T]\ne"}},
        TEntriesCase{"any letter case", "[refrain]\na\n\n[STROPHE 2]\nb\n\n[r]\nc\n\n[b]\nd",
                     {"[R]\na", "[2]\nb", "[R]\nc", "[B]\nd"}},
        TEntriesCase{"blanks around and inside", "  [ Refrain 2 ]  \na\n\n\t[ o ]\nb", {"[T]\na", "[O]\nb"}},
        TEntriesCase{"extra empty lines", "\n\n\n[Intro]\nx\n\n\n\ny\n\n\n", {"[I]\nx", "\ny"}},
        TEntriesCase{"no marker at all", "first\nline\n\nsecond", {"[?]\nfirst\nline", "\nsecond"}},
        TEntriesCase{"unassigned by name", "[???]\nx\n\ny", {"[?]\nx", "\ny"}},
        TEntriesCase{"unknown name kept as text", "[Strophe 10]\nx", {"[?]\n[Strophe 10]\nx"}},
        TEntriesCase{"order marks are no markers", "[*]\nx\n\n[|]\ny", {"[?]\n[*]\nx", "[?]\n[|]\ny"}},
        TEntriesCase{"bracket not on the first line", "[Refrain\nx]", {"[?]\n[Refrain\nx]"}},
        TEntriesCase{"marker alone", "[Outro]", {"[O]\n"}},
        TEntriesCase{"text after the bracket", "[Refrain] la la\nlu", {"[R]\nla la\nlu"}},
        TEntriesCase{"nothing", "", {}}),
    [](const testing::TestParamInfo<TEntriesCase>& info) {
      // Every character other than a letter or digit becomes '_', so "any letter case" is named
      // "any_letter_case". The cast to unsigned char keeps isalnum defined for bytes above 127.
      std::string name = info.param.What;
      for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
          c = '_';
      return name;
    });

TEST(VerseEntries, TextWithNamesRoundTrips) {
  const TAoS entries = CrlfAll({"[I]\nintro", "[R]\na\nb", "\nc", "[?]\nloose", "\nmore", "[1]\nd", "[O]\n"});
  // Codes come back as names and entries are joined by an empty line. The closing "[O]\n" ends the
  // text as "[Outro]" with no trailing break. Parsing that text must give the same entries back.
  const std::string text = TextFromEntries(entries);
  EXPECT_EQ(text, Crlf("[Intro]\nintro\n\n[Refrain]\na\nb\n\nc\n\n[???]\nloose\n\nmore\n\n[Strophe 1]\nd\n\n[Outro]"));
  EXPECT_EQ(VerseEntries(text), entries);
}

TEST(VerseEntries, CodedTextIsWhatParseLyricsStores) {
  // Every label of the table, including a refrain 2 and an outro without
  // text after their markers, and unassigned blocks that are not stored.
  const TAoS entries = CrlfAll({"[?]\nbefore", "[R]\na", "\nb", "[T]\n", "[?]\ndropped", "\nalso dropped", "[1]\nc",
                                "[O]\n"});
  // The codes stay in the text, and unassigned blocks are written out too; leaving them out is up
  // to ParseLyrics.
  EXPECT_EQ(CodedTextFromEntries(entries),
            Crlf("[?]\nbefore\n\n[R]\na\n\nb\n\n[T]\n\n[?]\ndropped\n\nalso dropped\n\n[1]\nc\n\n[O]"));

  // The song is released with Dispose, not delete. The checks above it are EXPECTs, so a failure
  // still reaches Dispose.
  auto* song = new TSong;
  song->ParseLyrics(CodedTextFromEntries(entries));
  // As the expectations show, the refrain's two slides are read at 1, "[T]" at 12, verse 1 at 2
  // and the outro at 13. An empty marker gives one empty slide.
  EXPECT_EQ(song->GetVerses(1, 0), (TAoS{"a", "b"}));
  EXPECT_EQ(song->GetVerses(12, 0), (TAoS{""}));
  EXPECT_EQ(song->GetVerses(2, 0), (TAoS{"c"}));
  EXPECT_EQ(song->GetVerses(13, 0), (TAoS{""}));
  song->Dispose();
}

// The calls work on the same list in turn, so each expectation depends on the step before it. A
// selection shorter than the list leaves the remaining entries unselected.
TEST(VerseEntries, MarkingMovesALabelAndRunsItOverSelectedNeighbours) {
  TAoS entries = CrlfAll({"[?]\na", "\nb", "[?]\nc", "[1]\nd", "[?]\ne"});

  // Two adjacent entries become one label with two slides.
  MarkEntries(entries, {true, true}, "[R]");
  EXPECT_EQ(entries, CrlfAll({"[R]\na", "\nb", "[?]\nc", "[1]\nd", "[?]\ne"}));

  // Verse 1 moves to the third entry; its former holder is unassigned.
  MarkEntries(entries, {false, false, true}, "[1]");
  EXPECT_EQ(entries, CrlfAll({"[R]\na", "\nb", "[1]\nc", "[?]\nd", "[?]\ne"}));

  // Marking a run below the holder: the topmost keeps the marker.
  MarkEntries(entries, {false, false, false, true, true}, "[1]");
  // The former holder at index 2 becomes "[?]". Index 3 takes "[1]", and index 4 turns from
  // "[?]\ne" into the continuation "\ne".
  EXPECT_EQ(entries, CrlfAll({"[R]\na", "\nb", "[?]\nc", "[1]\nd", "\ne"}));

  // Unmarking never turns entries into continuations.
  MarkEntries(entries, {false, true, false, false, true}, UnassignedMarker);
  // The refrain's continuation "\nb" becomes its own "[?]" entry, and "\ne" likewise.
  EXPECT_EQ(entries, CrlfAll({"[R]\na", "[?]\nb", "[?]\nc", "[1]\nd", "[?]\ne"}));

  // No selection: the label leaves the list.
  MarkEntries(entries, {}, "[R]");
  // Both entries that carried "[R]" fall back to "[?]". Entries with other labels are left alone.
  EXPECT_EQ(entries, CrlfAll({"[?]\na", "[?]\nb", "[?]\nc", "[1]\nd", "[?]\ne"}));
}

// Each value in Given is the new verse number plus one. This is the same numbering GetVerses used
// above, where verse 1 was read at 2.
struct TNumberCase {
  const char* What;
  TAoS Entries;      // LF for CR LF
  TAoS Numbered;     // the entries after numbering
  std::vector<int> Given;
};

class NumberUnassigned : public testing::TestWithParam<TNumberCase> {};

TEST_P(NumberUnassigned, GivesEveryTypedRunTheNextFreeVerse) {
  TAoS entries = CrlfAll(GetParam().Entries);
  // Checks the returned numbers and the changed entries for the same call.
  EXPECT_EQ(NumberUnassignedEntries(entries), GetParam().Given);
  EXPECT_EQ(entries, CrlfAll(GetParam().Numbered));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberUnassigned,
    testing::Values(
        // Text typed without any marker line: one run, all its blocks one verse.
        TNumberCase{"plain text", {"[?]\na", "\nb", "\nc"}, {"[1]\na", "\nb", "\nc"}, {2}},
        TNumberCase{"free verses skip the held ones",
                    {"[?]\nx", "[1]\na", "[?]\ny", "\nz", "[3]\nc", "[R]\nr", "[?]\nw"},
                    {"[2]\nx", "[1]\na", "[4]\ny", "\nz", "[3]\nc", "[R]\nr", "[5]\nw"},
                    {3, 5, 6}},
        TNumberCase{"an empty marker alone is left", {"[R]\nr", "[?]\n", "[1]\na"}, {"[R]\nr", "[?]\n", "[1]\na"}, {}},
        TNumberCase{"an empty marker with text after it", {"[?]\n", "\ntext"}, {"[1]\n", "\ntext"}, {2}},
        TNumberCase{"a marker not understood stays a slide line",
                    {"[?]\n[Strophe 10]\nzehn"}, {"[1]\n[Strophe 10]\nzehn"}, {2}}),
    [](const testing::TestParamInfo<TNumberCase>& info) {
      std::string name = info.param.What;
      for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
          c = '_';
      return name;
    });

// Verses 1 to 8 are all held, so no number is given out: the result is empty, the entries stay as
// they were, and the out count is 1.
TEST(NumberUnassigned, ChangesNothingWhenNoVerseIsFree) {
  TAoS entries;
  for (int verse = 1; verse <= 8; ++verse)
    entries.push_back("[" + std::to_string(verse) + "]\r\nv");
  entries.push_back("[?]\r\nx");
  entries.push_back("[?]\r\ny");
  const TAoS before = entries;
  int missing = 0;
  EXPECT_TRUE(NumberUnassignedEntries(entries, &missing).empty());
  EXPECT_EQ(missing, 1);
  EXPECT_EQ(entries, before);
}

// Single holds one character per slot. Bilingual writes each label followed by "*", twice.
struct TAutoCase {
  const char* What;
  std::string Text;
  std::string Single;
  std::string Bilingual;
};

class AutoOrderOfText : public testing::TestWithParam<TAutoCase> {};

TEST_P(AutoOrderOfText, FromTheLabelsThatHaveSlides) {
  // Only labels that own slides feed AutoOrder, so unassigned blocks never reach it.
  const auto labels = LabelsWithSlides(VerseEntries(Crlf(GetParam().Text)));
  EXPECT_EQ(AutoOrder(labels, false), GetParam().Single);
  EXPECT_EQ(AutoOrder(labels, true), GetParam().Bilingual);
}

// In "full song" the blocks are written in reverse, yet the order is intro, each verse followed by
// the refrain, bridge, refrain again, outro. With two refrains both follow each verse and the
// bridge.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoOrderOfText,
    testing::Values(
        TAutoCase{"full song",
                  "[Outro]\no\n\n[Bridge]\nb\n\n[Strophe 3]\n3\n\n[Strophe 2]\n2\n\n[Strophe 1]\n1\n\n[Refrain]\nr\n\n"
                  "[Intro]\ni",
                  "i1r2r3bro", "i*i*1*1*r*r*2*2*r*r*3*3*b*b*r*r*o*o*"},
        TAutoCase{"two refrains and a bridge", "[Strophe 1]\n1\n\n[Strophe 2]\n2\n\n[Refrain]\nr\n\n[Refrain 2]\nt\n\n"
                  "[Bridge]\nb",
                  "1rt2brt", "1*1*r*r*t*t*2*2*b*b*r*r*t*t*"},
        TAutoCase{"second refrain only", "[Strophe 1]\n1\n\n[Refrain 2]\nt\n\n[Bridge]\nb", "1bt", "1*1*b*b*t*t*"},
        TAutoCase{"no refrain", "[Intro]\ni\n\n[Strophe 1]\n1\n\n[Strophe 4]\n4\n\n[Bridge]\nb\n\n[Outro]\no",
                  "i14bo", "i*i*1*1*4*4*b*b*o*o*"},
        TAutoCase{"refrain without verses", "[Refrain]\nr\n\n[Bridge]\nb", "br", "b*b*r*r*"},
        TAutoCase{"unassigned blocks do not count", "[Strophe 9]\n9\n\n[???]\nx\n\ny", "9", "9*9*"},
        TAutoCase{"no label", "[???]\nx\n\nplain", "", ""}),
    [](const testing::TestParamInfo<TAutoCase>& info) {
      // Names are built the same way as in the suites above.
      std::string name = info.param.What;
      for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
          c = '_';
      return name;
    });

} // namespace
