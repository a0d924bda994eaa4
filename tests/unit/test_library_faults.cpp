// The library under faults from outside, over real database files: another
// program reading at the moment of a commit, rows whose Kind was changed, a
// first start cut off between the default design's rows, a damaged default
// design, a file the program may not write, and tables laid out differently.
// Each case once lost data, crashed or wrote rows on every start.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "TestSupport.h"
#include "app/USystem.h"
#include "content/UFont.h"
#include "content/UMedia.h"
#include "content/USong.h"
#include "content/UTheme.h"

using namespace halvyn;
using namespace halvyn::test;

namespace {

// A second connection to the file, as the sqlite3 shell or another program has.
using TOtherProgram = TRawFile;

// Every row of the file as one text per row, for before/after comparisons.
std::vector<std::string> AllRows(const std::string& path) {
  TOtherProgram raw(path);
  // quote() turns each value into an SQL literal, so NULL, text, numbers and blobs stay apart in
  // the joined text. Ordering by rowid keeps two calls comparable row for row. Any write, even one
  // that only touches Updated or Binary, therefore shows as a difference.
  return raw.Column("SELECT quote(GUID)||'|'||quote(Name)||'|'||quote(Active)||'|'||quote(Updated)||'|'||"
                    "quote(Kind)||'|'||quote(Tags)||'|'||quote(Data)||'|'||quote(Binary) FROM Items ORDER BY rowid;");
}

// The caller sets the GUID, so the tests can look the row up by a known number. Every caller here
// puts the result into a TRef at once.
TTestItem* NewItem(int64_t guid, const std::string& name) {
  auto* item = new TTestItem;
  item->GUID = guid;
  item->Name = name;
  return item;
}

// One start of the program over the file, as far as the library is concerned.
struct TStart {
  // Each TStart is one program start, and a new TStart over the same path acts as a restart. The
  // scoped blocks below use this to model a restart.
  explicit TStart(const std::string& path) : System(path) { System.Start(); }
  TTheme* Design() { return System.Design.As<TTheme>(); }
  TSystem System;
};

int DesignRows(const std::string& path) {
  TOtherProgram raw(path);
  // Only design, font-style and gradient rows are counted, so other items in the file do not
  // change the figure. After a complete default design the tests expect 5.
  return raw.Count("Kind IN ('TTheme','TFont','TGradient')");
}

} // namespace

// ---- A reader at the moment of the commit ----

TEST(LibraryFaults, AReaderAtCommitFailsOneSaveAndEveryLaterSaveReachesTheFile) {
  TTempDir dir;
  const std::string path = dir.File("DB.db");
  TCapturedMessages messages;
  TCapturedLog log;
  auto db = std::make_unique<TCachingDatabase>(path);
  TRef<TTestItem> first(NewItem(1, "Erstes"));
  ASSERT_TRUE(db->Save(first.Get()));

  {
    // The shell's "BEGIN; SELECT count(*) FROM Items;": a read lock held
    // across the save, so its commit cannot write the file.
    TOtherProgram shell(path);
    // The SELECT inside BEGIN keeps the shell's read transaction open until the COMMIT below.
    ASSERT_EQ(shell.Exec("BEGIN; SELECT count(*) FROM Items;"), SQLITE_OK);
    first->Name = "Während der Sperre";
    // A failed commit must show up as a false return, not as an exception.
    EXPECT_FALSE(db->Save(first.Get())) << "a save that did not reach the file says so";
    ASSERT_EQ(shell.Exec("COMMIT;"), SQLITE_OK);
    // Had the failed save left its transaction open, the shell could not
    // write now: the connection is back in autocommit.
    EXPECT_EQ(shell.Exec("CREATE TABLE Probe(x);"), SQLITE_OK);
    // The probe table is dropped so the file again holds only Items.
    shell.Exec("DROP TABLE Probe;");
  }

  // One save updates the item whose earlier save failed, and one inserts a new item. Both must
  // reach the file.
  first->Name = "Danach";
  EXPECT_TRUE(db->Save(first.Get()));
  TRef<TTestItem> second(NewItem(2, "Zweites"));
  EXPECT_TRUE(db->Save(second.Get()));
  // The final read below then sees only what was committed.
  db.reset(); // a transaction left open would be rolled back here

  TOtherProgram raw(path);
  // "Während der Sperre" must not appear: the failed save left no trace that a later commit could
  // carry along.
  EXPECT_EQ(raw.Column("SELECT Name FROM Items ORDER BY GUID;"), (std::vector<std::string>{"Danach", "Zweites"}));
}

