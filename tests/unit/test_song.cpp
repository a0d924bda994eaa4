// Songs: stored form, information text, the marked lyrics text, stepping
// through orders with repeats, da capo and language switches, and what each
// step puts into the fields of a design.
#include <gtest/gtest.h>

#include <algorithm>

#include "TestSupport.h"
#include "content/USong.h"
#include "content/UTheme.h"

using namespace halvyn;
using namespace halvyn::test;

namespace {

// CRLF breaks lines inside a slide and ends a marker line. Gap is an empty line between two CRLFs,
// and it separates slides and marked blocks in the lyrics text that the expectations below build.
const std::string CRLF = "\r\n";
const std::string Gap = "\r\n\r\n";

// Records the DrawText calls a song makes.
class TRecordingDesign : public TTheme {
public:
  // Each DrawText call is kept as (field index, text) in call order. Tests clear the list before
  // each draw and compare it whole.
  std::vector<std::pair<int, std::string>> Calls;
  void DrawText(int index, const std::string& text) override { Calls.emplace_back(index, text); }
};

// Builds a song named "Test" whose mode 0 order is the given text. Each (label, count) pair gets
// count slides named after the label: {2, 2} gives "Strophe 1 1" and "Strophe 1 2". The caller
// takes the raw pointer, and the tests wrap it in TRef.
TSong* NewSong(const std::string& order, const std::vector<std::pair<int, int>>& slidesPerLabel, int language = 0) {
  auto* song = new TSong;
  song->Name = "Test";
  song->SetOrder(0, order);
  for (const auto& [label, count] : slidesPerLabel) {
    TAoS slides;
    for (int i = 0; i < count; ++i)
      slides.push_back(LabelName(label) + " " + std::to_string(i + 1));
    song->SetVerses(label, language, slides);
  }
  return song;
}

// The steps of a control from its reset state, as "label/verse" ("title" and
// "end" for the two steps without a label), with the da capo flag as "+".
std::vector<std::string> Walk(TSong* song, int delta = +1, TItemControl* start = nullptr) {
  // With start given, the walk goes on from that control's current state instead of from a freshly
  // reset control.
  TRef<TItemControl> control(start ? start : new TItemControl(song));
  std::vector<std::string> steps;
  // Label 1, verse 0, with DaCapo set and an odd Mode, reads "R/0+(en)". A step without a label
  // reads "title" at position 0 and "end@N" anywhere else.
  auto describe = [&](const TItemControl& c) {
    std::string text;
    if (c.Label >= 0)
      text = LabelCode(c.Label) + "/" + std::to_string(c.Verse);
    else
      text = c.OrderPos == 0 ? "title" : "end@" + std::to_string(c.OrderPos);
    if (c.DaCapo)
      text += "+";
    // An odd Mode marks the English side: LanguageMode 1 and 3 start in English in the tests
    // below.
    if (c.Mode % 2 == 1)
      text += "(en)";
    return text;
  };
  steps.push_back(describe(*control.Get()));
  // The guard stops the loop after at most 999 further moves, so a walk whose Move never returns
  // false still ends.
  int guard = 0;
  while (control->Move(delta, VerseStep) && ++guard < 1000)
    steps.push_back(describe(*control.Get()));
  // The last entry shows where the control rests after Move returned false, so tests can check the
  // clamped end position.
  steps.push_back("false@" + std::to_string(control->OrderPos));
  return steps;
}

} // namespace

TEST(Labels, CodesNamesAndLookUp) {
  // Lookup ignores letter case and also takes full names. "Strophe 3" maps to 4, so Strophe n is
  // n+1. "Refrain 2" shares 12 with "t". "Strophe 10", "0" and text that is no code give -1.
  const std::pair<std::string, int> cases[] = {
      {"r", 1},  {"R", 1},          {"refrain", 1}, {"REFRAIN", 1}, {"Strophe 3", 4}, {"9", 10}, {"b", 11},
      {"t", 12}, {"Refrain 2", 12}, {"o", 13},      {"|", 14},      {"*", 15},        {"?", 16}, {"???", 16},
      {"i", 0},  {"Strophe 10", -1}, {" ", -1},     {"", -1},       {"x", -1},        {"0", -1},
  };
  for (const auto& [text, index] : cases)
    EXPECT_EQ(LabelIndexOf(text), index) << "\"" << text << "\"";
  // Codes come back upper case. Indexes outside the table, such as 17 or -1, give a single space
  // for the code and an empty name.
  EXPECT_EQ(LabelCode(12), "T");
  EXPECT_EQ(LabelCode(17), " ");
  EXPECT_EQ(LabelCode(-1), " ");
  EXPECT_EQ(LabelName(2), "Strophe 1");
  EXPECT_EQ(LabelName(16), "???");
  EXPECT_EQ(LabelName(17), "");
}

