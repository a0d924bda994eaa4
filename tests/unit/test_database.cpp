// The item database: schema, save and load through the cache, look-ups,
// deletion, the library search, and what happens with broken files.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>

#include "TestSupport.h"
#include "persistence/UDatabase.h"

using namespace halvyn;
using namespace halvyn::test;

namespace {

// Fixture shared by the database tests. Members are built in declaration order, so Dir exists
// before Path is taken from it, and Path is set before Db opens that file. They are destroyed in
// reverse, so the database closes before the captured output stops being collected and before Dir
// itself is destroyed.
class DatabaseTest : public ::testing::Test {
protected:
  TTempDir Dir;
  TCapturedMessages Messages;
  TCapturedLog LogLines;
  std::string Path = Dir.File("DB.db");
  // Each test starts with a cache-backed connection on a new file. Tests that need a real reload
  // reset Db and build it again on the same Path.
  std::unique_ptr<TCachingDatabase> Db = std::make_unique<TCachingDatabase>(Path);

  // Builds an item that has not been saved. The tags argument goes into Text, which a save writes
  // into the Tags column, as the row test shows with "tags text". Nothing in the fixture deletes
  // the item: tests pass it to Save or Load, hold it with a TReference, or call Dispose.
  TTestItem* NewItem(int64_t guid, const std::string& name, const std::string& tags = "") {
    auto* item = new TTestItem;
    item->GUID = guid;
    item->Name = name;
    item->Text = tags;
    return item;
  }
  // An entry with no Ref separates name matches from tag-only matches. Showing it as "--" lets the
  // tests check where the separator falls in the list.
  std::vector<std::string> Names(const TSearchList& list) {
    std::vector<std::string> names;
    for (const auto& e : list)
      names.push_back(e.Ref ? e.Name : "--");
    return names;
  }
  // The defaults, tags on and the Songs filter, are the case most tests check.
  std::vector<std::string> Search(const std::string& words, bool tags = true,
                                  const std::string& filter = Filters::Songs) {
    return Names(Db->Search(words, filter, tags));
  }
};

} // namespace

// The stored CREATE text is compared character for character, so changing any column name, type or
// order breaks this test. After reopening, sqlite_master still holds only these two entries, so
// opening must neither repeat the CREATE nor add anything else.
TEST_F(DatabaseTest, OpeningCreatesBothTablesExactlyOnce) {
  TRawFile raw(Path);
  EXPECT_EQ(raw.One("SELECT sql FROM sqlite_master WHERE name='Items';"),
            "CREATE TABLE Items([GUID] INTEGER, [Name] TEXT NOT NULL, [Active] INTEGER,[Updated] REAL, "
            "[Kind] TEXT, [Tags] TEXT, [Data] TEXT, [Binary] BLOB)");
  EXPECT_EQ(raw.One("SELECT sql FROM sqlite_master WHERE name='Bibles';"),
            "CREATE TABLE Bibles([Bible] TEXT, [Book] INTEGER, [Verse] TEXT, [Text] TEXT)");
  Db.reset();
  Db = std::make_unique<TCachingDatabase>(Path);
  EXPECT_EQ(raw.One("SELECT count(*) FROM sqlite_master;"), "2");
  EXPECT_TRUE(Messages.Messages.empty());
}

TEST_F(DatabaseTest, RowHoldsTheColumnsAndTheBlobByteForByte) {
  TTestItem* item = NewItem(77, "Amazing Grace", "tags text");
  item->Caption = "";
  item->Active = true;
  item->Updated = 45000.5;
  ASSERT_TRUE(Db->Save(item));
  TRawFile raw(Path);
  // Joining with || gives NULL if any column is NULL, so a match also shows every column was
  // filled. typeof and length show that Data is stored as empty text, not NULL.
  EXPECT_EQ(raw.One("SELECT GUID||'|'||Name||'|'||Active||'|'||Updated||'|'||Kind||'|'||Tags||'|'||typeof(Data)"
                    "||'|'||length(Data) FROM Items;"),
            "77|Amazing Grace|1|45000.5|TSong|tags text|text|0");
  // hex() writes two characters per byte, so the 512 zeros are 256 bytes after a four-byte zero.
  // The whole expected blob is 578 characters, which is 289 bytes.
  std::string expected = "00000000" + std::string(512, '0'); // the empty short string
  expected += "07000000" "FEFFFFFFFFFFFFFF" "000000000000D03F" "01" "FFFFFFFFFFFFFFFF";
  EXPECT_EQ(raw.One("SELECT hex(Binary) FROM Items;"), expected);
}

