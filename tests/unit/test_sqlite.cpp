// The SQLite access layer: binding, reading columns, error texts and the
// preparation error box.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "persistence/SQLite.h"

using namespace halvyn;
using namespace halvyn::test;

namespace {
// Fixture for each test: a fresh database file in a temporary directory, with one table T of two
// untyped columns. Members are built in declaration order, so Dir exists before Db opens its file
// inside it. Messages collects every message box, so tests can count error reports.
class SQLiteTest : public ::testing::Test {
protected:
  TTempDir Dir;
  TSQLiteDB Db{Dir.File("t.db")};
  TCapturedMessages Messages;

  void SetUp() override { Db.Exec("CREATE TABLE T(a, b);"); }
};
} // namespace

// A NULL column reads as an empty string. Text that holds a zero byte is cut at that byte, so
// ColumnText returns only what comes before it. Finalize also sets the caller's handle to null.
TEST_F(SQLiteTest, ColumnTextOfNullAndEmbeddedZero) {
  Db.Exec("INSERT INTO T VALUES (NULL, CAST(X'41004243' AS TEXT));");
  TStatement s = Db.Prepare("SELECT a, b FROM T;");
  ASSERT_TRUE(Db.Step(s));
  EXPECT_EQ(Db.ColumnText(s, 0), "");
  EXPECT_EQ(Db.ColumnText(s, 1), "A");
  Db.Finalize(s);
  EXPECT_EQ(s, nullptr);
}

// ColumnBlob returns null both for NULL and for a zero-length blob, so the two cannot be told
// apart. A non-empty blob comes back as a stream whose position is already at its end, here 3 of 3
// bytes.
TEST_F(SQLiteTest, ColumnBlobOfNullEmptyAndThreeBytes) {
  Db.Exec("INSERT INTO T VALUES (NULL, X'');");
  Db.Exec("INSERT INTO T VALUES (X'010203', 0);");
  TStatement s = Db.Prepare("SELECT a, b FROM T ORDER BY rowid;");
  ASSERT_TRUE(Db.Step(s));
  EXPECT_EQ(Db.ColumnBlob(s, 0), nullptr);
  EXPECT_EQ(Db.ColumnBlob(s, 1), nullptr);
  ASSERT_TRUE(Db.Step(s));
  auto blob = Db.ColumnBlob(s, 0);
  ASSERT_NE(blob, nullptr);
  EXPECT_EQ(blob->Size(), 3u);
  EXPECT_EQ(blob->Position(), 3u);
  EXPECT_EQ(blob->Data(), (std::vector<uint8_t>{1, 2, 3}));
  Db.Finalize(s);
}

// BindBlob binds the stream's whole contents from byte 0, even though its position is 2, and
// leaves the position at the end, 4. A null stream binds NULL. ClearBindings resets both
// parameters, so the second row is NULL in both columns.
TEST_F(SQLiteTest, BindBlobTakesTheWholeStreamWherEverItsPosition) {
  TMemoryStream stream(std::vector<uint8_t>{9, 8, 7, 6});
  stream.SetPosition(2);
  TMemoryStream empty;
  TStatement insert = Db.Prepare("INSERT INTO T VALUES (?, ?);");
  Db.BindBlob(insert, 1, &stream);
  Db.BindBlob(insert, 2, &empty);
  Db.Execute(insert);
  Db.ClearBindings(insert);
  Db.BindBlob(insert, 1, nullptr);
  Db.Execute(insert);
  Db.Finalize(insert);

  // SQL functions report what was stored, which ColumnBlob's null for empty blobs would hide.
  TStatement s = Db.Prepare("SELECT hex(a), typeof(b), length(b), typeof(a) FROM T ORDER BY rowid;");
  ASSERT_TRUE(Db.Step(s));
  EXPECT_EQ(Db.ColumnText(s, 0), "09080706");
  EXPECT_EQ(Db.ColumnText(s, 1), "blob"); // an empty stream is a zero-length blob, not NULL
  EXPECT_EQ(Db.ColumnInt(s, 2), 0);
  ASSERT_TRUE(Db.Step(s));
  EXPECT_EQ(Db.ColumnText(s, 3), "null");
  EXPECT_FALSE(Db.Step(s));
  Db.Finalize(s);
  EXPECT_EQ(stream.Position(), 4u);
}