TEST(SongLyrics, FormatInCanonicalOrder) {
  TRef<TSong> song(new TSong);
  // A song with no slides formats as the language separator "[*]" alone.
  EXPECT_EQ(song->FormatLyrics(), "[*]");
  song->SetVerses(2, 0, {"verse line"});
  song->SetVerses(1, 0, {"refrain line 1" + CRLF + "refrain line 2", "refrain line 3"});
  song->SetVerses(2, 1, {"English verse line"});
  // Blocks come out in label index order, not in the order they were set: Refrain (1) before
  // Strophe 1 (2). German comes first, then "[*]", then English. A marker is followed by CRLF,
  // slides are joined by Gap, and a CRLF inside a slide stays as it is.
  EXPECT_EQ(song->FormatLyrics(), "[R]" + CRLF + "refrain line 1" + CRLF + "refrain line 2" + Gap + "refrain line 3" +
                                       Gap + "[1]" + CRLF + "verse line" + Gap + "[*]" + Gap + "[1]" + CRLF +
                                       "English verse line");
}

TEST(SongLyrics, ParseAndDroppedBlocks) {
  TRef<TSong> song(new TSong);
  song->ParseLyrics("[R]" + CRLF + "a" + Gap + "b" + Gap + "[1]" + CRLF + "c");
  EXPECT_EQ(song->GetVerses(1, 0), (TAoS{"a", "b"}));
  EXPECT_EQ(song->GetVerses(2, 0), (TAoS{"c"}));
  EXPECT_TRUE(song->GetVerses(1, 1).empty());

  // Parsing replaces all slides. Loose text before any marker, a marker with no text after it, and
  // blocks under labels that are not stored ("?", "|", "[[x]]") all leave nothing behind, as the
  // loop below checks.
  song->ParseLyrics("loose" + Gap + "[?]" + CRLF + "unassigned" + Gap + "more" + Gap + "[O]" + Gap + "[|]" + CRLF +
                    "x" + Gap + "[*]" + Gap + "[r]" + CRLF + "english" + Gap + "[[x]]" + CRLF + "odd");
  EXPECT_EQ(song->GetVerses(13, 0), (TAoS{""})) << "a bare [O] gives Outro one empty slide";
  EXPECT_EQ(song->GetVerses(1, 1), (TAoS{"english"})) << "codes are read in any letter case";
  for (int label = 0; label < VerseLabels; ++label) {
    if (label != 13) {
      EXPECT_TRUE(song->GetVerses(label, 0).empty()) << label;
    }
  }
  // The bare marker stands for Outro's one empty slide, and "r" comes back out as the upper-case
  // "[R]".
  EXPECT_EQ(song->FormatLyrics(), "[O]" + Gap + "[*]" + Gap + "[R]" + CRLF + "english");

  // The separator alone clears every label in both languages.
  song->ParseLyrics("[*]");
  for (int label = 0; label < VerseLabels; ++label) {
    for (int language = 0; language < 2; ++language)
      EXPECT_TRUE(song->GetVerses(label, language).empty());
  }
}

TEST(SongLyrics, ASlideStartingWithABracketIsReadAsAMarker) {
  // The reader takes any block that begins with "[" for a marked block ...
  TRef<TSong> song(new TSong);
  song->ParseLyrics("[1]" + CRLF + "one" + Gap + "[1] not a marker");
  // The second block starts with "[", so it is read as a marked block. It adds a second Strophe 1
  // slide, minus its first characters.
  EXPECT_EQ(song->GetVerses(2, 0), (TAoS{"one", "ot a marker"}));
  // ... so the song never writes a later slide that begins with one.
  song->SetVerses(2, 0, {"[first] stays", "[1] not a marker"});
  song->ParseLyrics(song->FormatLyrics());
  // Formatting puts a space before any later slide that starts with "[", so the slide survives a
  // round trip with that space added. The first slide follows the marker line and keeps its text.
  EXPECT_EQ(song->GetVerses(2, 0), (TAoS{"[first] stays", " [1] not a marker"}));
}

