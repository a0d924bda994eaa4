// Importing Bibles into the Bibles table: small Zefania and OSIS files made
// here, the public-domain SWORD modules installed with the Debian packages,
// files that are no Bible, and the look-up and word search over the result.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>

#include <QBuffer>

#include "TestSupport.h"
#include "content/UBibleStore.h"
#include "persistence/UDatabase.h"

using namespace halvyn;
using namespace halvyn::test;

namespace {

// Holds what the importer must strip or skip: a biblename attribute beside an INFORMATION title, a
// Strong's tag, a note, a style tag, a line break, a caption and a verse of blanks. The Romans
// verses carry upper-case words and an umlaut for the word search test.
const char* const Zefania = R"(<?xml version="1.0" encoding="utf-8"?>
<XMLBIBLE biblename="Test 1912" type="x-bible">
  <INFORMATION><title>Ignored when biblename is set</title></INFORMATION>
  <BIBLEBOOK bnumber="43" bname="Johannes">
    <CHAPTER cnumber="3">
      <CAPTION>Jesus und Nikodemus</CAPTION>
      <VERS vnumber="16">Also hat <gr str="2316">Gott</gr> die Welt geliebt,<NOTE type="x-studynote">eine Fußnote</NOTE> dass er
        seinen eingeborenen Sohn gab.<BR/>Ende.</VERS>
      <VERS vnumber="17"><STYLE css="font-style:italic">Denn</STYLE> Gott hat seinen Sohn nicht gesandt.</VERS>
      <VERS vnumber="18">   </VERS>
    </CHAPTER>
  </BIBLEBOOK>
  <BIBLEBOOK bnumber="45" bname="Römer">
    <CHAPTER cnumber="8">
      <VERS vnumber="28">Wir wissen aber, dass denen, die Gott lieben, alle Dinge zum Besten dienen.</VERS>
      <VERS vnumber="31">Ist Gott für uns, wer kann wider uns sein?</VERS>
      <VERS vnumber="39">Die LIEBE Gottes, die in Christus Jesus ist, unserm Herrn; GRÖSSE.</VERS>
    </CHAPTER>
  </BIBLEBOOK>
</XMLBIBLE>
)";

// Container verses in one chapter, milestone verses in the other; a note
// between two words and a heading inside a verse.
const char* const Osis = R"(<?xml version="1.0" encoding="UTF-8"?>
<osis xmlns="http://www.bibletechnologies.net/2003/OSIS/namespace">
  <osisText osisIDWork="TST" osisRefWork="Bible" xml:lang="en">
    <header><work osisWork="TST"><title>Test English Bible</title></work></header>
    <div type="book" osisID="John">
      <chapter osisID="John.3">
        <verse osisID="John.3.16"><w lemma="strong:G2316">God</w> gave his only born<note placement="foot">Greek “μονογενη”.</note><w lemma="strong:G5207">Son</w>, <note>x</note>that whoever believes.</verse>
        <verse osisID="John.3.17"><title type="psalm">A heading</title>For God didn’t send his Son.</verse>
      </chapter>
      <chapter osisID="John.4">
        <verse sID="John.4.1" osisID="John.4.1"/>Therefore when the Lord knew<lb/>that <verse eID="John.4.1"/>
        <verse sID="John.4.2" osisID="John.4.2"/>(although Jesus himself didn’t baptize)<verse eID="John.4.2"/>
      </chapter>
    </div>
    <div type="book" osisID="Sir"><chapter osisID="Sir.1"><verse osisID="Sir.1.1">All wisdom comes from the Lord.</verse></chapter></div>
  </osisText>
</osis>
)";

// Each test gets its own scratch folder and library. Members are built in declaration order, so
// Path exists before Db opens it, and Db is destroyed before Dir removes the folder.
class BibleImportTest : public ::testing::Test {
protected:
  TTempDir Dir;
  // Captures message boxes and log lines, so nothing is shown during a test and the texts can be
  // checked.
  TCapturedMessages Messages;
  TCapturedLog LogLines;
  std::string Path = Dir.File("DB.db");
  std::unique_ptr<TDatabase> Db = std::make_unique<TDatabase>(Path);