// A second save of the same GUID replaces the row instead of adding one. The cache still counts
// one entry because it is the same instance.
TEST_F(DatabaseTest, SavingTwiceLeavesOneRowWithTheSecondValues) {
  TTestItem* item = NewItem(5, "First");
  Db->Save(item);
  item->Name = "Second";
  item->Number = 99;
  Db->Save(item);
  TRawFile raw(Path);
  EXPECT_EQ(raw.Column("SELECT Name FROM Items WHERE GUID=5;"), std::vector<std::string>{"Second"});
  EXPECT_EQ(Db->Cache().Count(), 1);
}

TEST_F(DatabaseTest, LoadRoundTripsThroughAFreshDatabaseAndTheCacheKeepsIdentity) {
  TTestItem* item = NewItem(1234567890123LL, "Stille Nacht", "Stille Nacht, heilige Nacht");
  item->Caption = std::string(300, 'c');
  item->Number = -5;
  item->Big = INT64_MAX;
  item->Ratio = 1.0 / 3.0;
  item->Flag = false;
  item->Other = 4242;
  item->Updated = 45123.25;
  Db->Save(item);
  // Closing and reopening empties the cache, so the load below has to read and decode the stored
  // row.
  Db.reset();
  Db = std::make_unique<TCachingDatabase>(Path);

  const int aliveBefore = TTestItem::Alive;
  auto* loaded = LoadAs<TTestItem>(*Db, 1234567890123LL);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->Name, "Stille Nacht");
  EXPECT_EQ(loaded->Text, "Stille Nacht, heilige Nacht");
  // The 300-character caption comes back cut to 255 characters after the round trip through the
  // blob.
  EXPECT_EQ(loaded->Caption, std::string(255, 'c'));
  EXPECT_EQ(loaded->Number, -5);
  EXPECT_EQ(loaded->Big, INT64_MAX);
  EXPECT_EQ(loaded->Ratio, 1.0 / 3.0);
  EXPECT_FALSE(loaded->Flag);
  EXPECT_EQ(loaded->Other, 4242);
  EXPECT_EQ(loaded->Updated, 45123.25);
  EXPECT_TRUE(loaded->Active);

  // The second load reads the row into a fresh instance, finds the GUID already cached, returns
  // the cached one and disposes the fresh one. So across both loads Alive rises by one.
  auto* again = LoadAs<TTestItem>(*Db, 1234567890123LL);
  EXPECT_EQ(again, loaded);
  EXPECT_EQ(TTestItem::Alive, aliveBefore + 1) << "the second fresh instance is disposed";
  EXPECT_TRUE(LogLines.Lines.empty());
  // Another class asked for under a cached GUID: nothing (no exception), one
  // line in the log however often it is asked, and the cached instance stays.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(LoadAs<TTestFont>(*Db, 1234567890123LL), nullptr);
  // The log names the class the instance reports, TFont here, in the same way TTestItem shows up
  // as TSong.
  EXPECT_EQ(LogLines.Lines,
            std::vector<std::string>{"Loading failed: 1234567890123 of class TFont: the row is of kind TSong"});
  EXPECT_EQ(LoadAs<TTestItem>(*Db, 1234567890123LL), loaded);
}

// GUIDs of 0 and below give nullptr without a log line. A positive GUID with no row gives nullptr
// and one log line.
TEST_F(DatabaseTest, LoadOfNoGUIDAndOfAMissingRow) {
  const int alive = TTestItem::Alive;
  EXPECT_EQ(Db->Load(new TTestItem, -1), nullptr);
  EXPECT_EQ(Db->Load(new TTestItem, 0), nullptr);
  EXPECT_TRUE(LogLines.Lines.empty());
  EXPECT_EQ(Db->Load(new TTestItem, 31337), nullptr);
  EXPECT_EQ(LogLines.Lines, std::vector<std::string>{"Loading failed: 31337 of class TSong"});
  // Alive ends where it started, which shows that each failed Load disposed the instance passed to
  // it.
  EXPECT_EQ(TTestItem::Alive, alive);
}