// Whatever a slide or a field holds, the stored Tags read back as the same
// slides and fields: a zero byte, a separator, an empty line or a line break
// at an edge of one slide never costs the later verses or the English text.
struct TStoredTextCase {
  // The description of the case; it also becomes the parameter name of the test.
  const char* What;
  std::string Slide;  // given to the second German slide of Strophe 1
  std::string Stored; // what that slide is after the song took it
};

class SongStoredText : public testing::TestWithParam<TStoredTextCase> {};

TEST_P(SongStoredText, ReadsBackAsWritten) {
  TContentFixture env;
  auto* song = new TSong;
  song->GUID = 42;
  // Aka gets the same text so the filtering of the meta fields is checked along with the slides.
  song->Aka = "aka" + GetParam().Slide;
  song->Comment = "comment";
  song->SetVerses(2, 0, {"first", GetParam().Slide, "third"});
  song->SetVerses(13, 0, {""});
  song->SetVerses(11, 0, {"bridge"});
  song->SetVerses(2, 1, {"english"});
  ASSERT_TRUE(env.Database->Save(song));
  // Saving rewrites the in-memory slide to its stored form, so the later comparisons use the
  // copies taken after saving.
  EXPECT_EQ(song->GetVerses(2, 0)[1], GetParam().Stored);
  const TAoS german1 = song->GetVerses(2, 0);
  const std::string aka = song->Aka;

  TStatement s = env.Database->Prepare("SELECT Tags FROM Items WHERE GUID=42;");
  ASSERT_TRUE(env.Database->Step(s));
  const std::string tags = env.Database->ColumnText(s, 0);
  env.Database->Finalize(s);
  // One group separator splits the meta fields from the lyrics, and ten record separators join the
  // eleven meta fields. A separator left over from the slide or from Aka would raise these counts.
  EXPECT_EQ(std::count(tags.begin(), tags.end(), '\x1D'), 1);
  EXPECT_EQ(std::count(tags.begin(), tags.end(), '\x1E'), 10);

  env.Reopen();
  TRef<TSong> loaded(TSong::Load(*env.Database, 42));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->GetVerses(2, 0), german1);
  EXPECT_EQ(loaded->GetVerses(11, 0), (TAoS{"bridge"}));
  EXPECT_EQ(loaded->GetVerses(13, 0), (TAoS{""}));
  EXPECT_EQ(loaded->GetVerses(2, 1), (TAoS{"english"}));
  EXPECT_EQ(loaded->Comment, "comment");
  std::string akaStored = aka;
  // Aka is expected back with only zero bytes and both separator characters removed.
  std::erase_if(akaStored, [](char c) { return c == '\0' || c == '\x1D' || c == '\x1E'; });
  EXPECT_EQ(loaded->Aka, akaStored);
}

// Separators and zero bytes are dropped. An empty line inside a slide shrinks to one CRLF, because
// Gap would start a new slide. Line breaks at the edges are trimmed, and a leading "[" gets a
// space.
INSTANTIATE_TEST_SUITE_P(
    Cases, SongStoredText,
    testing::Values(TStoredTextCase{"group separator", "a\x1D" "b", "ab"},
                    TStoredTextCase{"record separator", "a\x1E" "b", "ab"},
                    TStoredTextCase{"zero byte", std::string("a\0b", 3), "ab"},
                    TStoredTextCase{"empty line inside", "a" + Gap + "b", "a" + CRLF + "b"},
                    TStoredTextCase{"line breaks at the edges", CRLF + "a" + CRLF, "a"},
                    TStoredTextCase{"only line breaks", Gap, ""},
                    TStoredTextCase{"bracket first", "[*] b", " [*] b"},
                    TStoredTextCase{"plain", "a b", "a b"}),
    [](const testing::TestParamInfo<TStoredTextCase>& info) {
      // Characters that are not letters or digits become '_', so "zero byte" becomes the name
      // "zero_byte".
      std::string name = info.param.What;
      for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
          c = '_';
      return name;
    });

