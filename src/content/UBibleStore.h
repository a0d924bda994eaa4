// The Bibles table of the library file: importing a Bible into it, listing
// and removing Bibles, looking up the verses of a reference and searching a
// Bible's words.
//
// Table Bibles, one row per verse (its statement and every row stay as they
// are; the import adds an index):
//   Bible  TEXT     the translation's name, e.g. "Luther 1912"
//   Book   INTEGER  1..66 in the Protestant order, 67.. deuterocanonical
//   Verse  TEXT     "chapter,verse", e.g. "3,16"
//   Text   TEXT     the verse, plain UTF-8
// Index BiblesPlace on (Bible, Book, Verse): a chapter is the key range
// "c," <= Verse < "c-", since "-" follows "," and every verse of chapter c
// begins with "c,".
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "content/UBibleBooks.h"
#include "content/UBibleRead.h"

namespace halvyn {

class TSQLiteDB;

// Adds the index when it is missing.
void EnsureBibleIndex(TSQLiteDB& db);
// The names of the Bibles in the table, sorted.
std::vector<std::string> BibleNames(TSQLiteDB& db);
bool BibleExists(TSQLiteDB& db, const std::string& name);
// Deletes every verse of that Bible.
void DeleteBible(TSQLiteDB& db, const std::string& name);

enum class TBibleImportStatus {
  Ok,
  Cancelled, // the progress callback declined: nothing was stored
  NameTaken, // a Bible of that name is there already: nothing was stored
  Failed,    // not a Bible, damaged, not found, or the table refused a row: nothing was stored
};

struct TBibleImportResult {
  TBibleImportStatus Status = TBibleImportStatus::Failed;
  std::string Name;    // the name the Bible has (or would have had)
  int Verses = 0;
  std::string Message; // German, for NameTaken and Failed
};

// Imports a Zefania or OSIS file, or (when no file of that name exists) an
// installed SWORD module, as one transaction: all its verses or nothing.
// name: the Bible's name; empty takes the source's own name (the file name
// without its extension when the source has none). progress may be empty.
TBibleImportResult ImportBible(TSQLiteDB& db, const std::string& fileOrModule, const std::string& name,
                               const std::function<bool(double done)>& progress);

// The verses of a reference in the Bible, in the reference's order, each once.
std::vector<TBibleVerse> LookUpVerses(TSQLiteDB& db, const std::string& bible, const TBibleReference& reference);
// One verse's text, or the empty text.
std::string VerseText(TSQLiteDB& db, const std::string& bible, const TVerseKey& key);

// A Bible's verses held in memory for the word search: its texts folded
// (FoldText) once when loaded, so a search only scans memory.
class TBibleWords {
public:
  // Loads the Bible's verses in book, chapter, verse order. Answers whether it has any.
  bool Load(TSQLiteDB& db, const std::string& bible);
  const std::string& Bible() const { return FBible; }
  size_t Count() const { return FVerses.size(); }
  const TBibleVerse& Verse(size_t index) const { return FVerses[index]; }
  // The verses that contain every word (any order, letter case and umlauts
  // ignored), in Bible order, at most limit. No words: nothing.
  std::vector<size_t> Find(const std::string& words, size_t limit) const;

private:
  std::string FBible;
  std::vector<TBibleVerse> FVerses;
  std::string FFolded;             // every verse's folded text, each followed by "\n"
  std::vector<size_t> FOffsets;    // where each verse's folded text begins; one more at the end
};

} // namespace halvyn
