// Song import: each exchange format read into the song it must give, files
// with faults reported by reason, the library import (duplicates, dry run,
// cancel, nothing half stored) and the round trip through our OpenLyrics export.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <fstream>

#include <sys/stat.h>

#include "TestSupport.h"
#include "content/USong.h"
#include "exchange/USongExport.h"
#include "exchange/USongImport.h"
#include "exchange/USongReaders.h"
#include "exchange/UStarterSongs.h"
#include "exchange/UTextDecode.h"
#include "persistence/UDatabase.h"

using namespace halvyn;

namespace {

// Tests for song import and export. Each test reads song files of many formats through
// ReadSongFile into TSongData, checks the refusal reasons for broken files, and maps headings and
// section names to label keys. It also tests text decoding, runs the library importer
// TSongImporter against a TDatabase, and writes songs back out with ExportSongs and OpenLyricsOf.
// Expectations are written with LF line ends, while stored song text uses CRLF, so Crlf converts
// every expected value before it is compared. Tests on the SongLibrary fixture share a scratch
// folder, and each one opens its own database file there.
std::string Crlf(const std::string& text) { return Replace(text, "\n", "\r\n"); }

// The marked lyrics text of data, the compact form the expectations are written in.
std::string LyricsOf(const TSongData& data) {
  // Going through a TSong lets FormatLyrics produce the marked text. In that text, [R], [1] and so
  // on head each label's slides, a blank line separates the slides, and [*] divides the first
  // language from the second. A case with LanguageMode 1 therefore has its text after [*].
  TRef<TSong> song(NewSongFrom(data));
  return song->FormatLyrics();
}

// One input file, together with everything reading it must give.
struct TImportCase {
  const char* File;
  // Raw file bytes, which may be invalid UTF-8 or hold zero bytes. The UTF-16 case passes an
  // explicit length of 16 so that its embedded zeros are kept.
  std::string Bytes;
  // Without a title in the file, the expected name is the file name without its extension, for
  // example "Großer Gott.txt" gives "Großer Gott".
  const char* Name;
  // Values are written with LF and passed through Crlf before comparison. Authors are joined with
  // ", " and themes with "; ".
  std::vector<std::pair<TSongField, const char*>> Fields; // fields not listed must be empty
  const char* Lyrics;                                      // marked lyrics text, LF line ends
  // One character per sung section: a digit for a verse, r for refrain, b for bridge, o for
  // ending. The case whose verseOrder is "v1 c v2" gives "1r2". In the plain text case the refrain
  // block written twice reuses its label, which gives "1232".
  const char* Order;
  // Only the two-language case has a non-empty value here; every other case expects "".
  const char* MultiOrder;
  // In these cases 0 or 1 marks the single language and 2 marks the file with two languages.
  int LanguageMode;
};

// The table is built once on first call and returned by reference to every caller.
const std::vector<TImportCase>& ImportCases() {
  // Among the case features: a duplicate author listed once, chord and comment markup dropped from
  // lines, and a 0.8 file without verseOrder whose order follows the labels (v1, p and q7 become
  // 1, 2, 3, then b and o). Also: separator characters splitting lines and slides, directives for
  // verse, chorus and repeat, and a footer parsed into author, year, publisher and number. Four
  // cases each test one text encoding.
  static const std::vector<TImportCase> cases = {
      {"openlyrics09.xml",
       R"(<?xml version="1.0" encoding="UTF-8"?>
<song xmlns="http://openlyrics.info/namespace/2009/song" version="0.9">
  <properties>
    <titles><title lang="de">Nun danket alle Gott</title><title lang="en">Now Thank We All Our God</title></titles>
    <authors>
      <author type="words">Martin Rinckart</author>
      <author type="music">Johann Crüger</author>
      <author type="words">Martin Rinckart</author>
      <author type="translation" lang="en">Catherine Winkworth</author>
    </authors>
    <copyright>1636 Public Domain</copyright>
    <ccliNo>0815</ccliNo>
    <verseOrder>v1 c v2</verseOrder>
    <songbooks><songbook name="EG" entry="321"/></songbooks>
    <themes><theme>Dank</theme><theme lang="en">Thanks</theme></themes>
    <comments><comment>Zum Erntedank</comment></comments>
    <tempo type="bpm">90</tempo>
  </properties>
  <lyrics>
    <verse name="v1" lang="de"><lines><chord name="G"/>Nun danket <chord name="D">al</chord>le Gott<br/>mit Herzen,<comment>leise</comment> Mund und Händen</lines></verse>
    <verse name="c" lang="de"><lines>Refrain eins</lines><lines>Refrain zwei</lines></verse>
    <verse name="v2" lang="de"><lines>Der ewig reiche Gott</lines></verse>
    <verse name="v1" lang="en"><lines>Now thank we all our God<br/>
        with heart and hands and voices</lines></verse>
  </lyrics>
</song>)",
       "Nun danket alle Gott",
       {{FieldAka, "Now Thank We All Our God"},
        {FieldAuthors, "Martin Rinckart, Johann Crüger"},
        {FieldTranslator, "Catherine Winkworth"},
        {FieldYear, "1636"},
        {FieldPublisher, "Public Domain"},
        {FieldCCLI, "0815"},
        {FieldSource, "EG 321"},
        {FieldGenre, "Dank; Thanks"},
        {FieldComment, "Zum Erntedank"}},
       "[R]\nRefrain eins\n\nRefrain zwei\n\n[1]\nNun danket alle Gott\nmit Herzen, Mund und Händen\n\n[2]\nDer ewig "
       "reiche Gott\n\n[*]\n\n[1]\nNow thank we all our God\nwith heart and hands and voices",
       "1r2", "1*1*r*r*2*2*", 2},
      // 0.8: <line> elements, no lang; a pre-chorus beside a bridge, an
      // unknown name and an ending; no verseOrder.
      {"openlyrics08.xml",
       R"(<?xml version="1.0" encoding="UTF-8"?>
<song xmlns="http://openlyrics.info/namespace/2009/song" version="0.8">
  <properties><titles><title>Amazing Grace</title></titles><authors><author>John Newton</author></authors></properties>
  <lyrics>
    <verse name="v1"><lines><line>Amazing grace, how sweet the sound</line><line>that saved a wretch like me</line></lines></verse>
    <verse name="p"><lines><line>the pre-chorus</line></lines></verse>
    <verse name="b"><lines><line>the bridge</line></lines></verse>
    <verse name="q7"><lines><line>an unknown part</line></lines></verse>
    <verse name="e"><lines><line>the end</line></lines></verse>
  </lyrics>
</song>)",
       "Amazing Grace",
       {{FieldAuthors, "John Newton"}},
       "[*]\n\n[1]\nAmazing grace, how sweet the sound\nthat saved a wretch like me\n\n[2]\nthe pre-chorus\n\n[3]\nan "
       "unknown part\n\n[B]\nthe bridge\n\n[O]\nthe end",
       "123bo", "", 1},
      {"opensong",
       R"(<?xml version="1.0" encoding="UTF-8"?>
<song>
  <title>Lobe den Herren</title>
  <author>Joachim Neander</author>
  <copyright>1680</copyright>
  <presentation>V1 V2 C V1</presentation>
  <hymn_number>EG 317</hymn_number>
  <theme>Lob</theme>
  <lyrics>;Kommentar
[V]
.D       A
1 Lobe den Herren, den mächtigen König der Ehren,|meine geliebete Seele
2 Lobe den Herren, der alles so herrlich regieret
[C]
 Kommet zuhauf||Psalter und Harfe
</lyrics>
</song>)",
       "Lobe den Herren",
       {{FieldAuthors, "Joachim Neander"}, {FieldYear, "1680"}, {FieldSource, "EG 317"}, {FieldGenre, "Lob"}},
       "[R]\nKommet zuhauf\n\nPsalter und Harfe\n\n[1]\nLobe den Herren, den mächtigen König der Ehren,\nmeine geliebete "
       "Seele\n\n[2]\nLobe den Herren, der alles so herrlich regieret\n\n[*]",
       "12r1", "", 0},
      {"song.cho",
       "{title: Stille Nacht}\n{subtitle: Weihnachtslied}\n{artist: Joseph Mohr}\n{composer: Franz Xaver Gruber}\n"
       "{copyright: 1818 Public Domain}\n{ccli: 1234}\n# a remark\n{sov: Strophe 1}\n[G]Stille Nacht, [D]heilige "
       "Nacht\nAlles schläft\n\neinsam wacht\n{eov}\n{comment: Refrain zweimal}\n{soc}\nHalleluja\n{eoc}\n{sov}\nStille "
       "Nacht, zweite Strophe\n{eov}\n{chorus}\n{start_of_tab}\ne|---3---\n{end_of_tab}\n",
       "Stille Nacht",
       {{FieldAka, "Weihnachtslied"},
        {FieldAuthors, "Joseph Mohr, Franz Xaver Gruber"},
        {FieldYear, "1818"},
        {FieldPublisher, "Public Domain"},
        {FieldCCLI, "1234"}},
       "[R]\nHalleluja\n\n[1]\nStille Nacht, heilige Nacht\nAlles schläft\n\neinsam wacht\n\n[2]\nStille Nacht, zweite "
       "Strophe\n\n[*]",
       "1r2r", "", 0},
      {"songselect.txt",
       "Holy Holy Holy\n\nVerse 1\nHoly, holy, holy! Lord God Almighty!\nEarly in the morning\n\nChorus\nHoly, holy, "
       "holy!\n\nVerse 2\nHoly, holy, holy! All the saints adore thee\n\nCCLI Song # 1156\nReginald Heber | John "
       "Bacchus Dykes\n© 1826 Public Domain\nFor use solely with the SongSelect® Terms of Use. All rights reserved. "
       "www.ccli.com\nCCLI License # 999\n",
       "Holy Holy Holy",
       {{FieldAuthors, "Reginald Heber, John Bacchus Dykes"},
        {FieldYear, "1826"},
        {FieldPublisher, "Public Domain"},
        {FieldCCLI, "1156"}},
       "[*]\n\n[R]\nHoly, holy, holy!\n\n[1]\nHoly, holy, holy! Lord God Almighty!\nEarly in the morning\n\n[2]\nHoly, "
       "holy, holy! All the saints adore thee",
       "1r2r", "", 1},
      {"import.usr",
       "[File]\nType=SongSelect Import File\nVersion=3.0\n[S A22025]\nTitle=Amazing Grace\nAuthor=John Newton | "
       "Edwin Othello Excell\nCopyright=Public Domain\nAdmin=Nobody\nThemes=Grace/tSalvation\nKeys=G\nFields=Verse "
       "1/tVerse 2\nWords=Amazing grace how sweet the sound/nThat saved a wretch like me/t'Twas grace that taught my "
       "heart to fear/t\n",
       "Amazing Grace",
       {{FieldAuthors, "John Newton, Edwin Othello Excell"},
        {FieldPublisher, "Public Domain"},
        {FieldAdministrator, "Nobody"},
        {FieldGenre, "Grace; Salvation"},
        {FieldCCLI, "22025"}},
       "[*]\n\n[1]\nAmazing grace how sweet the sound\nThat saved a wretch like me\n\n[2]\n'Twas grace that taught my "
       "heart to fear",
       "12", "", 1},
      // Plain text: the title line, a refrain written out twice (sung twice,
      // stored once), tabs and trailing blanks, a line starting with "[".
      {"plain.txt",
       "Mein Lied\r\n\r\nErste Zeile der Strophe  \r\nzweite\tZeile\r\n\r\nKehrvers, der wiederkommt\r\n\r\n[zweite] "
       "Strophe\r\n\r\nKehrvers, der wiederkommt\r\n",
       "Mein Lied", {},
       "[1]\nErste Zeile der Strophe\nzweite Zeile\n\n[2]\nKehrvers, der wiederkommt\n\n[3]\n(zweite] Strophe\n\n[*]",
       "1232", "", 0},
      // No title line: the name is the file's; Windows-1252 bytes.
      {"Großer Gott.txt", "Gro\xDF" "er Gott, wir loben dich,\nHerr, wir preisen deine St\xE4rke.\n",
       "Großer Gott", {},
       "[1]\nGroßer Gott, wir loben dich,\nHerr, wir preisen deine Stärke.\n\n[*]", "1", "", 0},
      // UTF-16 with byte order mark, a heading in brackets.
      {"utf16.txt",
       std::string("\xFF\xFE[\0C\0]\0\n\0H\0i\0\n\0", 16), "utf16", {}, "[R]\nHi\n\n[*]", "r", "", 0},
      // A file that says UTF-8 but is Windows-1252 (the umlaut byte alone).
      {"falsch kodiert.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><song xmlns=\"http://openlyrics.info/namespace/2009/song\">"
       "<properties><titles><title>Sch\xF6ner Tag</title></titles></properties><lyrics><verse name=\"v1\">"
       "<lines>Gr\xFC\xDF Gott</lines></verse></lyrics></song>",
       "Schöner Tag", {}, "[1]\nGrüß Gott\n\n[*]", "1", "", 0},
      // A second byte order mark inside the text is no character of the song.
      {"zwei Marken.txt", "\xEF\xBB\xBF\xEF\xBB\xBFHallo \xEF\xBB\xBFWelt\n", "zwei Marken", {},
       "[1]\nHallo Welt\n\n[*]", "1", "", 0},
      // Latin-1 as declared.
      {"latin1.xml",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><song xmlns=\"http://openlyrics.info/namespace/2009/song\">"
       "<properties><titles><title>M\xE4rz</title></titles></properties><lyrics><verse name=\"v1\" lang=\"de\">"
       "<lines>Gr\xFC\xDF Gott</lines></verse></lyrics></song>",
       "März", {}, "[1]\nGrüß Gott\n\n[*]", "1", "", 0},
      // No title element: the file's name.
      {"ohne Titel.xml",
       "<song xmlns=\"http://openlyrics.info/namespace/2009/song\"><properties/><lyrics><verse name=\"c\" "
       "lang=\"de\"><lines>Halleluja</lines></verse></lyrics></song>",
       "ohne Titel", {}, "[R]\nHalleluja\n\n[*]", "r", "", 0},
  };
  return cases;
}

