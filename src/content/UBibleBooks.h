// The books of the Bible and the references the operator types.
//
// Books are numbered 1..66 in the common Protestant order (Genesis 1 ..
// Revelation 66); the deuterocanonical books follow from 67 when a Bible has
// them. Each book has its OSIS identifier ("Gen", "1Cor"), its German and
// English names with the usual abbreviations, and the highest chapter number
// of the German and English traditions (Joel 4 in German, Malachi 4 in
// English), which bounds what a reference may name.
//
// A reference is a book name and a chapter part, in either tradition:
//   German   "Joh 3,16", "Johannes 3,16-18", "1. Mose 1,1-5", "Röm 8,28.31-39",
//            "Joh 3,16-4,2", "Ps 23", "Ps 23-24", "Joh 3,16; 4,1"
//   English  "John 3:16-18", "1 Cor 13:4-7", "Rom 8:28,31-39", "Gen 1"
// Chapter and verse are separated by "," (German) or ":" (English); a verse
// list uses "." after "," and "," after ":"; ";" starts a further chapter;
// "-", "–" and "—" make ranges. Book names match in any letter case, with or
// without umlauts, blanks and dots.
#pragma once

#include <string>
#include <vector>

namespace halvyn {

constexpr int BibleBookCount = 66; // the books of the Protestant canon
constexpr int BibleBookMax = 75;   // with the deuterocanonical books 67..75

// "Johannes" (German) or "John" (English); empty for an unknown number.
std::string BibleBookName(int book, bool english);
// "John"; empty for an unknown number.
std::string BibleBookOsis(int book);
// The book of an OSIS identifier ("1Cor", any letter case), or 0.
int BibleBookFromOsis(const std::string& osisId);
// The book of a German or English name or abbreviation, or 0. english tells
// (when given) whether the name is only an English one.
int BibleBookFromName(const std::string& name, bool* english = nullptr);
// The highest chapter number a reference may name in that book (0 unknown book).
int BibleChapterCount(int book);

// Lower case, umlauts and accents dropped (ä a, ß ss) and the typed forms
// of umlauts with them ("ae" a, "oe" o, "ue" u), for the word search and book
// names: "Größe", "groesse" and "GROSSE" all fold to "grosse". Works on UTF-8
// and keeps everything else as it is.
std::string FoldText(const std::string& utf8);

// Verses from (FromChapter, FromVerse) to (ToChapter, ToVerse), both
// included. A verse of 0 stands for the chapter's first (From) or last (To)
// verse, so a whole chapter is (c, 0, c, 0).
struct TVerseRange {
  int FromChapter = 0, FromVerse = 0;
  int ToChapter = 0, ToVerse = 0;
  // Whether chapter c, verse v lies in the range.
  bool Contains(int c, int v) const;
  bool operator==(const TVerseRange&) const = default;
};

struct TBibleReference {
  int Book = 0;
  std::vector<TVerseRange> Ranges;
  bool English = false; // written the English way (":" or an English-only name)
};

enum class TReferenceParse {
  NotAReference, // no book name followed by a chapter part: words to search
  UnknownBook,   // looks like one, but names no book ("Xyz 1,1")
  Invalid,       // a book, but a chapter part it cannot have ("Joh 99,1", "Joh 3,18-16")
  Ok,
};

struct TReferenceResult {
  TReferenceParse Status = TReferenceParse::NotAReference;
  TBibleReference Reference;
  std::string Error; // a German message for UnknownBook and Invalid
};

TReferenceResult ParseBibleReference(const std::string& text);

// One verse's place.
struct TVerseKey {
  int Book = 0, Chapter = 0, Verse = 0;
  auto operator<=>(const TVerseKey&) const = default;
};

// The usual short form of a list of verses in the given order: "Johannes
// 3,16–18", "Römer 8,28.31–39", "John 3:16–4:2"; several books are joined
// with "; ". Runs of following verses become ranges with an en dash.
std::string FormatReference(const std::vector<TVerseKey>& verses, bool english);
// "3,16" or "3:16".
std::string FormatVersePlace(int chapter, int verse, bool english);

} // namespace halvyn