// Loads remember where a row stood; rows that another program moved,
// deactivated, deleted or replaced since are still found as the table has them.
TEST_F(DatabaseTest, LoadsFindRowsThatAnotherProgramChanged) {
  // Six rows are saved through the cached connection and each is loaded once through plain, so
  // plain has seen every row's place. The raw edits below then change the table behind both
  // connections.
  TDatabase plain(Path); // no object cache: every load reads the table
  for (int64_t guid = 1; guid <= 6; ++guid)
    ASSERT_TRUE(Db->Save(NewItem(guid, "Lied " + std::to_string(guid))));
  auto nameOf = [&](int64_t guid) {
    TCacheable* loaded = plain.Load(new TTestItem, guid);
    const std::string name = loaded ? loaded->Name : "<none>";
    if (loaded)
      loaded->Dispose();
    return name;
  };
  for (int64_t guid = 1; guid <= 6; ++guid)
    ASSERT_EQ(nameOf(guid), "Lied " + std::to_string(guid)); // every place is known now

  // copyOf builds SQL that copies a GUID's row with a new name and Active flag. SQLite normally
  // gives the inserted copy a rowid above the largest, so it sits after the original.
  TRawFile raw(Path);
  const auto copyOf = [](int64_t guid, const std::string& name, int active) {
    return "INSERT INTO Items (GUID, Name, Active, Updated, Kind, Tags, Data, Binary) SELECT GUID, '" + name + "', " +
           std::to_string(active) + ", Updated, Kind, Tags, Data, Binary FROM Items WHERE GUID=" +
           std::to_string(guid) + " LIMIT 1;";
  };
  // 1: saved anew elsewhere (delete + insert): a new place.
  ASSERT_EQ(raw.Exec("CREATE TEMP TABLE Keep AS SELECT * FROM Items WHERE GUID=1; DELETE FROM Items WHERE GUID=1; "
                     "INSERT INTO Items SELECT GUID, 'Lied 1 neu', Active, Updated, Kind, Tags, Data, Binary FROM Keep;"),
            SQLITE_OK);
  // 2: its row deactivated, an active copy further on.
  ASSERT_EQ(raw.Exec(copyOf(2, "Lied 2 aktiv", 1) + "UPDATE Items SET Active=0 WHERE GUID=2 AND Name='Lied 2';"),
            SQLITE_OK);
  // 3: deleted.
  ASSERT_EQ(raw.Exec("DELETE FROM Items WHERE GUID=3;"), SQLITE_OK);
  // 4: its place taken by another GUID's row.
  ASSERT_EQ(raw.Exec("CREATE TEMP TABLE Place AS SELECT rowid AS r FROM Items WHERE GUID=4; DELETE FROM Items WHERE "
                     "GUID=4; INSERT INTO Items (rowid, GUID, Name, Active, Updated, Kind, Tags, Data, Binary) SELECT "
                     "(SELECT r FROM Place), 40, 'Lied 40', Active, Updated, Kind, Tags, Data, Binary FROM Items "
                     "WHERE GUID=5;"),
            SQLITE_OK);
  // 6: a second active row after it; the first one stays the one loaded.
  ASSERT_EQ(raw.Exec(copyOf(6, "Lied 6 Kopie", 1)), SQLITE_OK);

  EXPECT_EQ(nameOf(1), "Lied 1 neu");
  EXPECT_EQ(nameOf(2), "Lied 2 aktiv");
  EXPECT_EQ(nameOf(3), "<none>");
  // GUID 40 now occupies the place remembered for GUID 4. The load has to check the GUID it finds
  // there rather than return GUID 40's row, and GUID 4 itself no longer exists.
  EXPECT_EQ(nameOf(4), "<none>");
  EXPECT_EQ(nameOf(40), "Lied 40");
  EXPECT_EQ(nameOf(5), "Lied 5");
  // The copy of 6 sits after the original, and the earlier row is the one loaded.
  EXPECT_EQ(nameOf(6), "Lied 6");
  // A save of this connection is found at its new place at once.
  TTestItem* item = NewItem(5, "Lied 5 gespeichert");
  ASSERT_TRUE(plain.Save(item));
  item->Dispose();
  EXPECT_EQ(nameOf(5), "Lied 5 gespeichert");
}