  std::string Write(const std::string& name, const std::string& content) {
    const std::string file = Dir.File(name);
    std::ofstream(file, std::ios::binary) << content;
    return file;
  }
  // Parses the reference, which must succeed, and renders each found verse as book, chapter,verse
  // and text, for example "43 3,16 Also hat …".
  std::vector<std::string> Show(const std::string& bible, const std::string& reference) {
    const TReferenceResult parsed = ParseBibleReference(reference);
    EXPECT_EQ(parsed.Status, TReferenceParse::Ok) << reference;
    std::vector<std::string> lines;
    for (const TBibleVerse& v : LookUpVerses(*Db, bible, parsed.Reference))
      lines.push_back(std::to_string(v.Book) + " " + std::to_string(v.Chapter) + "," + std::to_string(v.Verse) + " " +
                      v.Text);
    return lines;
  }
  std::string One(const std::string& sql) {
    sqlite3* raw = nullptr;
    sqlite3_open(Path.c_str(), &raw);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(raw, sql.c_str(), -1, &s, nullptr);
    std::string value = "<none>";
    if (s && sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0))
      value = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    sqlite3_close(raw);
    return value;
  }
  // Counts the rows of every Bible in the table, not just one.
  int Rows() { return std::stoi(One("SELECT COUNT(*) FROM Bibles;")); }
};

TEST_F(BibleImportTest, ZefaniaVersesArePlainTextUnderTheBiblesNameAndTheTableKeepsItsStatement) {
  const TBibleImportResult r = ImportBible(*Db, Write("test.xml", Zefania), "", {});
  ASSERT_EQ(r.Status, TBibleImportStatus::Ok) << r.Message;
  EXPECT_EQ(r.Name, "Test 1912");
  EXPECT_EQ(r.Verses, 5); // the blank verse 18 is left out
  // Asking for 16-18 gives two lines because verse 18 was never stored. The note text disappears,
  // the Strong's and style tags leave their words behind, and both the break and the wrapped
  // source line become single spaces.
  EXPECT_EQ(Show("Test 1912", "Joh 3,16-18"),
            (std::vector<std::string>{"43 3,16 Also hat Gott die Welt geliebt, dass er seinen eingeborenen Sohn gab. Ende.",
                                      "43 3,17 Denn Gott hat seinen Sohn nicht gesandt."}));
  // A dot lists separate verses, here given out of order.
  EXPECT_EQ(Show("Test 1912", "Röm 8,39.28").size(), 2u);
  // The Verse column holds "chapter,verse" as text, and rows follow the order of the file.
  EXPECT_EQ(One("SELECT Verse FROM Bibles WHERE Book=45 ORDER BY rowid LIMIT 1;"), "8,28");
  // The table's stored CREATE statement must match this text exactly.
  EXPECT_EQ(One("SELECT sql FROM sqlite_master WHERE name='Bibles';"),
            "CREATE TABLE Bibles([Bible] TEXT, [Book] INTEGER, [Verse] TEXT, [Text] TEXT)");
  EXPECT_EQ(One("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='Bibles';"), "BiblesPlace");
  EXPECT_EQ(BibleNames(*Db), std::vector<std::string>{"Test 1912"});
  EXPECT_TRUE(Messages.Messages.empty());
}

