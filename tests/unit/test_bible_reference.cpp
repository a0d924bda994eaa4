// Bible references as the operator types them, in German and English, and the
// short form a list of verses is named by.
#include <gtest/gtest.h>

#include "content/UBibleBooks.h"

using namespace halvyn;

namespace {

// One row of the parse table. Book, Ranges and English are compared only when Status is Ok, so the
// error rows leave them at 0, empty and false.
struct TParseCase {
  const char* Input;
  TReferenceParse Status;
  int Book;
  // Each range reads start chapter, start verse, end chapter, end verse. A verse of 0 stands for
  // the whole chapter, so "Ps 23" expects {23, 0, 23, 0} and "Psalm 23-24" expects {23, 0, 24, 0}.
  std::vector<TVerseRange> Ranges;
  // True where the input shows the English style, either by a colon or by an English-only name
  // such as "Revelation 21". A name both languages share, as in "Genesis 1", stays false.
  bool English;
};

// Parameterised fixture: GivesBookRangesAndStyle runs once for each TParseCase in the table below.
class ReferenceParse : public ::testing::TestWithParam<TParseCase> {};

TEST_P(ReferenceParse, GivesBookRangesAndStyle) {
  const TParseCase& c = GetParam();
  const TReferenceResult r = ParseBibleReference(c.Input);
  // The input is streamed into every failure message so that a failing row can be found in the
  // table.
  EXPECT_EQ(r.Status, c.Status) << c.Input;
  if (c.Status == TReferenceParse::Ok) {
    EXPECT_EQ(r.Reference.Book, c.Book) << c.Input;
    EXPECT_EQ(r.Reference.Ranges, c.Ranges) << c.Input;
    EXPECT_EQ(r.Reference.English, c.English) << c.Input;
  } else if (c.Status != TReferenceParse::NotAReference) {
    EXPECT_FALSE(r.Error.empty()) << c.Input;
  }
}

using P = TReferenceParse;
// Within a chapter, German separates verses with a period and English with a comma, and a
// semicolon starts a new chapter. Edge rows: "Joh 3," is forgiven as the whole chapter, but "Joh
// 3,16-" is Invalid. An eleven-digit chapter is Invalid. A trailing word, as in "Psalm 23 Hirte",
// makes the text NotAReference, and so does "3,16" with no book.
INSTANTIATE_TEST_SUITE_P(
    Table, ReferenceParse,
    ::testing::Values(
        // German
        TParseCase{"Joh 3,16", P::Ok, 43, {{3, 16, 3, 16}}, false},
        TParseCase{"Johannes 3,16-18", P::Ok, 43, {{3, 16, 3, 18}}, false},
        TParseCase{"Johannes 3,16–18", P::Ok, 43, {{3, 16, 3, 18}}, false},
        TParseCase{"1. Mose 1,1-5", P::Ok, 1, {{1, 1, 1, 5}}, false},
        TParseCase{"1Mo 1", P::Ok, 1, {{1, 0, 1, 0}}, false},
        TParseCase{"Ps 23", P::Ok, 19, {{23, 0, 23, 0}}, false},
        TParseCase{"Psalm 23-24", P::Ok, 19, {{23, 0, 24, 0}}, false},
        TParseCase{"Römer 8,28.31-39", P::Ok, 45, {{8, 28, 8, 28}, {8, 31, 8, 39}}, false},
        TParseCase{"roemer 8,28", P::Ok, 45, {{8, 28, 8, 28}}, false},
        TParseCase{"RÖM 8, 28", P::Ok, 45, {{8, 28, 8, 28}}, false},
        TParseCase{"Joh 3,16-4,2", P::Ok, 43, {{3, 16, 4, 2}}, false},
        TParseCase{"Joh 3,16; 4,1", P::Ok, 43, {{3, 16, 3, 16}, {4, 1, 4, 1}}, false},
        TParseCase{"1. Kor 13,4-7", P::Ok, 46, {{13, 4, 13, 7}}, false},
        TParseCase{"1Kön 19,12", P::Ok, 11, {{19, 12, 19, 12}}, false},
        TParseCase{"1Koen 19,12", P::Ok, 11, {{19, 12, 19, 12}}, false},
        TParseCase{"1Ko 13", P::Ok, 46, {{13, 0, 13, 0}}, false},
        TParseCase{"Offb 21,4", P::Ok, 66, {{21, 4, 21, 4}}, false},
        TParseCase{"II Kor 5,17", P::Ok, 47, {{5, 17, 5, 17}}, false},
        TParseCase{"Joel 4,1", P::Ok, 29, {{4, 1, 4, 1}}, false},
        // English
        TParseCase{"John 3:16-18", P::Ok, 43, {{3, 16, 3, 18}}, true},
        TParseCase{"Gen 1", P::Ok, 1, {{1, 0, 1, 0}}, false},
        TParseCase{"Genesis 1", P::Ok, 1, {{1, 0, 1, 0}}, false},
        TParseCase{"1 Cor 13:4-7", P::Ok, 46, {{13, 4, 13, 7}}, true},
        TParseCase{"Rom 8:28,31-39", P::Ok, 45, {{8, 28, 8, 28}, {8, 31, 8, 39}}, true},
        TParseCase{"1 John 4:8", P::Ok, 62, {{4, 8, 4, 8}}, true},
        TParseCase{"Revelation 21", P::Ok, 66, {{21, 0, 21, 0}}, true},
        TParseCase{"Song of Solomon 2:4", P::Ok, 22, {{2, 4, 2, 4}}, true},
        TParseCase{"Jn 1:1", P::Ok, 43, {{1, 1, 1, 1}}, true},
        // Wrong ones
        TParseCase{"Joh 99,1", P::Invalid, 0, {}, false},
        TParseCase{"Joh 3,18-16", P::Invalid, 0, {}, false},
        TParseCase{"Joh 4,2-3,16", P::Invalid, 0, {}, false},
        TParseCase{"Ps 151", P::Invalid, 0, {}, false},
        TParseCase{"Joh 0,1", P::Invalid, 0, {}, false},
        TParseCase{"Joh 3,", P::Ok, 43, {{3, 0, 3, 0}}, false},
        TParseCase{"Joh 3,,16", P::Invalid, 0, {}, false},
        TParseCase{"Joh 3,16-", P::Invalid, 0, {}, false},
        TParseCase{"Joh 99999999999,1", P::Invalid, 0, {}, false},
        TParseCase{"Xyz 1,1", P::UnknownBook, 0, {}, false},
        // Words to search
        TParseCase{"Liebe", P::NotAReference, 0, {}, false},
        TParseCase{"Gott ist Liebe", P::NotAReference, 0, {}, false},
        TParseCase{"Psalm 23 Hirte", P::NotAReference, 0, {}, false},
        TParseCase{"", P::NotAReference, 0, {}, false},
        TParseCase{"3,16", P::NotAReference, 0, {}, false}));

// The German messages quote the part at fault, whether that is the chapter number, the reversed
// range or the unknown book name.
TEST(ReferenceParse, MessagesAreGermanAndNameTheFault) {
  EXPECT_NE(ParseBibleReference("Joh 99,1").Error.find("kein Kapitel 99"), std::string::npos);
  EXPECT_NE(ParseBibleReference("Joh 3,18-16").Error.find("endet vor seinem Anfang"), std::string::npos);
  EXPECT_NE(ParseBibleReference("Xyz 1,1").Error.find("Xyz"), std::string::npos);
}

// In {3, 16, 4, 2} the start chapter runs on to its end, so 3,36 is inside, while 4,3 lies past
// the end. In the whole-chapter range {23, 0, 23, 0}, verses 1 and 6 both match, but chapter 24
// does not.
TEST(VerseRange, ContainsHonoursOpenEndsAndChapterBounds) {
  const TVerseRange cross{3, 16, 4, 2};
  EXPECT_FALSE(cross.Contains(3, 15));
  EXPECT_TRUE(cross.Contains(3, 36));
  EXPECT_TRUE(cross.Contains(4, 2));
  EXPECT_FALSE(cross.Contains(4, 3));
  const TVerseRange chapter{23, 0, 23, 0};
  EXPECT_TRUE(chapter.Contains(23, 1));
  EXPECT_TRUE(chapter.Contains(23, 6));
  EXPECT_FALSE(chapter.Contains(24, 1));
}

// Runs of consecutive verses collapse into ranges. For 8,28 / 8,31 / 8,32 / 8,39 the German form
// gives 28, then 31 to 32, then 39, joined by periods; English joins 28 and 31 with a comma. A run
// across a chapter boundary names its end chapter. A new chapter follows a semicolon, a new book
// repeats the book name, and an empty list gives "".
TEST(FormatReference, RunsBecomeRangesListsAndBooksAreJoined) {
  struct TCase {
    std::vector<TVerseKey> Verses;
    bool English;
    std::string Expected;
  };
  const std::vector<TCase> cases = {
      {{{43, 3, 16}}, false, "Johannes 3,16"},
      {{{43, 3, 16}, {43, 3, 17}, {43, 3, 18}}, false, "Johannes 3,16\xE2\x80\x93" "18"},
      {{{43, 3, 16}, {43, 3, 17}, {43, 3, 18}}, true, "John 3:16\xE2\x80\x93" "18"},
      {{{45, 8, 28}, {45, 8, 31}, {45, 8, 32}, {45, 8, 39}}, false, "R\xC3\xB6mer 8,28.31\xE2\x80\x93" "32.39"},
      {{{45, 8, 28}, {45, 8, 31}}, true, "Romans 8:28,31"},
      {{{43, 3, 36}, {43, 4, 1}, {43, 4, 2}}, false, "Johannes 3,36\xE2\x80\x93" "4,2"},
      {{{43, 3, 16}, {43, 4, 5}}, false, "Johannes 3,16; 4,5"},
      {{{43, 3, 16}, {45, 8, 28}}, false, "Johannes 3,16; R\xC3\xB6mer 8,28"},
      {{}, false, ""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(FormatReference(c.Verses, c.English), c.Expected);
}

// Umlauts fold to the bare vowel, and "oe" and "ue" fold the same way, so "Roemer" and "Römer"
// compare equal. Capital ẞ becomes "ss". Greek passes through unchanged, and a stray byte is
// replaced rather than copied, leaving its neighbours intact.
TEST(FoldText, IgnoresCaseUmlautsAndAccents) {
  EXPECT_EQ(FoldText("GRÖSSE Größe ÄÖÜ äöü Émile"), "grosse grosse aou aou emile");
  EXPECT_EQ(FoldText("ẞ"), "ss");
  EXPECT_EQ(FoldText("Groesse Roemer Gruesse"), FoldText("Größe Römer Grüße"));
  // Other scripts pass unchanged; stray bytes do not break the text.
  EXPECT_EQ(FoldText("μονογενη"), "μονογενη");
  EXPECT_EQ(FoldText(std::string("a\xFF" "b")), "a\xEF\xBF\xBD" "b");
}

// For every book from 1 to BibleBookMax, the German name, the English name and the OSIS id must
// each lead back to the same number, and every book must report at least one chapter.
TEST(BibleBooks, EveryBookHasItsNamesAndOsisIdBackAndForth) {
  for (int book = 1; book <= BibleBookMax; ++book) {
    EXPECT_EQ(BibleBookFromName(BibleBookName(book, false)), book) << book;
    EXPECT_EQ(BibleBookFromName(BibleBookName(book, true)), book) << book;
    EXPECT_EQ(BibleBookFromOsis(BibleBookOsis(book)), book) << book;
    EXPECT_GT(BibleChapterCount(book), 0) << book;
  }
  // An empty name gives 0, and 0 gives an empty OSIS id, so 0 means no book in both directions.
  EXPECT_EQ(BibleBookFromName(""), 0);
  EXPECT_EQ(BibleBookOsis(0), "");
}

} // namespace