TEST_F(DatabaseTest, APageCacheNotUsedForAWhileGoesBackAndIsFilledAgain) {
  // All 400 inserts run in one transaction. Closing and reopening afterwards starts the page cache
  // empty.
  Db->Exec("BEGIN;");
  for (int64_t guid = 1; guid <= 400; ++guid)
    Db->Save(NewItem(guid, "Lied " + std::to_string(guid), std::string(3000, 'x')));
  Db->Exec("COMMIT;");
  Db.reset();
  Db = std::make_unique<TCachingDatabase>(Path);
  // 400 rows with 3000 characters of tags each are 1.2 million bytes, which is why a full scan
  // should raise SQLite's memory use by more than a million.
  const sqlite3_int64 before = sqlite3_memory_used();
  ASSERT_EQ(Search("Lied").size(), 400u);
  const sqlite3_int64 filled = sqlite3_memory_used();
  EXPECT_GT(filled - before, 1000000) << "the scan keeps the table's pages";
  // Here ReleaseCacheWhenIdle reports whether it released. With 60000 the search just done still
  // counts as recent; with 0 any idleness is enough.
  EXPECT_FALSE(Db->ReleaseCacheWhenIdle(60000)) << "just read";
  EXPECT_TRUE(Db->ReleaseCacheWhenIdle(0));
  // After the release, memory above the baseline must fall below a tenth of what the scan added.
  EXPECT_LT(sqlite3_memory_used() - before, (filled - before) / 10);
  EXPECT_FALSE(Db->ReleaseCacheWhenIdle(0)) << "nothing read since";
  // A later search reads the table again and fills the cache back up.
  EXPECT_EQ(Search("Lied 399"), std::vector<std::string>{"Lied 399"});
  EXPECT_GT(sqlite3_memory_used() - before, 1000000);
}

TEST_F(DatabaseTest, InactiveRowsAreNotLoadedButHaveAKind) {
  TTestItem* item = NewItem(8, "Hidden");
  item->Active = false;
  // Saving through plain keeps the item out of any cache, so the load has to read the inactive
  // row. The item is disposed by hand because nothing else owns it.
  TDatabase plain(Path);
  plain.Save(item);
  item->Dispose();
  EXPECT_EQ(plain.Load(new TTestItem, 8), nullptr);
  // GetKind still answers for an inactive row and gives an empty string when no row exists.
  // FindByName skips the inactive row.
  EXPECT_EQ(plain.GetKind(8), "TSong");
  EXPECT_EQ(plain.GetKind(9), "");
  EXPECT_EQ(plain.FindByName("Hidden", "TSong"), -1);
}

// Through Db, look-ups answer from cached instances first, so after the rename in memory
// FindByName finds the new name while the table still holds "Titel". plain has no cache and reads
// the table.
TEST_F(DatabaseTest, KindAndNameLookUpsPreferTheCache) {
  auto* font = new TTestFont;
  font->GUID = 11;
  font->Name = "Titel";
  Db->Save(font);
  EXPECT_EQ(Db->GetKind(11), "TFont");
  EXPECT_EQ(Db->FindByName("Titel", "TFont"), 11);
  EXPECT_EQ(Db->FindByName("titel", "TFont"), -1) << "names compare case-sensitively";
  EXPECT_EQ(Db->FindByName("Titel", "TSong"), -1);
  font->Name = "Renamed in memory";
  EXPECT_EQ(Db->FindByName("Renamed in memory", "TFont"), 11);
  TDatabase plain(Path);
  EXPECT_EQ(plain.FindByName("Titel", "TFont"), 11);
  // The name is bound as a value, so an embedded double quote changes nothing about the query and
  // simply matches no row.
  EXPECT_EQ(plain.FindByName("Ti\"tel", "TFont"), -1);
  EXPECT_EQ(plain.FindByName("Name", "TFont"), -1) << "a name is a value, never a column";
  EXPECT_TRUE(Messages.Messages.empty());
}