TEST_F(BibleImportTest, OsisContainerAndMilestoneVersesWithNotesHeadingsAndStrongsRemoved) {
  const TBibleImportResult r = ImportBible(*Db, Write("test.osis.xml", Osis), "", {});
  ASSERT_EQ(r.Status, TBibleImportStatus::Ok) << r.Message;
  EXPECT_EQ(r.Name, "Test English Bible");
  // Notes and the heading inside 3,17 are dropped, and the w elements keep their words. In chapter
  // 4 the text between each sID marker and its eID marker becomes the verse, with lb turned into a
  // space.
  EXPECT_EQ(Show(r.Name, "John 3:16-4:2"),
            (std::vector<std::string>{"43 3,16 God gave his only born Son, that whoever believes.",
                                      "43 3,17 For God didn\xE2\x80\x99t send his Son.",
                                      "43 4,1 Therefore when the Lord knew that",
                                      "43 4,2 (although Jesus himself didn\xE2\x80\x99t baptize)"}));
  // The deuterocanonical book follows the 66.
  EXPECT_EQ(Show(r.Name, "Sir 1,1"), std::vector<std::string>{"70 1,1 All wisdom comes from the Lord."});
}

TEST_F(BibleImportTest, AGivenNameWinsAndATakenNameStoresNothing) {
  const std::string file = Write("test.xml", Zefania);
  EXPECT_EQ(ImportBible(*Db, file, "Meine", {}).Status, TBibleImportStatus::Ok);
  // The same file under the same name is refused; the message names the Bible, and the count stays
  // at the five rows of the first import.
  const TBibleImportResult again = ImportBible(*Db, file, "Meine", {});
  EXPECT_EQ(again.Status, TBibleImportStatus::NameTaken);
  EXPECT_NE(again.Message.find("Meine"), std::string::npos);
  EXPECT_EQ(Rows(), 5);
  // Removes every row of that Bible and its entry in BibleNames.
  DeleteBible(*Db, "Meine");
  EXPECT_EQ(Rows(), 0);
  EXPECT_TRUE(BibleNames(*Db).empty());
}

TEST_F(BibleImportTest, CancellingOrABrokenFileLeavesNoVerseBehind) {
  // Ten chapters of 100 verses, 1000 in all; big still lacks its closing tags.
  std::string big = "<XMLBIBLE biblename=\"Gross\"><BIBLEBOOK bnumber=\"19\">";
  for (int c = 1; c <= 10; ++c) {
    big += "<CHAPTER cnumber=\"" + std::to_string(c) + "\">";
    for (int v = 1; v <= 100; ++v)
      big += "<VERS vnumber=\"" + std::to_string(v) + "\">Vers " + std::to_string(v) + "</VERS>";
    big += "</CHAPTER>";
  }
  const std::string whole = big + "</BIBLEBOOK></XMLBIBLE>";
  int calls = 0;
  // The callback answers true on its first call and false on its second, so the import stops at
  // the second progress report. No row remains, so verses read before the stop are not kept.
  const TBibleImportResult cancelled = ImportBible(*Db, Write("big.xml", whole), "", [&](double done) {
    EXPECT_GE(done, 0.0);
    EXPECT_LE(done, 1.0);
    return ++calls < 2;
  });
  EXPECT_EQ(cancelled.Status, TBibleImportStatus::Cancelled);
  EXPECT_EQ(Rows(), 0);

  // Dropping the last 300 characters leaves unbalanced XML; the import fails with a damage message
  // and stores nothing.
  const TBibleImportResult broken = ImportBible(*Db, Write("cut.xml", big.substr(0, big.size() - 300)), "", {});
  EXPECT_EQ(broken.Status, TBibleImportStatus::Failed);
  EXPECT_NE(broken.Message.find("besch\xC3\xA4" "digt"), std::string::npos) << broken.Message;
  EXPECT_EQ(Rows(), 0);

  // The whole file afterwards imports all 1000 verses, so neither failed run left rows under its
  // name.
  EXPECT_EQ(ImportBible(*Db, Write("big.xml", whole), "", {}).Verses, 1000);
}