// One prepared insert serves three rows, so Execute must leave the statement ready to run again. A
// binding stays in force until it is replaced.
TEST_F(SQLiteTest, BindValuesRoundTrip) {
  TStatement insert = Db.Prepare("INSERT INTO T VALUES (?, ?);");
  Db.BindInt64(insert, 1, INT64_MIN + 1);
  Db.BindText(insert, 2, "");
  Db.Execute(insert);
  Db.BindDouble(insert, 1, 45000.75);
  Db.BindBool(insert, 2, true);
  Db.Execute(insert);
  Db.BindInt(insert, 1, 2);
  Db.BindText(insert, 2, std::string("a\0b", 3));
  Db.Execute(insert);
  Db.Finalize(insert);

  // Casting to BLOB makes length count bytes, so the zero byte inside the third row's text is
  // counted.
  TStatement s = Db.Prepare("SELECT a, b, typeof(b), length(CAST(b AS BLOB)) FROM T ORDER BY rowid;");
  ASSERT_TRUE(Db.Step(s));
  EXPECT_EQ(Db.ColumnInt64(s, 0), INT64_MIN + 1);
  EXPECT_EQ(Db.ColumnText(s, 2), "text"); // an empty string is an empty text, not NULL
  ASSERT_TRUE(Db.Step(s));
  EXPECT_DOUBLE_EQ(Db.ColumnDouble(s, 0), 45000.75);
  EXPECT_TRUE(Db.ColumnBool(s, 1));
  ASSERT_TRUE(Db.Step(s));
  EXPECT_FALSE(Db.ColumnBool(s, 0)) << "only 1 is true, 2 is not";
  EXPECT_EQ(Db.ColumnInt(s, 3), 3) << "text is bound with its full byte length";
  Db.Finalize(s);
}

// A failed Prepare returns null and shows exactly one box: the error text for the code, a colon,
// then the SQL. Every later call accepts the null statement without another box: Step gives false,
// ColumnText gives "" and ColumnBlob gives null.
TEST_F(SQLiteTest, PrepareErrorShowsOneBoxAndNullPassesThrough) {
  TStatement s = Db.Prepare("SELEC nonsense;");
  EXPECT_EQ(s, nullptr);
  ASSERT_EQ(Messages.Messages.size(), 1u);
  EXPECT_EQ(Messages.Messages[0], "SQL error or missing database: SELEC nonsense;");
  EXPECT_FALSE(Db.Step(s));
  Db.Execute(s);
  Db.BindText(s, 1, "x");
  Db.BindBlob(s, 1, nullptr);
  Db.ClearBindings(s);
  EXPECT_EQ(Db.ColumnText(s, 0), "");
  EXPECT_EQ(Db.ColumnBlob(s, 0), nullptr);
  Db.Finalize(s);
  EXPECT_EQ(Messages.Messages.size(), 1u);
}

// Looking up a missing table returns false and shows no message.
TEST_F(SQLiteTest, TableExists) {
  EXPECT_TRUE(Db.TableExists("T"));
  EXPECT_FALSE(Db.TableExists("Items"));
  EXPECT_TRUE(Messages.Messages.empty());
}

// Known codes map to fixed texts. Any other code, negative ones included, is quoted as a number in
// the fallback text.
TEST(ErrorText, KnownAndUnknownCodes) {
  EXPECT_EQ(ErrorText(0), "Successful result");
  EXPECT_EQ(ErrorText(5), "The database file is locked");
  EXPECT_EQ(ErrorText(19), "Abort due to contraint violation");
  EXPECT_EQ(ErrorText(26), "File opened that is not a database file");
  EXPECT_EQ(ErrorText(100), "sqlite3_step() has another row ready");
  EXPECT_EQ(ErrorText(101), "sqlite3_step() has finished executing");
  EXPECT_EQ(ErrorText(27), "Unknown SQLite Error Code \"27\"");
  EXPECT_EQ(ErrorText(-1), "Unknown SQLite Error Code \"-1\"");
}