TEST(SongLyrics, AnEmptyFirstSlideIsTheMarkerAlone) {
  // "[O]" CR LF then the separator would turn the next block into CR LF "[*]",
  // and the English text would be read as German.
  TRef<TSong> song(new TSong);
  song->SetVerses(13, 0, {"", "second"});
  song->SetVerses(2, 1, {"english"});
  // An empty first slide writes the marker alone, followed directly by Gap.
  EXPECT_EQ(song->FormatLyrics(), "[O]" + Gap + "second" + Gap + "[*]" + Gap + "[1]" + CRLF + "english");
  song->ParseLyrics(song->FormatLyrics());
  EXPECT_EQ(song->GetVerses(13, 0), (TAoS{"", "second"}));
  EXPECT_EQ(song->GetVerses(2, 1), (TAoS{"english"}));
}

TEST(SongLyrics, CanonicalTextRoundTrips) {
  // The text is already in canonical form, so parsing and formatting give back the same bytes.
  const std::string text = "[I]" + CRLF + "in" + Gap + "[R]" + CRLF + "r1" + CRLF + "r1b" + Gap + "r2" + Gap + "[1]" +
                           CRLF + "s1" + Gap + "[B]" + CRLF + "b" + Gap + "[*]" + Gap + "[R]" + CRLF + "en r" + Gap +
                           "[O]" + CRLF + "en out";
  TRef<TSong> song(new TSong);
  song->ParseLyrics(text);
  EXPECT_EQ(song->FormatLyrics(), text);
  // Out of order in, canonical order out.
  song->ParseLyrics("[1]" + CRLF + "s1" + Gap + "[I]" + CRLF + "in");
  // "[*]" is written even when there is no English text.
  EXPECT_EQ(song->FormatLyrics(), "[I]" + CRLF + "in" + Gap + "[1]" + CRLF + "s1" + Gap + "[*]");
}

TEST(SongInfo, LinesByWhatIsSet) {
  TRef<TSong> song(new TSong);
  song->Name = "Amazing Grace";
  // With only a name, the info text is the quoted title line alone.
  EXPECT_EQ(song->InfoText(), "\"Amazing Grace\"");
  song->Authors = "John Newton";
  song->Year = "1779";
  song->CCLI = "22025";
  // Without a publisher, the CCLI number goes on the authors line after "; ", and the year is not
  // shown.
  EXPECT_EQ(song->InfoText(), "\"Amazing Grace\"" + CRLF + "Text und Musik: John Newton; CCLI-Lizenz Nr. 22025");
  song->Publisher = "Public Domain";
  // With a publisher, a second line holds the sign, year and publisher, and the CCLI number moves
  // to that line.
  EXPECT_EQ(song->InfoText(), "\"Amazing Grace\"" + CRLF + "Text und Musik: John Newton" + CRLF +
                                  "\xA9 1779 Public Domain; CCLI-Lizenz Nr. 22025");
  song->Year.clear();
  song->Authors.clear();
  song->CCLI.clear();
  // Without a year, the publisher line starts right after the sign.
  EXPECT_EQ(song->InfoText(), "\"Amazing Grace\"" + CRLF + "\xA9 Public Domain");
}

TEST(SongMeta, ElevenFieldsAndMissingPieces) {
  TRef<TSong> song(new TSong);
  // Eleven fields joined by ten record separators: an empty song gives ten separators and nothing
  // else.
  EXPECT_EQ(song->MetaText(), std::string(10, '\x1E'));
  // Fields missing from the end come back empty. The empty piece between the two separators is
  // Translator, and "1999" lands in the fourth field, Year.
  song->SetMetaText("aka\x1E" "authors\x1E\x1E" "1999");
  EXPECT_EQ(song->Aka, "aka");
  EXPECT_EQ(song->Authors, "authors");
  EXPECT_EQ(song->Translator, "");
  EXPECT_EQ(song->Year, "1999");
  EXPECT_EQ(song->Comment, "");
  // Comment is the eleventh field. Text after an eleventh separator is ignored, and fields not
  // given, such as Aka, are cleared.
  song->SetMetaText(std::string(10, '\x1E') + "comment\x1E" "ignored");
  EXPECT_EQ(song->Comment, "comment");
  EXPECT_EQ(song->Aka, "");
}