TEST(LibraryFaults, AShortReaderDoesNotFailASave) {
  TTempDir dir;
  const std::string path = dir.File("DB.db");
  TCapturedMessages messages;
  TCapturedLog log;
  TCachingDatabase db(path);
  TRef<TTestItem> item(NewItem(3, "Vorher"));
  ASSERT_TRUE(db.Save(item.Get()));

  // Another program reads for 300 ms, starting just before the save.
  std::atomic<bool> locked{false};
  // The reader uses its own connection in its own thread and holds its read transaction for 300
  // ms.
  std::thread reader([&] {
    TOtherProgram other(path);
    other.Exec("BEGIN; SELECT count(*) FROM Items;");
    locked = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.Exec("COMMIT;");
  });
  // The save must not start before the reader holds its lock, or it could finish first and the
  // test would prove nothing.
  while (!locked)
    std::this_thread::yield();
  item->Name = "Nachher";
  // The library's wait for a busy file must therefore outlast 300 ms. In the test above the lock
  // is released only after Save returns, so that save still has to fail.
  EXPECT_TRUE(db.Save(item.Get())) << "the save waits for the reader instead of failing";
  // The reader is joined before the check, so its connection is closed.
  reader.join();
  TOtherProgram raw(path);
  EXPECT_EQ(raw.One("SELECT Name FROM Items WHERE GUID=3;"), "Nachher");
}

// ---- Rows whose Kind does not fit the class asked for ----

struct TKindCase {
  // This name becomes the suffix of each test name through the lambda in INSTANTIATE_TEST_SUITE_P.
  const char* Name;
  bool FontFirst; // the font style is loaded before it is asked for as a design
};

class WrongKindTest : public ::testing::TestWithParam<TKindCase> {};

// A font style's GUID is asked for as a theme. TTheme::Load must return null without throwing, in
// either order of loads. The style must still load afterwards with its Name and Face.
TEST_P(WrongKindTest, ADesignLoadOfAFontStyleYieldsNothingAndTheStyleStaysIntact) {
  TContentFixture fx;
  auto* font = new TFont;
  font->Name = "Überschrift";
  font->SetFace("Liberation Sans");
  TRef<TFont> held(font);
  ASSERT_TRUE(fx.Database->Save(font));
  const int64_t guid = font->GUID;
  // The last reference is dropped before Reopen, so the loads below are not handed the object
  // created here.
  held.Set(nullptr);
  fx.Reopen();

  TFont* loadedFont = nullptr;
  // With FontFirst the font is already loaded when the theme load asks for the same GUID.
  // Otherwise the refused theme load runs first and must leave nothing behind that spoils the font
  // load.
  if (GetParam().FontFirst)
    loadedFont = TFont::Load(*fx.Database, guid);
  TTheme* design = nullptr;
  EXPECT_NO_THROW(design = TTheme::Load(*fx.Database, guid));
  EXPECT_EQ(design, nullptr);
  if (!GetParam().FontFirst) {
    EXPECT_NO_THROW(loadedFont = TFont::Load(*fx.Database, guid));
  }
  ASSERT_NE(loadedFont, nullptr) << "the intact style still loads";
  EXPECT_EQ(loadedFont->Name, "Überschrift");
  EXPECT_EQ(loadedFont->Face, "Liberation Sans");
}