TEST_F(DatabaseTest, DeleteLeavesTheCachedInstanceWorkingAndASaveBringsTheRowBack) {
  TTestItem* item = NewItem(21, "Großer Gott");
  // held keeps the item alive after Delete, so the cache can still return it and a later save
  // writes its row again.
  TReference held(item);
  Db->Save(item);
  Db->Delete(21);
  // Search("") lists every active song, so an empty result shows the row is gone.
  EXPECT_EQ(Search(""), std::vector<std::string>{});
  EXPECT_EQ(LoadAs<TTestItem>(*Db, 21), item);
  Db->Save(item);
  EXPECT_EQ(Search(""), std::vector<std::string>{"Großer Gott"});
  // A GUID of 0 or -1 has to be accepted by Delete without failing.
  Db->Delete(0);
  Db->Delete(-1);
}

TEST_F(DatabaseTest, SavingAnotherInstanceOfACachedGUIDMovesEveryHolder) {
  TTestItem* old = NewItem(30, "Old");
  TReference service(old), view(old);
  Db->Save(old);
  const int alive = TTestItem::Alive;
  TTestItem* fresh = NewItem(30, "Fresh");
  // Saving a second instance of a cached GUID points every reference at the new one and disposes
  // the old. So Alive is unchanged: +1 for fresh, -1 for old. The reference count of 3 is the
  // cache plus service and view.
  Db->Save(fresh);
  EXPECT_EQ(service.Target(), fresh);
  EXPECT_EQ(view.Target(), fresh);
  EXPECT_EQ(TTestItem::Alive, alive) << "the old instance is gone, the fresh one lives";
  EXPECT_EQ(Db->Cache().Count(), 1);
  EXPECT_EQ(Db->Cache().ItemAt(0), fresh);
  EXPECT_EQ(fresh->ReferenceCount(), 3);

  // An old instance held only by the cache is simply dropped.
  TTestItem* lonely = NewItem(31, "Lonely");
  Db->Save(lonely);
  // The replacement takes the old instance's slot in the cache. It stays at index 1, after GUID
  // 30's entry, and the count stays at 2.
  Db->Save(NewItem(31, "Replacement"));
  EXPECT_EQ(Db->Cache().Count(), 2);
  EXPECT_EQ(static_cast<TCacheable*>(Db->Cache().ItemAt(1))->Name, "Replacement");
}

TEST_F(DatabaseTest, ReleasingTheDatabaseDisposesWhatOnlyTheCacheHeld) {
  const int alive = TTestItem::Alive;
  Db->Save(NewItem(40, "cached only"));
  TTestItem* kept = NewItem(41, "kept");
  TReference holder(kept);
  Db->Save(kept);
  Db.reset();
  // Destroying Db disposes the instance only the cache held. kept survives through holder, so the
  // net change is one.
  EXPECT_EQ(TTestItem::Alive, alive + 1);
  EXPECT_EQ(holder.Target(), kept);
}

TEST_F(DatabaseTest, SearchMatchesNamesThenTagsAfterASeparator) {
  Db->Save(NewItem(1, "Lobe den Herren", "Lobe den Herren, den mächtigen König"));
  Db->Save(NewItem(2, "Amazing Grace", "how sweet the sound, lobe"));
  Db->Save(NewItem(3, "Herr, wir loben", "König"));
  Db->Save(NewItem(4, "Zion", "nothing"));
  auto* font = new TTestFont;
  font->Name = "Lobe Font";
  Db->Save(font);

  // An empty search lists every active song, sorted by name. The font is left out by the Songs
  // filter.
  EXPECT_EQ(Search(""), (std::vector<std::string>{"Amazing Grace", "Herr, wir loben", "Lobe den Herren", "Zion"}));
  EXPECT_EQ(Search("   "), Search(""));
  // With tags on, name matches come first in name order, then the separator, then matches found
  // only in tags. "Lobe den Herren" also matches by its tags but appears once, among the name
  // matches. LIKE ignores ASCII case, so "lobe" finds "Lobe" and "loben".
  EXPECT_EQ(Search("lobe"), (std::vector<std::string>{"Herr, wir loben", "Lobe den Herren", "--", "Amazing Grace"}));
  EXPECT_EQ(Search("lobe", false), (std::vector<std::string>{"Herr, wir loben", "Lobe den Herren"}));
  EXPECT_EQ(Search("MÄCHTIGEN"), (std::vector<std::string>{})) << "LIKE folds only A to Z";
  EXPECT_EQ(Search("MäCHTIGEN"), (std::vector<std::string>{"Lobe den Herren"}));
  // "König" is found only in tags. With no name match there is no separator, and the tag matches
  // come in name order.
  EXPECT_EQ(Search("König"), (std::vector<std::string>{"Herr, wir loben", "Lobe den Herren"}));
  EXPECT_EQ(Search("sweet sound"), (std::vector<std::string>{"Amazing Grace"})) << "tag matches only: no separator";
  // Every word must match. "Amazing Grace" has "lobe" in its tags but "herr" nowhere.
  EXPECT_EQ(Search("herr lobe"), (std::vector<std::string>{"Herr, wir loben", "Lobe den Herren"}));
  EXPECT_EQ(Search("lobe", true, Filters::Fonts), (std::vector<std::string>{"Lobe Font"}));

  // A search entry carries a reference holding the GUID but no target, so searching does not load
  // the item.
  const TSearchList list = Db->Search("zion", Filters::Songs, true);
  ASSERT_EQ(list.size(), 1u);
  ASSERT_NE(list[0].Ref, nullptr);
  EXPECT_EQ(list[0].Ref->GUID, 4);
  EXPECT_EQ(list[0].Ref->Target(), nullptr);
}