TEST_F(BibleImportTest, ALibraryLockedByAnotherProgramStoresNothing) {
  sqlite3* other = nullptr;
  // A second connection holds an exclusive transaction, so the importer cannot write until the
  // rollback below.
  ASSERT_EQ(sqlite3_open(Path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
  const TBibleImportResult r = ImportBible(*Db, Write("test.xml", Zefania), "", {});
  EXPECT_EQ(r.Status, TBibleImportStatus::Failed);
  EXPECT_NE(r.Message.find("nicht gespeichert"), std::string::npos) << r.Message;
  sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(Rows(), 0);
  // Once the lock is released, the same import succeeds.
  EXPECT_EQ(ImportBible(*Db, Write("test.xml", Zefania), "", {}).Status, TBibleImportStatus::Ok);
}

TEST_F(BibleImportTest, AFileThatIsNoBibleGetsAGermanMessage) {
  // An OpenLyrics song, plain text, a Zefania root without books, and PNG header bytes. The last
  // uses the length constructor because its bytes contain zero characters, which would otherwise
  // end the string early.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"song.xml", "<?xml version=\"1.0\"?><song xmlns=\"http://openlyrics.info/namespace/2009/song\"><lyrics/></song>"},
      {"notes.txt", "Predigt am Sonntag\nJoh 3,16\n"},
      {"empty.xml", "<XMLBIBLE biblename=\"Leer\"></XMLBIBLE>"},
      {"binary.xml", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)},
  };
  for (const auto& [name, content] : files) {
    const TBibleImportResult r = ImportBible(*Db, Write(name, content), "", {});
    EXPECT_EQ(r.Status, TBibleImportStatus::Failed) << name;
    EXPECT_TRUE(r.Message.find("keine Bibel") != std::string::npos ||
                r.Message.find("keine Bibelverse") != std::string::npos)
        << name << ": " << r.Message;
  }
  // A name that is neither a file nor an installed module fails with a message that mentions
  // SWORD.
  const TBibleImportResult missing = ImportBible(*Db, "no-such-module-or-file", "", {});
  EXPECT_EQ(missing.Status, TBibleImportStatus::Failed);
  EXPECT_NE(missing.Message.find("SWORD"), std::string::npos);
  EXPECT_EQ(Rows(), 0);
}