INSTANTIATE_TEST_SUITE_P(LibraryFaults, WrongKindTest,
                         ::testing::Values(TKindCase{"StyleLoadedFirst", true}, TKindCase{"DesignAskedFirst", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(LibraryFaults, ASongWhoseDesignIsAFontStyleLoadsWithoutDesignAndLeavesTheStyleIntact) {
  TContentFixture fx;
  TRef<TFont> font(new TFont);
  font->Name = "Strophe";
  ASSERT_TRUE(fx.Database->Save(font.Get()));
  // The song names the style's GUID as its design.
  TRef<TTheme> impostor(new TTheme);
  impostor->GUID = font->GUID;
  TRef<TSong> song(new TSong);
  song->Name = "Lied";
  song->SetDesign(impostor.Get());
  TSong* songPtr = song.Get();
  ASSERT_TRUE(fx.Database->Save(songPtr));
  const int64_t songGUID = song->GUID, fontGUID = font->GUID;
  song.Set(nullptr);
  impostor.Set(nullptr);
  font.Set(nullptr);
  fx.Reopen();

  TSong* loaded = nullptr;
  EXPECT_NO_THROW(loaded = TSong::Load(*fx.Database, songGUID));
  ASSERT_NE(loaded, nullptr);
  // The song still loads, but its design comes back null because the row it names is not a theme.
  EXPECT_EQ(loaded->GetDesign(), nullptr);
  TFont* style = nullptr;
  EXPECT_NO_THROW(style = TFont::Load(*fx.Database, fontGUID));
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->Name, "Strophe");
}

TEST(LibraryFaults, ARowWhoseKindWasChangedIsRefusedAndNothingIsCached) {
  TContentFixture fx;
  TRef<TTheme> design(new TTheme);
  design->Name = "Abend";
  ASSERT_TRUE(fx.Database->Save(design.Get()));
  const int64_t guid = design->GUID;
  design.Set(nullptr);
  fx.Reopen();
  {
    TOtherProgram raw(fx.Dir.File("DB.db"));
    // A second connection changes Kind while the library has the file open.
    raw.Exec("UPDATE Items SET Kind='TFont' WHERE GUID=" + std::to_string(guid) + ";");
  }
  EXPECT_EQ(TTheme::Load(*fx.Database, guid), nullptr);
  // The refused row must not be in the cache, so a later load of the right class is not served a
  // wrong object.
  EXPECT_EQ(fx.Database->Cached(guid), nullptr);
  {
    TOtherProgram raw(fx.Dir.File("DB.db"));
    raw.Exec("UPDATE Items SET Kind='TTheme' WHERE GUID=" + std::to_string(guid) + ";");
  }
  // With Kind restored, a fresh open loads the row as a theme with its old name. The refusal
  // therefore neither changed nor deleted the row.
  fx.Reopen();
  TTheme* again = TTheme::Load(*fx.Database, guid);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Name, "Abend");
}

TEST(LibraryFaults, ADesignThatFailsToLoadIsTriedOncePerRun) {
  TContentFixture fx;
  TRef<TTheme> design(new TTheme);
  ASSERT_TRUE(fx.Database->Save(design.Get()));
  const int64_t guid = design->GUID;
  design.Set(nullptr);
  fx.Reopen();
  {
    TOtherProgram raw(fx.Dir.File("DB.db"));
    // Only the first 10 bytes of the theme's Binary are kept, so its stored data cannot be read in
    // full.
    raw.Exec("UPDATE Items SET Binary=substr(Binary, 1, 10) WHERE GUID=" + std::to_string(guid) + ";");
  }
  // The log is cleared so only the loads below count.
  fx.LogLines.Lines.clear();
  // The five loads stand for five repaints. The load fails the first time and each later call
  // returns null without a new log line.
  for (int repaint = 0; repaint < 5; ++repaint)
    EXPECT_EQ(TTheme::Load(*fx.Database, guid), nullptr);
  EXPECT_EQ(fx.LogLines.Lines.size(), 1u) << "one line for the run, not one per repaint";
}

// ---- The default design ----

TEST(LibraryFaults, AFirstStartCutOffBetweenTheDefaultDesignsRowsStoresAllOrNothing) {
  TTempDir dir;
  const std::string path = dir.File("DB.db");
  TCapturedMessages messages;
  TCapturedLog log;
  {
    // The database is created first so the Items table exists for the trigger. The trigger aborts
    // every insert of a TFont row.
    TDatabase create(path);
    TOtherProgram raw(path);
    // The first start is cut off when the first font style is to be written.
    ASSERT_EQ(raw.Exec("CREATE TRIGGER cut BEFORE INSERT ON Items WHEN NEW.Kind='TFont' "
                       "BEGIN SELECT RAISE(ABORT, 'cut off'); END;"),
              SQLITE_OK);
  }
  {
    TStart first(path);
    ASSERT_NE(first.Design(), nullptr) << "the design lives in memory";
    EXPECT_NE(first.Design()->GetFont(0), nullptr);
  }
  // Zero design rows means the design row did not stay in the file without its styles.
  EXPECT_EQ(DesignRows(path), 0) << "no design without its styles";
  // The temporary connection is closed at the end of this statement, before the next start opens
  // the file.
  TOtherProgram(path).Exec("DROP TRIGGER cut;");

  int64_t guid = 0;
  {
    TStart second(path);
    ASSERT_NE(second.Design(), nullptr);
    guid = second.Design()->GUID;
  }
  // With the trigger gone, the second start stores the complete set of five rows.
  EXPECT_EQ(DesignRows(path), 5);
  TStart third(path);
  ASSERT_NE(third.Design(), nullptr);
  // The third start must find the stored design by the same GUID instead of writing another.
  EXPECT_EQ(third.Design()->GUID, guid);
  for (int i = 0; i < 4; ++i)
    EXPECT_NE(third.Design()->GetFont(i), nullptr) << "field " << i;
  EXPECT_NE(third.Design()->GetBackground(), nullptr);
}

TEST(LibraryFaults, ADefaultDesignLeftWithoutStylesAndBackgroundIsRepairedOnce) {
  TTempDir dir;
  const std::string path = dir.File("DB.db");
  TCapturedMessages messages;
  TCapturedLog log;
  {
    // What an earlier, interrupted first start left: the design row alone.
    TDatabase db(path);
    // Only the design row is saved, without its font styles and background.
    TRef<TTheme> design(TTheme::CreateDefaultDesign());
    ASSERT_TRUE(db.Save(design.Get()));
  }
  int64_t guid = 0;
  {
    TStart start(path);
    ASSERT_NE(start.Design(), nullptr);
    guid = start.Design()->GUID;
    for (int i = 0; i < 4; ++i)
      EXPECT_NE(start.Design()->GetFont(i), nullptr) << "field " << i;
    EXPECT_NE(start.Design()->GetBackground(), nullptr);
  }
  // This start repairs the design once. Afterwards the file holds five rows: the design and what
  // the repair added.
  const std::vector<std::string> repaired = AllRows(path);
  EXPECT_EQ(repaired.size(), 5u);
  {
    TStart again(path);
    ASSERT_NE(again.Design(), nullptr);
    EXPECT_EQ(again.Design()->GUID, guid) << "the stored design, not a new one";
    EXPECT_NE(again.Design()->GetFont(1), nullptr);
    // Fields 1 and 2 share one style object.
    EXPECT_EQ(again.Design()->GetFont(1), again.Design()->GetFont(2)) << "one style for both fields";
    EXPECT_NE(again.Design()->GetBackground(), nullptr);
  }
  // Identical rows, including Updated, show that the next start wrote nothing.
  EXPECT_EQ(AllRows(path), repaired) << "a repaired design is not repaired again";
}

struct TDamageCase {
  // This name becomes the suffix of each test name.
  const char* Name;
  const char* Damage;   // SQL run on the stored library
  bool KeepsOriginal; // the original default design still loads afterwards
};

class DamagedDefaultDesignTest : public ::testing::TestWithParam<TDamageCase> {};

// The first start writes a default design, and a second connection then damages it. The next start
// may write one replacement. The two starts after that must pick the same design and write
// nothing.
TEST_P(DamagedDefaultDesignTest, StartsWriteAtMostOneNewDefaultDesign) {
  TTempDir dir;
  const std::string path = dir.File("DB.db");
  TCapturedMessages messages;
  TCapturedLog log;
  int64_t original = 0;
  {
    TStart first(path);
    original = first.Design()->GUID;
  }
  TOtherProgram(path).Exec(GetParam().Damage);
  int64_t chosen = 0;
  {
    TStart second(path);
    ASSERT_NE(second.Design(), nullptr);
    chosen = second.Design()->GUID;
    EXPECT_NE(second.Design()->GetFont(0), nullptr);
  }
  // KeepsOriginal decides the expected outcome. If true, the second start must keep the original
  // GUID. If false, it must have moved to another design.
  EXPECT_EQ(chosen == original, GetParam().KeepsOriginal);
  const std::vector<std::string> afterSecond = AllRows(path);
  for (int start = 0; start < 2; ++start) {
    TStart later(path);
    ASSERT_NE(later.Design(), nullptr);
    EXPECT_EQ(later.Design()->GUID, chosen);
  }
  EXPECT_EQ(AllRows(path), afterSecond) << "later starts write nothing";
}

INSTANTIATE_TEST_SUITE_P(
    LibraryFaults, DamagedDefaultDesignTest,
    ::testing::Values(
        TDamageCase{"TruncatedBlob", "UPDATE Items SET Binary=substr(Binary, 1, 40) WHERE Kind='TTheme';", false},
        // A damaged copy stored before the intact one is skipped.
        TDamageCase{"DamagedCopyFirst",
                    "CREATE TABLE Keep AS SELECT * FROM Items; DELETE FROM Items;"
                    "INSERT INTO Items SELECT 17, Name, Active, Updated, Kind, Tags, Data, X'00' FROM Keep "
                    "WHERE Kind='TTheme';"
                    "INSERT INTO Items SELECT * FROM Keep; DROP TABLE Keep;",
                    true}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- A file the program may not write ----

TEST(LibraryFaults, AReadOnlyLibraryReportsEverySaveAndKeepsItsRows) {
  TTempDir dir;
  const std::string path = dir.File("DB.db");
  TCapturedMessages messages;
  TCapturedLog log;
  { TStart first(path); }
  const std::vector<std::string> before = AllRows(path);
  {
    TStart start(path);
    // query_only makes this connection refuse writes, so both the changed design and the new font
    // must be reported as unsaved.
    start.System.Database->Exec("PRAGMA query_only=1;");
    TTheme* design = start.Design();
    design->Name = "Umbenannt";
    EXPECT_FALSE(start.System.Database->Save(design));
    TRef<TFont> font(new TFont);
    EXPECT_FALSE(start.System.Database->Save(font.Get()));
    // Writes are allowed again. Item 9's save must commit only its own row, not the refused ones.
    start.System.Database->Exec("PRAGMA query_only=0;");
    // Nothing half-done waits to be committed by a later save.
    TRef<TTestItem> item(NewItem(9, "Später"));
    EXPECT_TRUE(start.System.Database->Save(item.Get()));
  }
  std::vector<std::string> after = AllRows(path);
  // Exactly one row is added, and it is last by rowid. Once it is removed the rest must equal the
  // earlier rows, so the in-memory rename never reached the file.
  ASSERT_EQ(after.size(), before.size() + 1);
  after.pop_back();
  EXPECT_EQ(after, before);
}

// ---- A library locked when the program starts ----

TEST(LibraryFaults, ALibraryLockedAtStartCanBeSavedToOnceTheLockIsGone) {
  TTempDir dir;
  const std::string path = dir.File("DB.db");
  TCapturedMessages messages;
  TCapturedLog log;
  { TDatabase create(path); }
  TOtherProgram other(path);
  // Another connection holds an exclusive transaction while the library opens the file.
  ASSERT_EQ(other.Exec("BEGIN EXCLUSIVE;"), SQLITE_OK);
  TCachingDatabase db(path);
  EXPECT_FALSE(messages.Messages.empty()) << "the operator hears of it";
  other.Exec("COMMIT;");
  TRef<TTestItem> item(NewItem(5, "Nach der Sperre"));
  // After the COMMIT the same database object saves without being reopened.
  EXPECT_TRUE(db.Save(item.Get()));
  EXPECT_EQ(other.One("SELECT Name FROM Items WHERE GUID=5;"), "Nach der Sperre");
  // An empty search with the Songs filter then finds exactly one item.
  EXPECT_EQ(db.Search("", Filters::Songs, false).size(), 1u);
}

TEST(LibraryFaults, WhenALibraryLockedAtStartAnswersTheListsFillAndItsDefaultDesignIsUsed) {
  TTempDir dir;
  const std::string path = dir.File("DB.db");
  TCapturedMessages messages;
  TCapturedLog log;
  int64_t stored = 0;
  {
    TStart first(path);
    stored = first.Design()->GUID;
  }
  const std::vector<std::string> before = AllRows(path);
  TOtherProgram other(path);
  ASSERT_EQ(other.Exec("BEGIN EXCLUSIVE;"), SQLITE_OK);
  // This start runs while the lock is held. It must make a default design in memory with a GUID
  // other than the stored one.
  TStart start(path);
  int refills = 0;
  // The counter records each time the callback runs.
  start.System.OnLibraryBack = [&] { ++refills; };
  ASSERT_NE(start.Design(), nullptr) << "a default design in memory meanwhile";
  EXPECT_NE(start.Design()->GUID, stored);
  // While the lock is held, CheckLibrary must not call back and Answers stays false.
  start.System.CheckLibrary();
  EXPECT_EQ(refills, 0) << "still locked";
  EXPECT_FALSE(start.System.Database->Answers());

  other.Exec("COMMIT;");
  // Once the lock is gone, one check calls back once and switches to the stored design. A design
  // search finds exactly one, so the temporary design was not stored.
  start.System.CheckLibrary();
  EXPECT_EQ(refills, 1);
  ASSERT_NE(start.Design(), nullptr);
  EXPECT_EQ(start.Design()->GUID, stored) << "the stored default design, not a second one";
  EXPECT_EQ(start.System.Database->Search("", Filters::Designs, false).size(), 1u);
  // A further check does not call back again.
  start.System.CheckLibrary();
  EXPECT_EQ(refills, 1) << "once per return";
  // The temporary design and the checks wrote no rows.
  EXPECT_EQ(AllRows(path), before);
}

// ---- Tables laid out differently ----

TEST(LibraryFaults, ATableWithAnExtraMiddleColumnIsReadByColumnName) {
  TTempDir dir;
  const std::string path = dir.File("DB.db");
  TCapturedMessages messages;
  TCapturedLog log;
  // Before the first start another connection creates Items with an extra column, Extra, between
  // Name and Active. Rows must be written and read by column name, not by position.
  TOtherProgram(path).Exec("CREATE TABLE Items([GUID] INTEGER, [Name] TEXT NOT NULL, [Extra] TEXT, "
                           "[Active] INTEGER,[Updated] REAL, [Kind] TEXT, [Tags] TEXT, [Data] TEXT, [Binary] BLOB);");
  int64_t guid = 0;
  {
    TStart first(path);
    guid = first.Design()->GUID;
  }
  const std::vector<std::string> rows = AllRows(path);
  {
    TStart second(path);
    ASSERT_NE(second.Design(), nullptr);
    EXPECT_EQ(second.Design()->GUID, guid);
    EXPECT_NE(second.Design()->GetFont(3), nullptr);
    TRef<TSong> song(new TSong);
    song->Name = "Großer Gott";
    song->SetVerses(2, 0, {"Zeile"});
    ASSERT_TRUE(second.System.Database->Save(song.Get()));
    const int64_t songGUID = song->GUID;
    song.Set(nullptr);
    // A separate TDatabase loads the song, so a second connection reads what this one wrote.
    TDatabase fresh(path);
    TRef<TSong> loaded(TSong::Load(fresh, songGUID));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Name, "Großer Gott");
  }
  EXPECT_EQ(DesignRows(path), 5) << "no second default design";
  // The extra column is accepted without any message to the operator.
  EXPECT_TRUE(messages.Messages.empty());
}

TEST(LibraryFaults, ATableLackingAColumnIsNamedOnceAndNeverWritten) {
  TTempDir dir;
  const std::string path = dir.File("DB.db");
  TCapturedMessages messages;
  TCapturedLog log;
  // Items lacks the Data column and holds one song row, GUID 4.
  TOtherProgram(path).Exec("CREATE TABLE Items([GUID] INTEGER, [Name] TEXT NOT NULL, [Active] INTEGER,"
                           "[Updated] REAL, [Kind] TEXT, [Tags] TEXT, [Binary] BLOB);"
                           "INSERT INTO Items VALUES (4, 'Altes Lied', 1, 0.0, 'TSong', '', X'');");
  const std::vector<std::string> before = AllRows(path);
  {
    TStart start(path);
    TRef<TTestItem> item(NewItem(4, "Überschrieben"));
    // Saving to the incomplete table must fail, and the Delete must leave row 4 in place, yet the
    // row is still read.
    EXPECT_FALSE(start.System.Database->Save(item.Get()));
    start.System.Database->Delete(4);
    EXPECT_EQ(start.System.Database->Search("", Filters::Songs, false).size(), 1u) << "still read";
  }
  EXPECT_EQ(AllRows(path), before);
  // Exactly one message covers both the save and the delete. It names the missing column and
  // contains the German word "nicht".
  ASSERT_EQ(messages.Messages.size(), 1u);
  EXPECT_NE(messages.Messages[0].find("Data"), std::string::npos) << messages.Messages[0];
  EXPECT_NE(messages.Messages[0].find("nicht"), std::string::npos) << "German: " << messages.Messages[0];
}