TEST_F(DatabaseTest, SearchWordsAreDataWithLikeWildcards) {
  Db->Save(NewItem(1, "Say \"Amen\""));
  Db->Save(NewItem(2, "100% Jesus"));
  Db->Save(NewItem(3, "Abba"));
  Db->Save(NewItem(4, "Robert'); DROP TABLE Items;--"));
  EXPECT_EQ(Search("\"Amen\"", false), std::vector<std::string>{"Say \"Amen\""});
  EXPECT_EQ(Search("\"", false), std::vector<std::string>{"Say \"Amen\""});
  EXPECT_EQ(Search("A_ba", false), std::vector<std::string>{"Abba"}) << "_ matches one character";
  EXPECT_EQ(Search("0%J", false), std::vector<std::string>{"100% Jesus"}) << "% matches any run";
  // The quote, brackets and semicolons are bound as data. The count of 4 at the end shows the
  // table is still intact.
  EXPECT_EQ(Search("'); DROP", true), std::vector<std::string>{"Robert'); DROP TABLE Items;--"});
  // An empty word matches every name, so the result is the one the two words "Ab" and "ba" give.
  EXPECT_EQ(Search("Ab  ba", false), std::vector<std::string>{"Abba"}) << "two spaces give an empty word";
  // ? is no LIKE wildcard, so only a literal ? would match, and no name holds one.
  EXPECT_EQ(Search("?", false), std::vector<std::string>{});
  EXPECT_TRUE(Messages.Messages.empty());
  EXPECT_EQ(Search("").size(), 4u);
}