TEST_F(BibleImportTest, ExternalEntitiesAreNeverFetched) {
  const std::string secret = Write("secret.txt", "GEHEIM");
  // The DTD declares an entity that points at the secret file by a file URL, and a verse uses it.
  const std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE XMLBIBLE [<!ENTITY s SYSTEM \"file://" + secret +
                          "\">]><XMLBIBLE biblename=\"E\"><BIBLEBOOK bnumber=\"1\"><CHAPTER cnumber=\"1\">"
                          "<VERS vnumber=\"1\">Am Anfang &s; schuf Gott.</VERS></CHAPTER></BIBLEBOOK></XMLBIBLE>";
  // The status is not checked; the test only asks whether the file's text reached any verse.
  ImportBible(*Db, Write("entity.xml", xml), "", {});
  EXPECT_EQ(std::stoi(One("SELECT COUNT(*) FROM Bibles WHERE Text LIKE '%GEHEIM%';")), 0);
}

TEST_F(BibleImportTest, WordSearchFindsEveryWordInAnyOrderIgnoringCaseAndUmlauts) {
  ASSERT_EQ(ImportBible(*Db, Write("test.xml", Zefania), "", {}).Status, TBibleImportStatus::Ok);
  TBibleWords words;
  ASSERT_TRUE(words.Load(*Db, "Test 1912"));
  // Renders each index that Find answers as "book chapter,verse"; limit caps the number of hits.
  auto places = [&](const std::string& query, size_t limit = 200) {
    std::vector<std::string> out;
    for (size_t i : words.Find(query, limit))
      out.push_back(std::to_string(words.Verse(i).Book) + " " + std::to_string(words.Verse(i).Chapter) + "," +
                    std::to_string(words.Verse(i).Verse));
    return out;
  };
  EXPECT_EQ(places("gott sohn"), (std::vector<std::string>{"43 3,16", "43 3,17"}));
  EXPECT_EQ(places("SOHN, Gott"), (std::vector<std::string>{"43 3,16", "43 3,17"}));
  // Verse 8,28 has "lieben" and "Gott" but not "Gottes", so only 8,39 holds both words.
  EXPECT_EQ(places("liebe gottes"), std::vector<std::string>{"45 8,39"});
  // GRÖSSE is found whether the query writes ö, o or oe.
  EXPECT_EQ(places("grösse"), std::vector<std::string>{"45 8,39"});
  EXPECT_EQ(places("grosse"), std::vector<std::string>{"45 8,39"});
  EXPECT_EQ(places("groesse"), std::vector<std::string>{"45 8,39"});
  // The word Gott stands in four verses of the fixture, so the limit of 2 is what cuts the hits to
  // two.
  EXPECT_EQ(places("gott", 2).size(), 2u);
  // A query with a word that no verse has finds nothing, even though gott alone matches.
  EXPECT_TRUE(places("gott teufel").empty());
  // Blanks and punctuation alone leave no word to search for.
  EXPECT_TRUE(places("  ,. ").empty());
  // Load fails for a Bible name that has no rows.
  EXPECT_FALSE(TBibleWords().Load(*Db, "Nicht da"));
}

// The Debian packages sword-text-kjv and sword-text-web install these modules.
TEST_F(BibleImportTest, SwordModulesKjvAndWebImportWhole) {
  // Lists the installed modules; the test fails rather than skips when the two are missing.
  const std::vector<TSwordBible> installed = SwordBibles();
  auto has = [&](const std::string& abbreviation) {
    for (const TSwordBible& b : installed)
      if (b.Abbreviation == abbreviation)
        return true;
    return false;
  };
  ASSERT_TRUE(has("KJV") && has("WEB")) << "sword-text-kjv and sword-text-web must be installed";

  // A module abbreviation is accepted in place of a file path, and with no name given the Bible is
  // stored under it.
  const TBibleImportResult kjv = ImportBible(*Db, "KJV", "", {});
  ASSERT_EQ(kjv.Status, TBibleImportStatus::Ok) << kjv.Message;
  EXPECT_EQ(kjv.Name, "KJV");
  EXPECT_EQ(kjv.Verses, 31102);
  EXPECT_EQ(Show("KJV", "John 3:16"),
            std::vector<std::string>{"43 3,16 For God so loved the world, that he gave his only begotten Son, that "
                                     "whosoever believeth in him should not perish, but have everlasting life."});
  EXPECT_EQ(Show("KJV", "Ps 23").size(), 6u);
  // A German book abbreviation with the comma form finds the last verse in the English module too.
  EXPECT_EQ(Show("KJV", "Offb 22,21").size(), 1u);

  // A module name together with a given name: the verses are stored under "World English".
  const TBibleImportResult web = ImportBible(*Db, "engweb2015eb", "World English", {});
  ASSERT_EQ(web.Status, TBibleImportStatus::Ok) << web.Message;
  EXPECT_EQ(Show("World English", "Joh 3,16"),
            std::vector<std::string>{"43 3,16 For God so loved the world, that he gave his only born Son, that whoever "
                                     "believes in him should not perish, but have eternal life."});
  // No markup, footnote, Strong's number or paragraph sign is left anywhere.
  EXPECT_EQ(One("SELECT COUNT(*) FROM Bibles WHERE Text LIKE '%<%' OR Text LIKE '%strong:G%' OR Text LIKE '%strong:H%' OR Text LIKE '%lemma%' OR Text LIKE '%¶%' "
                "OR Text LIKE '% ' OR Text LIKE ' %' OR Text='';"),
            "0");
  // Both Bibles are listed, the second under its given name.
  EXPECT_EQ(BibleNames(*Db), (std::vector<std::string>{"KJV", "World English"}));
}

} // namespace