// For every case, each check sits under a trace named after the file so that a failure names its
// case.
TEST(SongImport, EachFormatGivesTheStoredSong) {
  for (const TImportCase& c : ImportCases()) {
    SCOPED_TRACE(c.File);
    // The file name matters, because it selects the reader and supplies the name when the file has
    // none.
    const TReadResult read = ReadSongFile(c.Bytes, c.File);
    ASSERT_TRUE(read.Ok) << read.Reason;
    EXPECT_EQ(read.Song.Name, c.Name);
    // Every field index is checked, not only the listed ones, so a reader that fills an extra
    // field fails here.
    for (int field = 0; field < FieldCount; ++field) {
      std::string expected;
      // Fields not listed keep the empty expectation. If a field were listed twice, the last value
      // would win.
      for (const auto& [index, value] : c.Fields)
        if (index == field)
          expected = Crlf(value);
      EXPECT_EQ(read.Song.Fields[static_cast<size_t>(field)], expected) << "field " << field;
    }
    // Comparing the formatted text checks labels, slide breaks and languages in one string.
    EXPECT_EQ(LyricsOf(read.Song), Crlf(c.Lyrics));
    EXPECT_EQ(read.Song.Order, c.Order);
    EXPECT_EQ(read.Song.MultiOrder, c.MultiOrder);
    EXPECT_EQ(read.Song.LanguageMode, c.LanguageMode);
    // What we read, we write so that it reads back the same.
    const TReadResult again = ReadSongFile(OpenLyricsOf(read.Song), "again.xml");
    ASSERT_TRUE(again.Ok) << again.Reason;
    // The whole song must compare equal, including its name. Because the re-read file is called
    // "again.xml", a name that first came from a file name must now be carried inside the exported
    // document.
    EXPECT_EQ(again.Song, read.Song);
  }
}