TEST_F(DatabaseTest, AFailedInsertKeepsTheStoredRow) {
  TTestItem* item = NewItem(50, "Original");
  Db->Save(item);
  TRawFile raw(Path);
  // The trigger makes every insert into Items fail. Because "Original" is still stored afterwards,
  // a failed save must not leave the earlier row deleted.
  ASSERT_EQ(raw.Exec("CREATE TRIGGER refuse BEFORE INSERT ON Items BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
            SQLITE_OK);
  item->Name = "Changed";
  EXPECT_FALSE(Db->Save(item));
  EXPECT_EQ(raw.Column("SELECT Name FROM Items WHERE GUID=50;"), std::vector<std::string>{"Original"});
  ASSERT_EQ(LogLines.Lines.size(), 1u);
  // rfind(prefix, 0) == 0 checks that the line starts with the prefix; the rest of the line may
  // vary.
  EXPECT_EQ(LogLines.Lines[0].rfind("Saving failed: 50 of class TSong", 0), 0u) << LogLines.Lines[0];
  raw.Exec("DROP TRIGGER refuse;");
  // Once the trigger is dropped, the same instance saves normally.
  EXPECT_TRUE(Db->Save(item));
  EXPECT_EQ(raw.Column("SELECT Name FROM Items WHERE GUID=50;"), std::vector<std::string>{"Changed"});
}

TEST_F(DatabaseTest, ShortOrMissingBlobFailsTheLoadCleanly) {
  Db->Save(NewItem(60, "Truncated"));
  Db->Save(NewItem(61, "No blob"));
  Db.reset();
  TRawFile raw(Path);
  // The blob is cut to 270 bytes for 60 and emptied for 61, so decoding runs past the end of the
  // data in both cases.
  raw.Exec("UPDATE Items SET Binary=substr(Binary, 1, 270) WHERE GUID=60;");
  raw.Exec("UPDATE Items SET Binary=X'' WHERE GUID=61;");
  Db = std::make_unique<TCachingDatabase>(Path);
  const int alive = TTestItem::Alive;
  EXPECT_EQ(Db->Load(new TTestItem, 60), nullptr);
  EXPECT_EQ(Db->Load(new TTestItem, 61), nullptr);
  EXPECT_EQ(TTestItem::Alive, alive);
  // Neither failed load leaves anything in the cache, and Alive shows both passed-in instances
  // were disposed.
  EXPECT_EQ(Db->Cache().Count(), 0);
  EXPECT_EQ(LogLines.Lines, (std::vector<std::string>{"Loading failed: 60 of class TSong: Stream read error",
                                                       "Loading failed: 61 of class TSong: Stream read error"}));
}

TEST(DatabaseFiles, AFileThatIsNoDatabaseReportsAndStoresNothing) {
  TTempDir dir;
  const std::string path = dir.File("DB.db");
  {
    // 4096 bytes of 'x' form a file that SQLite does not accept as a database.
    std::ofstream junk(path, std::ios::binary);
    junk << std::string(4096, 'x');
  }
  TCapturedMessages messages;
  TCapturedLog log;
  {
    TCachingDatabase db(path);
    ASSERT_FALSE(messages.Messages.empty());
    EXPECT_EQ(messages.Messages[0].rfind("File opened that is not a database file: ", 0), 0u) << messages.Messages[0];
    auto* item = new TTestItem;
    item->GUID = 3;
    EXPECT_FALSE(db.Save(item));
    // The save wrote nothing, but the instance entered the cache, so a load of its GUID still
    // returns it. Only GUID 4, which was never cached, comes back empty.
    EXPECT_EQ(db.Load(new TTestItem, 3), item) << "the cache still serves the instance in memory";
    EXPECT_EQ(db.Load(new TTestItem, 4), nullptr);
    EXPECT_TRUE(db.Search("x", Filters::Songs, true).empty());
    EXPECT_EQ(db.GetKind(4), "");
    EXPECT_EQ(db.FindByName("Standarddesign", "TTheme"), -1);
  }
  std::ifstream check(path, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(check)), std::istreambuf_iterator<char>());
  // The file must be exactly as it was written, so nothing tried to create tables in it or repair
  // it.
  EXPECT_EQ(content, std::string(4096, 'x')) << "the foreign file is left as it was";
}

TEST(DatabaseFiles, ReadOnlyAndLockedFilesLoseNoRow) {
  TTempDir dir;
  const std::string path = dir.File("DB.db");
  TCapturedMessages messages;
  TCapturedLog log;
  TCachingDatabase db(path);
  auto* item = new TTestItem;
  item->GUID = 70;
  item->Name = "Stored";
  TReference holder(item);
  ASSERT_TRUE(db.Save(item));

  // Another program holds the file locked for writing.
  TRawFile other(path);
  ASSERT_EQ(other.Exec("BEGIN EXCLUSIVE;"), SQLITE_OK);
  item->Name = "While locked";
  EXPECT_FALSE(db.Save(item));
  EXPECT_EQ(db.Load(new TTestItem, 71), nullptr);
  other.Exec("COMMIT;");
  EXPECT_EQ(other.Column("SELECT Name FROM Items WHERE GUID=70;"), std::vector<std::string>{"Stored"});

  // The connection may only read.
  db.Exec("PRAGMA query_only=1;");
  item->Name = "Read-only";
  EXPECT_FALSE(db.Save(item));
  db.Delete(70);
  EXPECT_EQ(other.Column("SELECT Name FROM Items WHERE GUID=70;"), std::vector<std::string>{"Stored"});
  db.Exec("PRAGMA query_only=0;");
  EXPECT_TRUE(db.Save(item));
  EXPECT_EQ(other.Column("SELECT Name FROM Items WHERE GUID=70;"), std::vector<std::string>{"Read-only"});
  EXPECT_GE(log.Lines.size(), 2u);
}