TEST(SongOrder, CutTo255AndIndexes) {
  TRef<TSong> song(new TSong);
  song->SetOrder(0, std::string(300, 'r'));
  EXPECT_EQ(song->GetOrder(0).size(), 255u);
  song->SetOrder(1, "1*1");
  // Mode index 2 is out of range: setting it changes nothing, and reading it gives "".
  song->SetOrder(2, "ignored");
  EXPECT_EQ(song->GetOrder(1), "1*1");
  EXPECT_EQ(song->GetOrder(2), "");
  // Positions count from 1. In "1*1", position 3 is '1' and gives label 2, while position 2 is the
  // '*' mark. Position 0 and positions past the text give -1.
  EXPECT_EQ(song->LabelAt(1, 2), -1) << "marks are no labels";
  EXPECT_EQ(song->LabelAt(1, 3), 2);
  EXPECT_EQ(song->LabelAt(1, 4), -1);
  EXPECT_EQ(song->LabelAt(1, 0), -1);
  // Label 14 and language 2 are out of range. Setting them (and language -1) stores nothing, as
  // the "[*]" output shows.
  EXPECT_TRUE(song->GetVerses(14, 0).empty());
  EXPECT_TRUE(song->GetVerses(0, 2).empty());
  song->SetVerses(14, 0, {"x"});
  song->SetVerses(0, -1, {"x"});
  EXPECT_EQ(song->FormatLyrics(), "[*]");
}

TEST(SongStored, NewSongBytesAndRoundTrip) {
  TContentFixture env;
  auto* song = new TSong;
  song->GUID = 1001;
  ASSERT_TRUE(env.Database->Save(song));
  TStatement s = env.Database->Prepare("SELECT Tags, hex(Binary), length(Binary), Kind FROM Items WHERE GUID=1001;");
  ASSERT_TRUE(env.Database->Step(s));
  // A fresh song stores ten empty meta fields, the group separator, and then its lyrics "[*]".
  EXPECT_EQ(env.Database->ColumnText(s, 0), std::string(10, '\x1E') + "\x1D[*]");
  const std::string hex = env.Database->ColumnText(s, 1);
  EXPECT_EQ(env.Database->ColumnInt(s, 2), 532);
  EXPECT_EQ(hex.substr(0, 24), "FFFFFFFFFFFFFFFF00000000");
  EXPECT_EQ(hex.substr(24, 10), "0000000000") << "Order: length 0 twice";
  // The stored MultiOrder starts 260 bytes after Order, and for a new song both begin with five
  // zero bytes.
  EXPECT_EQ(hex.substr(24 + 520, 10), "0000000000") << "MultiOrder";
  EXPECT_EQ(env.Database->ColumnText(s, 3), "TSong");
  env.Database->Finalize(s);

  // The design is saved first so that the song's reference to it can be loaded after reopening.
  auto* design = new TTheme;
  design->GUID = 2002;
  env.Database->Save(design);
  song->SetDesign(design);
  song->Name = "Lobe den Herren";
  // Each descriptive field gets a value that is different from the others', so fields swapped on
  // reload would show up.
  for (std::string* field : song->DescriptiveFields())
    *field = "value of " + std::to_string(field - &song->Aka);
  song->Comment = "line 1" + CRLF + "line 2";
  song->LanguageMode = 3;
  song->SetOrder(0, "i1r|2r");
  song->SetOrder(1, std::string(300, 'x'));
  song->SetVerses(0, 0, {"intro"});
  song->SetVerses(1, 1, {"refrain a", "refrain b"});
  env.Database->Save(song);
  // Aka and Genre are copied now, because the song object belongs to the cache that Reopen drops.
  const std::string aka = song->Aka, genre = song->Genre;
  env.Reopen(); // the saved instance goes with the old cache

  TRef<TSong> loaded(TSong::Load(*env.Database, 1001));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->Name, "Lobe den Herren");
  EXPECT_EQ(loaded->Aka, aka);
  EXPECT_EQ(loaded->Genre, genre);
  EXPECT_EQ(loaded->Comment, "line 1" + CRLF + "line 2");
  EXPECT_EQ(loaded->LanguageMode, 3);
  EXPECT_EQ(loaded->GetOrder(0), "i1r|2r");
  EXPECT_EQ(loaded->GetOrder(1), std::string(255, 'x'));
  EXPECT_EQ(loaded->GetVerses(0, 0), (TAoS{"intro"}));
  EXPECT_EQ(loaded->GetVerses(1, 1), (TAoS{"refrain a", "refrain b"}));
  ASSERT_NE(loaded->GetDesign(), nullptr);
  EXPECT_EQ(loaded->GetDesign()->GUID, 2002);
  // An empty log confirms that the referenced design loaded without a failure.
  EXPECT_TRUE(env.LogLines.Lines.empty());
}