// Each broken file must be refused, with a reason that contains a fixed substring.
TEST(SongImport, FaultyFilesAreRefusedWithTheirReason) {
  // A marker is written to a temporary file that the external-entity case points at. The check at
  // the end of the loop proves the marker never reaches a reason.
  const std::string secret = "TOPSECRET-CONTENT";
  const std::string secretFile = (std::filesystem::temp_directory_path() / "halvyn-secret.txt").string();
  std::ofstream(secretFile) << secret;
  // Binary bytes in a file named .xml. The explicit length 29 keeps the embedded zero bytes, and
  // 200 zeros follow.
  const std::string png = std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0", 29) +
                          std::string(200, '\0');
  // Worked size for the nested-entity case: &c; would expand to 8 × 8 × 10 = 640 characters. The
  // expected reason "DTD" shows that the document type declaration is refused as a whole rather
  // than expanded.
  const struct {
    const char* File;
    std::string Bytes;
    const char* Reason;
  } cases[] = {
      {"empty.txt", "", "leere Datei"},
      {"blanks.cho", " \r\n\t\r\n", "leere Datei"},
      {"picture.xml", png, "Binärdaten"},
      {"external entity.xml",
       "<?xml version=\"1.0\"?><!DOCTYPE song [<!ENTITY xxe SYSTEM \"file://" + secretFile +
           "\">]><song xmlns=\"http://openlyrics.info/namespace/2009/song\"><properties><titles><title>&xxe;</title>"
           "</titles></properties><lyrics><verse name=\"v1\"><lines>&xxe;</lines></verse></lyrics></song>",
       "DTD"},
      {"laughs.xml",
       "<?xml version=\"1.0\"?><!DOCTYPE song [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><song><title>&c;</title><lyrics>&c;</lyrics></song>",
       "DTD"},
      {"undeclared entity.xml", "<song><title>&xxe;</title><lyrics> a</lyrics></song>", "XML-Fehler"},
      {"cut off.xml",
       "<song xmlns=\"http://openlyrics.info/namespace/2009/song\"><properties><titles><title>A</title></titles>"
       "</properties><lyrics><verse name=\"v1\"><lines>complete verse</lines></verse><verse name=\"v2\"><lin",
       "unvollständig"},
      {"other.xml", "<html><body>hi</body></html>", "Wurzelelement <html>"},
      {"no text.xml",
       "<song xmlns=\"http://openlyrics.info/namespace/2009/song\"><properties><titles><title>Nur ein "
       "Titel</title></titles></properties><lyrics/></song>",
       "kein Liedtext"},
      {"only directives.cho", "{title: X}\n{soc}\n{eoc}\n", "kein Liedtext"},
      {"huge.txt", std::string(20 * 1024 * 1024, 'a'), "zu groß"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    const TReadResult read = ReadSongFile(c.Bytes, c.File);
    EXPECT_FALSE(read.Ok);
    // Reasons are German text. Matching a substring lets them carry extra detail, such as a line
    // number.
    EXPECT_NE(read.Reason.find(c.Reason), std::string::npos) << read.Reason;
    EXPECT_EQ(read.Reason.find(secret), std::string::npos);
  }
  // The loop only uses EXPECT, which never returns early, so the temporary file is removed after
  // every case.
  std::filesystem::remove(secretFile);
}

// A heading becomes a key made of a letter and a number. With no number, the number is 1
// ("Pre-Chorus" gives p1). Unknown words become x plus the lowercased word ("Tag" gives xtag). A
// bare "V3", an ordinary lyric line, a three-digit verse number and the empty string give no key.
TEST(SongImport, HeadingsAndSectionNames) {
  const struct {
    const char* Text;
    const char* Key; // "" for no heading
  } headings[] = {{"Verse 1", "v1"},   {"Strophe 2:", "v2"},  {"[Chorus]", "c1"},    {"Refrain 2", "c2"},
                  {"Pre-Chorus", "p1"}, {"Bridge", "b1"},     {"Ende", "o1"},        {"(Intro)", "i1"},
                  {"Tag", "xtag"},     {"[V3]", "v3"},        {"Vers", "xvers"},     {"V3", ""},
                  {"Amazing grace", ""}, {"Verse 123", ""},   {"", ""}};
  for (const auto& h : headings) {
    const auto key = SectionKeyOfHeading(h.Text);
    // SectionKeyOfHeading returns an optional; having no key is compared as "".
    EXPECT_EQ(key ? *key : std::string(), h.Key) << h.Text;
  }
  // Names found inside files. Leading zeros are dropped ("V01" gives v1), a letter suffix is
  // ignored ("v1a" gives v1), and "e" maps to o1. A name that cannot be a verse number keeps its
  // text behind x ("v0" gives xv0, "v1.5" gives xv1.5).
  const struct {
    const char* Name;
    const char* Key;
  } names[] = {{"v1", "v1"}, {"V01", "v1"}, {"c", "c1"}, {"C2", "c2"}, {"e", "o1"}, {"v1a", "v1"},
               {"p", "p1"},  {"v0", "xv0"}, {"q", "xq"}, {"v1.5", "xv1.5"}};
  for (const auto& n : names)
    EXPECT_EQ(SectionKeyOfName(n.Name), n.Key) << n.Name;
}

// Twelve verses are more than the verse labels hold, and none of their text may be lost.
TEST(SongImport, TooManySectionsKeepAllTheirText) {
  TParsedSong parsed;
  for (int i = 1; i <= 12; ++i)
    parsed.Sections.push_back({"v" + std::to_string(i), 0, {"verse " + std::to_string(i)}});
  TSongData song;
  std::string reason;
  // The string "x" is the file name, and the reason is an output parameter that is filled only on
  // failure.
  ASSERT_TRUE(FinishSong(parsed, "x", song, reason));
  // Verses 10 to 12 find Bridge and Refrain 2 free, the last shares Strophe 9.
  EXPECT_EQ(song.Verses[11][0], TAoS{"verse 10"});
  EXPECT_EQ(song.Verses[12][0], TAoS{"verse 11"});
  // Verse 12 ends up as a second slide in the slot that already holds verse 9.
  EXPECT_EQ(song.Verses[10][0], (TAoS{"verse 9", "verse 12"}));
}

// Files of many parts stay quick to read and lose no text: blocks beyond
// the labels share the last verse, repeated descriptive entries stop growing.
TEST(SongImport, LargeFilesOfManyPartsKeepTheirText) {
  // The first block becomes the name, and each of the 100000 numbered blocks after it is one
  // slide.
  std::string blocks = "Viele Teile\n\n";
  for (int i = 0; i < 100000; ++i)
    blocks += std::to_string(i) + "\n\n";
  const TReadResult read = ReadSongFile(blocks, "viele.txt");
  ASSERT_TRUE(read.Ok) << read.Reason;
  EXPECT_EQ(read.Song.Name, "Viele Teile");
  // Slides of both languages are summed over every label. A total of exactly 100000 means no block
  // was dropped or merged.
  size_t slides = 0;
  for (const auto& label : read.Song.Verses)
    slides += label[0].size() + label[1].size();
  EXPECT_EQ(slides, 100000u);
  // The last block lands in label 10, the slot that overflow shares, as in the test above.
  EXPECT_EQ(read.Song.Verses[10][0].back(), "99999");

  // There are 30000 author directives; each one adds an entry unless a length cap stops the field
  // growing.
  std::string directives;
  for (int i = 0; i < 30000; ++i)
    directives += "{artist: Verfasser " + std::to_string(i) + "}\n";
  const TReadResult authors = ReadSongFile(directives + "Text\n", "viele.cho");
  ASSERT_TRUE(authors.Ok) << authors.Reason;
  // The cap keeps the joined authors field at most 2100 bytes.
  EXPECT_LE(authors.Song.Fields[FieldAuthors].size(), 2100u);
  // rfind with position 0 is a prefix test: the first entries are kept, in file order.
  EXPECT_EQ(authors.Song.Fields[FieldAuthors].rfind("Verfasser 0, Verfasser 1, ", 0), 0u);
}

// Decoding must pick the encoding named in each case and end every line with CRLF: a lone LF or a
// lone CR becomes CRLF. Bytes that are not valid UTF-8 fall back to Windows-1252.
TEST(SongImport, DecodingPicksTheEncoding) {
  const struct {
    std::string Bytes;
    std::string Text;
    TTextEncoding Encoding;
  } cases[] = {
      {"\xEF\xBB\xBF" "a\xC3\xA4\n", "a\xC3\xA4\r\n", TTextEncoding::Utf8Bom},
      {"a\xC3\xA4\r\nb\rc", "a\xC3\xA4\r\nb\r\nc", TTextEncoding::Utf8},
      {std::string("\xFE\xFF\0a\0\xE4\xD8\x3D\xDE\x00", 10), "a\xC3\xA4\xF0\x9F\x98\x80", TTextEncoding::Utf16BE},
      {"\x80 \xE4\x81", "\xE2\x82\xAC \xC3\xA4\xEF\xBF\xBD", TTextEncoding::Windows1252},
      {"\xC0\xAF", "\xC3\x80\xC2\xAF", TTextEncoding::Windows1252}, // an overlong form is no UTF-8
  };
  // None of these inputs may be classed as binary.
  for (const auto& c : cases) {
    const TDecodedText decoded = DecodeText(c.Bytes);
    EXPECT_EQ(decoded.Text, c.Text);
    EXPECT_EQ(decoded.Encoding, c.Encoding);
    EXPECT_FALSE(decoded.Binary);
  }
}

// A library file with a few songs in a scratch folder.
struct SongLibrary : ::testing::Test {
  test::TTempDir Dir;
  test::TCapturedLog Log;
  test::TCapturedMessages Messages;
  // Creates the named subfolder of the scratch directory and returns its path.
  std::string Folder(const std::string& name) {
    std::filesystem::create_directories(Dir.Path / name);
    return (Dir.Path / name).string();
  }
  // Parent folders are created first, so that paths like "sub/b.cho" can be written. Binary mode
  // writes the bytes without newline translation.
  void Write(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Counts stored songs directly in the Items table, independent of the importer's own summary.
  int SongRows(TDatabase& db) {
    TStatement statement = db.Prepare("SELECT COUNT(*) FROM Items WHERE Kind='TSong';");
    // Gives -1 when the query yields no row, so that a failed query cannot pass for 0.
    const int count = db.Step(statement) ? static_cast<int>(db.ColumnInt64(statement, 0)) : -1;
    db.Finalize(statement);
    return count;
  }
};

// The folder walk goes into subfolders (b.cho is imported). Of the files it does not import, only
// leer.xml is listed as unreadable; the .jpg file and the dot file are neither imported nor
// listed.
TEST_F(SongLibrary, FolderImportSkipsDuplicatesAndNamesUnreadableFiles) {
  const std::string in = Folder("in");
  Write(in + "/a.txt", "Lied A\n\nText A\n");
  Write(in + "/sub/b.cho", "{title: Lied B}\nText B\n");
  Write(in + "/sub/leer.xml", "");
  Write(in + "/bild.jpg", "\xFF\xD8\xFF");
  Write(in + "/.versteckt.txt", "Lied C\n\nText C\n");
  TDatabase db(Dir.File("DB.db"));

  TSongImporter importer(db);
  const TImportSummary first = importer.Run({in});
  // Lines in the summary end with CRLF, and each unreadable file is named only by its file name,
  // followed by its reason.
  EXPECT_EQ(first.Text(), "2 Lieder importiert, 0 übersprungen (schon vorhanden), 1 Datei nicht lesbar:\r\n"
                          "leer.xml: leere Datei");
  EXPECT_EQ(SongRows(db), 2);
  // The first GUID belongs to a.txt, so ImportedGUIDs follows the order in which files were read.
  TRef<TSong> a(TSong::Load(db, first.ImportedGUIDs.at(0)));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Name, "Lied A");

  // Again, with a new importer over the same library: everything is there.
  TSongImporter again(db);
  // A fresh importer still finds both songs, so duplicates are detected from the database content.
  // A path that does not exist is reported as "nicht gefunden".
  const TImportSummary second = again.Run({in + "/a.txt", in + "/sub/b.cho", in + "/fehlt.txt"});
  EXPECT_EQ(second.Text(), "0 Lieder importiert, 2 übersprungen (schon vorhanden), 1 Datei nicht lesbar:\r\n"
                           "fehlt.txt: nicht gefunden");
  EXPECT_EQ(SongRows(db), 2);

  // The operator wants them again: they become new songs.
  TSongImporter forced(db);
  // With ImportDuplicates set, a song already in the library is stored again as a new row, which
  // makes 3 rows in total.
  forced.ImportDuplicates = true;
  EXPECT_EQ(forced.Run({in + "/a.txt"}).Imported, 1);
  EXPECT_EQ(SongRows(db), 3);
}

TEST_F(SongLibrary, DryRunAndCancelStoreNothingMore) {
  const std::string in = Folder("in");
  for (int i = 1; i <= 3; ++i)
    Write(in + "/" + std::to_string(i) + ".txt", "Lied " + std::to_string(i) + "\n\nText\n");
  TDatabase db(Dir.File("DB.db"));

  // A dry run reads and checks every file, but stores none of them.
  TSongImporter dry(db);
  dry.DryRun = true;
  const TImportSummary checked = dry.Run({in});
  // The summary says "lesbar" instead of "importiert", and nothing is listed as unreadable.
  EXPECT_EQ(checked.Text(), "3 Lieder lesbar, 0 übersprungen (schon vorhanden)");
  EXPECT_EQ(SongRows(db), 0);

  TSongImporter cancelled(db);
  std::vector<std::string> seen;
  // The callback runs before each file with the number already done. Returning false stops the run
  // before the next file.
  cancelled.OnProgress = [&](int done, int total, const std::string& file) {
    seen.push_back(std::to_string(done) + "/" + std::to_string(total));
    // Trace: at "0/3" it returns true and file 1 is stored; at "1/3" it returns false, so files 2
    // and 3 are never read.
    return done < 1;
  };
  const TImportSummary summary = cancelled.Run({in});
  EXPECT_EQ(seen, (std::vector<std::string>{"0/3", "1/3"}));
  EXPECT_TRUE(summary.Cancelled);
  // The cancel note is added to the summary after a CRLF, and it gives the counts from the trace
  // above.
  EXPECT_EQ(summary.Text(), "1 Lied importiert, 0 übersprungen (schon vorhanden)\r\nAbgebrochen nach 1 von 3 Dateien.");
  EXPECT_EQ(SongRows(db), 1);
}

TEST_F(SongLibrary, AFileThatBreaksOffStoresNothing) {
  // Two complete verses, then the file ends inside the third.
  const std::string path = Dir.File("cut.xml");
  Write(path, "<song xmlns=\"http://openlyrics.info/namespace/2009/song\"><properties><titles><title>A</title>"
              "</titles></properties><lyrics><verse name=\"v1\"><lines>one</lines></verse><verse name=\"v2\">"
              "<lines>two</lines></verse><verse name=\"v3\"><lines>thr");
  // One byte more than the size limit allows.
  Write(Dir.File("big.txt"), std::string(MaxSongFileSize + 1, 'x'));
  // A named pipe blocks a reader until a writer opens it, so it must be refused as not a regular
  // file.
  ASSERT_EQ(mkfifo(Dir.File("pipe.txt").c_str(), 0600), 0);
  TDatabase db(Dir.File("DB.db"));
  TSongImporter importer(db);
  // Three paths, all refused, so no song is stored.
  const TImportSummary summary = importer.Run({path, Dir.File("big.txt"), Dir.File("pipe.txt")});
  EXPECT_EQ(summary.Imported, 0);
  ASSERT_EQ(summary.Unreadable.size(), 3u);
  // The pipe is named while the files are collected, before the others are read.
  EXPECT_EQ(summary.Unreadable[0].second, "keine gewöhnliche Datei");
  EXPECT_NE(summary.Unreadable[1].second.find("XML-Fehler in Zeile 1"), std::string::npos);
  EXPECT_NE(summary.Unreadable[2].second.find("zu groß"), std::string::npos);
  // The two complete verses of the truncated file are not stored on their own.
  EXPECT_EQ(SongRows(db), 0);
}

TEST_F(SongLibrary, AFailedStoreIsReportedNotCounted) {
  // A database whose Save always fails, while everything else works normally.
  struct TFailingDatabase : TDatabase {
    using TDatabase::TDatabase;
    // Because Save returns false, the importer must report the file instead of counting it as
    // imported.
    bool Save(TCacheable*) override { return false; }
  };
  Write(Dir.File("a.txt"), "Lied A\n\nText A\n");
  TFailingDatabase db(Dir.File("DB.db"));
  TSongImporter importer(db);
  const TImportSummary summary = importer.Run({Dir.File("a.txt")});
  EXPECT_EQ(summary.Imported, 0);
  EXPECT_EQ(summary.Text(), "0 Lieder importiert, 0 übersprungen (schon vorhanden), 1 Datei nicht lesbar:\r\n"
                            "a.txt: konnte nicht gespeichert werden (siehe Protokoll)");
}

// A song with every field, both languages, and orders OpenLyrics has no
// words for (language switches, da capo, characters that are no label).
TSongData FullSong() {
  TSongData song;
  song.Name = "Ein feste Burg";
  // Eleven fields, in field index order, with &, <, >, quotes and a CRLF, all of which the XML
  // writer must escape and the reader restore.
  song.Fields = {"A mighty fortress", "Martin Luther", "Frederick H. Hedge", "1529", "Verlag & Söhne",
                 "Verwaltung <GmbH>", "EG 362", "Ps 46", "42", "Reformation", "Zeile eins\r\nZeile \"zwei\""};
  song.LanguageMode = 3;
  // The characters "|", "?" and "x" have no OpenLyrics section name, so the export must carry this
  // order some other way for it to read back equal.
  song.Order = "i1r|2r?x";
  song.MultiOrder = "1*1r*r";
  song.Verses[0][0] = {"Vorspiel"};
  // Leading, trailing and doubled spaces must survive the round trip.
  song.Verses[1][0] = {"Ein feste Burg\r\nist unser Gott", "  eingerückt  mit  Lücken"};
  song.Verses[2][1] = {"A mighty fortress"};
  song.Verses[3][0] = {"Und wenn die Welt"};
  // The second language of one label is filled in and holds characters that must be escaped.
  song.Verses[12][1] = {"second refrain & <more>"};
  song.Verses[13][0] = {"Amen"};
  return song;
}

TEST(SongExport, ExportThenImportGivesTheSameSong) {
  TSongData original = FullSong();
  const std::string document = OpenLyricsOf(original, "2026-01-01T00:00:00");
  const TReadResult read = ReadSongFile(document, "x.xml");
  ASSERT_TRUE(read.Ok) << read.Reason;
  // Equality covers everything, including LanguageMode 3 and both order strings.
  EXPECT_EQ(read.Song, original);

  // Another program changed the verseOrder: its order wins over ours.
  std::string edited = Replace(document, "<verseOrder>i v1 c v2 c</verseOrder>", "<verseOrder>v2 c</verseOrder>");
  ASSERT_NE(edited, document);
  // When the verseOrder differs from the one the export would write, it is read as is: "v2 c"
  // gives "2r".
  EXPECT_EQ(ReadSongFile(edited, "x.xml").Song.Order, "2r");
}

// Path separators, characters not allowed in file names and control characters become "_", leading
// dots are dropped, and a blank name becomes "Lied". For example, "../../etc/passwd" becomes
// ".._.._etc_passwd" and then loses its leading dots.
TEST(SongExport, SafeFileNames) {
  const struct {
    std::string Name, File;
  } cases[] = {{"Großer Gott, wir loben dich", "Großer Gott, wir loben dich"},
               {"../../etc/passwd", "_.._etc_passwd"},
               {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
               {".hidden", "hidden"},
               {"  ", "Lied"},
               {"", "Lied"},
               {std::string("tab\there\x01"), "tab_here_"},
               {std::string(119, 'a') + "\xC3\xA4", std::string(119, 'a')}};
  // The last case has 121 bytes and is cut to 119. The two-byte character is dropped whole rather
  // than split.
  for (const auto& c : cases)
    EXPECT_EQ(SafeFileName(c.Name), c.File) << c.Name;
}

TEST_F(SongLibrary, ExportWritesOneFilePerSongAndNeverOverwrites) {
  TDatabase db(Dir.File("DB.db"));
  std::vector<int64_t> guids;
  // The two songs with equal names test how name clashes are handled, and "a/b" tests separator
  // replacement.
  for (const char* name : {"Gleich", "Gleich", "a/b"}) {
    TSongData data = FullSong();
    data.Name = name;
    TRef<TSong> song(NewSongFrom(data));
    ASSERT_TRUE(db.Save(song.Get()));
    guids.push_back(song->GUID);
  }
  const std::string out = Folder("out");
  // An empty GUID list exports every song in the library, which here is three files.
  const TExportResult result = ExportSongs(db, out, {});
  EXPECT_TRUE(result.Failures.empty());
  const QStringList files = QDir(QString::fromStdString(out)).entryList(QDir::Files, QDir::Name);
  // The second "Gleich" gets the suffix " (2)" rather than overwriting the first file.
  EXPECT_EQ(files, (QStringList{"Gleich (2).xml", "Gleich.xml", "a_b.xml"}));
  EXPECT_EQ(result.Summary(out), "3 Lieder exportiert nach " + out);

  // Exported again with one unknown GUID: new names, nothing lost, the unknown one named.
  const TExportResult second = ExportSongs(db, out, {guids[2], 12345});
  // Four files in total: a_b.xml was kept, and the new file sits beside it.
  EXPECT_EQ(QDir(QString::fromStdString(out)).entryList(QDir::Files).size(), 4);
  ASSERT_EQ(second.Failures.size(), 1u);
  EXPECT_EQ(second.Summary(out), "1 Lied exportiert nach " + out + "\r\n1 Lied nicht exportiert:\r\n12345: kein Lied in "
                                 "der Bibliothek");
}

// Every starter song is imported, exported and imported again into a second library, and must come
// back unchanged.
TEST_F(SongLibrary, EveryStarterSongSurvivesExportAndImport) {
  const std::string folder = StarterSongFolder();
  ASSERT_FALSE(folder.empty());
  const QStringList files = QDir(QString::fromStdString(folder)).entryList({"*.xml"}, QDir::Files, QDir::Name);
  // This is at least a check that the starter folder is not nearly empty.
  EXPECT_GE(files.size(), 20);
  TDatabase first(Dir.File("first.db"));
  TSongImporter importer(first);
  const TImportSummary imported = importer.Run({folder});
  EXPECT_EQ(imported.Imported, files.size()) << imported.Text();
  EXPECT_TRUE(imported.Unreadable.empty()) << imported.Text();

  const std::string out = Folder("out");
  const TExportResult exported = ExportSongs(first, out, imported.ImportedGUIDs);
  ASSERT_EQ(exported.Written.size(), imported.ImportedGUIDs.size());
  TDatabase second(Dir.File("second.db"));
  TSongImporter reimporter(second);
  const TImportSummary back = reimporter.Run({out});
  ASSERT_EQ(back.Imported, imported.Imported) << back.Text();

  bool bilingual = false, german = false, english = false;
  for (const int64_t guid : imported.ImportedGUIDs) {
    TRef<TSong> before(TSong::Load(first, guid));
    ASSERT_TRUE(before);
    // The copy is looked up by its name in the second library.
    const int64_t after = second.FindByName(before->Name, "TSong");
    TRef<TSong> copy(TSong::Load(second, after));
    ASSERT_TRUE(copy) << before->Name;
    EXPECT_EQ(SongDataOf(*copy.Get()), SongDataOf(*before.Get())) << before->Name;
    // Every starter song names its authors and year and can be sung.
    EXPECT_FALSE(before->Authors.empty()) << before->Name;
    EXPECT_FALSE(before->Year.empty()) << before->Name;
    // The order selected by LanguageMode / 2 must not be empty.
    EXPECT_FALSE(before->GetOrder(before->LanguageMode / 2).empty()) << before->Name;
    bilingual = bilingual || before->LanguageMode >= 2;
    german = german || before->LanguageMode % 2 == 0;
    english = english || before->LanguageMode % 2 == 1;
  }
  // The set must hold at least one song with two languages, one with an even mode and one with an
  // odd mode.
  EXPECT_TRUE(bilingual && german && english);
}

} // namespace