TEST(SongStored, TagsWithoutLyricsSeparatorAndMissingDesign) {
  TContentFixture env;
  auto* song = new TSong;
  song->GUID = 5;
  song->SetVerses(2, 0, {"x"});
  auto* design = new TTheme;
  design->GUID = 77; // never stored
  song->SetDesign(design);
  env.Database->Save(song);
  // Tags without a group separator are read as Aka only, so the lyrics load empty.
  env.Database->Exec("UPDATE Items SET Tags='only aka' WHERE GUID=5;");
  env.Reopen();
  TRef<TSong> loaded(TSong::Load(*env.Database, 5));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->Aka, "only aka");
  EXPECT_EQ(loaded->FormatLyrics(), "[*]");
  EXPECT_EQ(loaded->GetDesign(), nullptr);
  // Design 77 was never saved, so loading logs a failure and the song is left without a design.
  EXPECT_EQ(env.LogLines.Lines, std::vector<std::string>{"Loading failed: 77 of class TTheme"});
}

TEST(SongSteps, OrderWithRepeatsForwardAndBySettings) {
  TContentFixture env;
  // Each slide of each order position is one step. The end step sits at position 5, the order
  // length plus 1.
  TRef<TSong> song(NewSong("1r2r", {{2, 1}, {1, 2}, {3, 1}}));
  EXPECT_EQ(Walk(song.Get()), (std::vector<std::string>{"title", "1/0", "R/0", "R/1", "2/0", "R/0", "R/1", "end@5",
                                                         "false@5"}));
  // With FirstOrderPos 1 the walk skips the title step. The setting is put back so the order-step
  // part below starts on the title again.
  env.Settings.FirstOrderPos = 1;
  EXPECT_EQ(Walk(song.Get()),
            (std::vector<std::string>{"1/0", "R/0", "R/1", "2/0", "R/0", "R/1", "end@5", "false@5"}));
  env.Settings.FirstOrderPos = 0;

  // Order steps visit each position on its first slide.
  TRef<TItemControl> control(new TItemControl(song.Get()));
  std::vector<std::string> visits;
  // An OrderStep jumps a whole position and lands on its first slide (verse 0), up to the end
  // position 5.
  while (control->Move(+1, OrderStep))
    visits.push_back(std::to_string(control->OrderPos) + ":" + std::to_string(control->Verse));
  EXPECT_EQ(visits, (std::vector<std::string>{"1:0", "2:0", "3:0", "4:0", "5:0"}));
  EXPECT_EQ(control->OrderPos, 5);
}

TEST(SongSteps, SkipsWhatHasNoSlides) {
  TContentFixture env;
  // 'x' is no label, "?" and Strophe 2 have no slides, so all three are skipped; the end is at 6.
  // An empty order goes from the title straight to end@1.
  TRef<TSong> song(NewSong("1x?r3", {{2, 1}, {1, 1}}));
  EXPECT_EQ(Walk(song.Get()), (std::vector<std::string>{"title", "1/0", "R/0", "end@6", "false@6"}));
  TRef<TSong> empty(NewSong("", {{2, 1}}));
  EXPECT_EQ(Walk(empty.Get()), (std::vector<std::string>{"title", "end@1", "false@1"}));
}

TEST(SongSteps, DaCapoForwardAndExactlyRetracedBackward) {
  TContentFixture env;
  // The first time "|" is reached, the walk jumps back to position 1 with the da capo flag set.
  // With the flag set, the walk goes past the mark on to "2r".
  TRef<TSong> song(NewSong("i1r|2r", {{0, 1}, {2, 1}, {3, 1}, {1, 2}}));
  const std::vector<std::string> forward = {"title", "I/0",  "1/0",  "R/0",  "R/1",  "I/0+", "1/0+",
                                            "R/0+",  "R/1+", "2/0+", "R/0+", "R/1+", "end@7+", "false@7"};
  EXPECT_EQ(Walk(song.Get()), forward);

  // The control is moved to the end before Walk takes it over.
  TItemControl* atEnd = new TItemControl(song.Get());
  while (atEnd->Move(+1, VerseStep)) {
  }
  std::vector<std::string> backward = Walk(song.Get(), -1, atEnd);
  // Going back retraces the forward path exactly. The flag clears at the point where the forward
  // walk set it, and the walk fails at the title with position 0.
  EXPECT_EQ(backward, (std::vector<std::string>{"end@7+", "R/1+", "R/0+", "2/0+", "R/1+", "R/0+", "1/0+", "I/0+",
                                                "R/1", "R/0", "1/0", "I/0", "title", "false@0"}));
}

TEST(SongSteps, VerseStepBackFromAFirstSlideLandsOnThePreviousLabelsLast) {
  TContentFixture env;
  // The state text reads mode|position|da capo|label|verse. Four moves reach Strophe 1's first
  // slide at position 2.
  TRef<TSong> song(NewSong("r1", {{1, 3}, {2, 2}}));
  TRef<TItemControl> c(new TItemControl(song.Get()));
  c->Move(+1, VerseStep);
  c->Move(+1, VerseStep);
  c->Move(+1, VerseStep);
  c->Move(+1, VerseStep);
  ASSERT_EQ(c->StateText(), "0|2|0|2|0");
  EXPECT_TRUE(c->Move(-1, VerseStep));
  // One step back lands on position 1, Refrain, verse 2: the last of its three slides.
  EXPECT_EQ(c->StateText(), "0|1|0|1|2");
}

TEST(SongSteps, LanguageSwitchesInBilingualModes) {
  TContentFixture env;
  TRef<TSong> song(new TSong);
  // Only order text 1 is set, and modes 2 and 3 both walk it. Each "*" flips the language. Mode 2
  // starts in German and mode 3 in English.
  song->SetOrder(1, "1*1r*r");
  song->SetVerses(2, 0, {"de 1"});
  song->SetVerses(2, 1, {"en 1"});
  song->SetVerses(1, 0, {"de r"});
  song->SetVerses(1, 1, {"en r"});
  song->LanguageMode = 2;
  EXPECT_EQ(Walk(song.Get()),
            (std::vector<std::string>{"title", "1/0", "1/0(en)", "R/0(en)", "R/0", "end@7", "false@7"}));
  song->LanguageMode = 3;
  EXPECT_EQ(Walk(song.Get()),
            (std::vector<std::string>{"title(en)", "1/0(en)", "1/0", "R/0", "R/0(en)", "end@7(en)", "false@7"}));

  // Reset brings the control back to the song's own mode.
  TRef<TItemControl> c(new TItemControl(song.Get()));
  // DefaultMode copies the song's LanguageMode. A "*" changes only Mode, and Reset restores Mode
  // from DefaultMode.
  EXPECT_EQ(c->Mode, 3);
  EXPECT_EQ(c->DefaultMode, 3);
  c->Move(+1, VerseStep);
  c->Move(+1, VerseStep);
  EXPECT_EQ(c->Mode, 2);
  c->Reset();
  EXPECT_EQ(c->Mode, 3);
}

TEST(SongSteps, LabelMissingInOneLanguageIsLeftOut) {
  TContentFixture env;
  TRef<TSong> song(NewSong("12", {{2, 1}, {3, 1}}));
  song->SetVerses(2, 1, {"en 1"});
  song->LanguageMode = 1;
  // Mode 1 walks in English only. Strophe 2 has no English slides, so it is left out, and the
  // title and end steps are also English.
  EXPECT_EQ(Walk(song.Get()), (std::vector<std::string>{"title(en)", "1/0(en)", "end@3(en)", "false@3"}));
}

TEST(SongSteps, AnyStateEndsClampedAndAZeroStepEnds) {
  TContentFixture env;
  TRef<TSong> song(NewSong("1r", {{2, 1}, {1, 1}}));
  TRef<TItemControl> c(new TItemControl(song.Get()));
  // Position 900 is beyond the order. Moving forward fails and clamps to the end, which is 3 for
  // "1r".
  ASSERT_TRUE(c->SetStateText("0|900|0|-1|0"));
  EXPECT_FALSE(c->Move(+1, VerseStep));
  EXPECT_EQ(c->OrderPos, 3);
  // Position -40 moving back fails and clamps to the title at 0.
  ASSERT_TRUE(c->SetStateText("0|-40|1|5|-3"));
  EXPECT_FALSE(c->Move(-1, OrderStep));
  EXPECT_EQ(c->OrderPos, 0);
  ASSERT_TRUE(c->SetStateText("0|1|0|2|0"));
  // A zero step on a valid state returns true and leaves the state unchanged.
  EXPECT_TRUE(c->Move(0, OrderStep));
  EXPECT_EQ(c->StateText(), "0|1|0|2|0");
  ASSERT_TRUE(c->SetStateText("5|1|0|-1|0"));
  EXPECT_TRUE(c->Move(0, OrderStep)) << "a mode without an order text rests in place";

  // Two da capo marks in a row, reached without the da capo flag (a song
  // edited under a resting view): the walk ends instead of bouncing for ever.
  song->SetOrder(0, "1||r");
  ASSERT_TRUE(c->SetStateText("0|2|0|-1|0"));
  c->Move(+1, OrderStep);
  EXPECT_GE(c->OrderPos, 0);
  EXPECT_LE(c->OrderPos, 5);
  // The test only asks that the position stays within 0 to 5 and that the step list is not empty.
  EXPECT_FALSE(ItemSteps(*c.Get(), true).empty());
}

TEST(SongDraw, FieldsPerStepTitleDisplayAndInfoMode) {
  TContentFixture env;
  TRef<TSong> song(NewSong("1", {{2, 2}}));
  song->Name = "Song";
  TRef<TRecordingDesign> design(new TRecordingDesign);
  const std::string info = "\"Song\"";
  struct Case {
    int TitleDisplay, InfoMode;
    std::vector<std::pair<int, std::string>> Title, Verse, End;
  };
  // Field 0 is the title, 1 the verse and 3 the info text. TitleDisplay 2 also repeats the title
  // on verse steps. InfoMode 1 moves the info text to the verse steps as well, and InfoMode 2
  // drops it. The end step never draws anything.
  const Case cases[] = {
      {1, 0, {{0, "Song"}, {3, info}}, {{1, "Strophe 1 1"}}, {}},
      {2, 0, {{0, "Song"}, {3, info}}, {{0, "Song"}, {1, "Strophe 1 1"}}, {}},
      {0, 1, {{3, info}}, {{3, info}, {1, "Strophe 1 1"}}, {}},
      {2, 2, {{0, "Song"}}, {{0, "Song"}, {1, "Strophe 1 1"}}, {}},
  };
  for (const Case& k : cases) {
    design->TitleDisplay = k.TitleDisplay;
    env.Settings.SongInfoMode = k.InfoMode;
    TRef<TItemControl> c(new TItemControl(song.Get()));
    design->Calls.clear();
    song->DrawTexts(*c.Get(), design.Get());
    EXPECT_EQ(design->Calls, k.Title) << k.TitleDisplay << "/" << k.InfoMode;
    c->Move(+1, VerseStep);
    design->Calls.clear();
    song->DrawTexts(*c.Get(), design.Get());
    EXPECT_EQ(design->Calls, k.Verse) << k.TitleDisplay << "/" << k.InfoMode;
    // Two more moves go through the second slide and on to the end step, which has no label.
    c->Move(+1, VerseStep);
    c->Move(+1, VerseStep);
    ASSERT_EQ(c->Label, -1);
    design->Calls.clear();
    song->DrawTexts(*c.Get(), design.Get());
    EXPECT_EQ(design->Calls, k.End);
  }
  // A state the song no longer has draws nothing.
  TRef<TItemControl> stale(new TItemControl(song.Get()));
  // Strophe 1 has two slides, so verse 7 does not exist and nothing is drawn.
  stale->SetStateText("0|1|0|2|7");
  design->Calls.clear();
  song->DrawTexts(*stale.Get(), design.Get());
  EXPECT_TRUE(design->Calls.empty());
}

TEST(SongDraw, TitleDisplayFallsBackToTheDefaultDesign) {
  TContentFixture env;
  TRef<TSong> song(NewSong("1", {{2, 1}}));
  auto* fallback = new TRecordingDesign;
  fallback->TitleDisplay = 2;
  // The design used for drawing keeps the default TitleDisplay of a new design. The verse step
  // still draws the title in field 0 first, following the default design's setting of 2.
  env.DefaultDesign.SetTarget(fallback);
  TRef<TRecordingDesign> design(new TRecordingDesign);
  TRef<TItemControl> c(new TItemControl(song.Get()));
  c->Move(+1, VerseStep);
  song->DrawTexts(*c.Get(), design.Get());
  ASSERT_EQ(design->Calls.size(), 2u);
  EXPECT_EQ(design->Calls[0].first, 0);
}
