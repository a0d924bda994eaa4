/*
 * Stores Bibles as one row per verse in the Bibles table and reads them back. ImportBible drives a
 * streaming reader (an XML file or a SWORD module) whose OnVerse callback inserts each verse
 * inside one transaction, committed only when the reader ends Ok. LookUpVerses fetches a reference
 * chapter by chapter through one reused prepared statement. TBibleWords loads a whole Bible once
 * into a single folded string with verse offsets, so Find only scans memory. Each place is stored
 * as the text "chapter,verse" and parsed back by ParsePlace, and rows of any other form are
 * skipped.
 */
#include "content/UBibleStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

#include "persistence/SQLite.h"

namespace halvyn {
namespace {

// Written around the Bible's name in the NameTaken message.
const char* const Quote = "\xE2\x80\x9E";
const char* const EndQuote = "\xE2\x80\x9C";

// Parses "chapter,verse"; false for anything else.
bool ParsePlace(const std::string& text, int& chapter, int& verse) {
  // Only digits are allowed on each side of the first comma, with no sign or blanks. "3,16" gives
  // 3 and 16, while ",16", "3," and "3,1a" fail. chapter and verse may already be changed when it
  // fails.
  const size_t comma = text.find(',');
  if (comma == std::string::npos || comma == 0 || comma + 1 >= text.size())
    return false;
  chapter = 0;
  verse = 0;
  for (size_t i = 0; i < comma; ++i) {
    if (text[i] < '0' || text[i] > '9')
      return false;
    chapter = chapter * 10 + (text[i] - '0');
  }
  for (size_t i = comma + 1; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9')
      return false;
    verse = verse * 10 + (text[i] - '0');
  }
  return true;
}

// A statement that finalizes itself.
class TQuery {
public:
  // Prepare may yield an empty statement, so callers test Statement where that matters. Copying is
  // deleted so the destructor finalizes each statement once.
  TQuery(TSQLiteDB& db, const std::string& sql) : Db(db), Statement(db.Prepare(sql)) {}
  ~TQuery() { Db.Finalize(Statement); }
  TQuery(const TQuery&) = delete;
  TQuery& operator=(const TQuery&) = delete;
  TSQLiteDB& Db;
  TStatement Statement;
};

// The verses of one chapter, sorted by verse.
std::vector<TBibleVerse> Chapter(TQuery& query, const std::string& bible, int book, int chapter) {
  std::vector<TBibleVerse> verses;
  TSQLiteDB& db = query.Db;
  db.BindText(query.Statement, 1, bible);
  db.BindInt(query.Statement, 2, book);
  // These bind the chapter's key range. For chapter 3 the range is "3," <= Verse < "3-", which
  // holds "3,1" and "3,176" but not "30,1", since "0" sorts after "-".
  db.BindText(query.Statement, 3, std::to_string(chapter) + ",");
  db.BindText(query.Statement, 4, std::to_string(chapter) + "-");
  while (db.Step(query.Statement)) {
    TBibleVerse verse;
    verse.Book = book;
    if (!ParsePlace(db.ColumnText(query.Statement, 0), verse.Chapter, verse.Verse))
      continue;
    verse.Text = db.ColumnText(query.Statement, 1);
    verses.push_back(std::move(verse));
  }
  // The reset lets the same query serve the next chapter, which LookUpVerses relies on.
  if (query.Statement)
    sqlite3_reset(query.Statement);
  // Rows come in text order, where "3,10" sorts before "3,2", so they are sorted by verse number.
  std::stable_sort(verses.begin(), verses.end(), [](const auto& a, const auto& b) { return a.Verse < b.Verse; });
  return verses;
}

const char* const ChapterSql =
    "SELECT Verse, Text FROM Bibles WHERE Bible=? AND Book=? AND Verse>=? AND Verse<?;";

} // namespace

void EnsureBibleIndex(TSQLiteDB& db) {
  db.Exec("CREATE INDEX IF NOT EXISTS BiblesPlace ON Bibles(Bible, Book, Verse);");
}

std::vector<std::string> BibleNames(TSQLiteDB& db) {
  std::vector<std::string> names;
  TQuery query(db, "SELECT DISTINCT Bible FROM Bibles WHERE Bible IS NOT NULL ORDER BY Bible;");
  while (db.Step(query.Statement))
    names.push_back(db.ColumnText(query.Statement, 0));
  return names;
}

bool BibleExists(TSQLiteDB& db, const std::string& name) {
  TQuery query(db, "SELECT 1 FROM Bibles WHERE Bible=? LIMIT 1;");
  db.BindText(query.Statement, 1, name);
  return db.Step(query.Statement);
}

void DeleteBible(TSQLiteDB& db, const std::string& name) {
  TQuery query(db, "DELETE FROM Bibles WHERE Bible=?;");
  db.BindText(query.Statement, 1, name);
  db.Execute(query.Statement);
}

TBibleImportResult ImportBible(TSQLiteDB& db, const std::string& fileOrModule, const std::string& name,
                               const std::function<bool(double)>& progress) {
  TBibleImportResult result;
  EnsureBibleIndex(db);
  std::error_code error;
  const std::filesystem::path path(fileOrModule);
  // With an error code the test does not throw. A path that is no regular file, or cannot be
  // checked, is read as a SWORD module name.
  const bool isFile = std::filesystem::is_regular_file(path, error);
  // For example, "/bibles/luther.xml" falls back to "luther".
  const std::string fallbackName = isFile ? path.stem().string() : fileOrModule;

  TQuery insert(db, "INSERT INTO Bibles (Bible, Book, Verse, Text) VALUES (?,?,?,?);");
  // The insert is prepared before the transaction, so without a usable Bibles table the import
  // fails at once with the default status Failed.
  if (!insert.Statement) {
    result.Message = "Die Tabelle Bibles nimmt keine Verse an.";
    return result;
  }
  {
    // All verses or none: without its transaction the import does not start.
    TQuery begin(db, "BEGIN IMMEDIATE;");
    if (db.ExecuteChecked(begin.Statement) != SQLITE_DONE) {
      result.Message = "Die Bibel kann jetzt nicht gespeichert werden: " + db.LastErrorMessage();
      return result;
    }
  }
  bool named = false, nameTaken = false, insertFailed = false;
  // The name is decided once, on OnName or else on the first verse, and only then checked for
  // being taken. The caller's name wins over the source's own, which wins over fallbackName.
  auto fixName = [&](const std::string& own) {
    if (named)
      return;
    named = true;
    result.Name = !name.empty() ? name : !own.empty() ? own : fallbackName;
    nameTaken = BibleExists(db, result.Name);
  };
  TBibleReadEvents events;
  events.OnName = [&](const std::string& own) { fixName(own); };
  events.OnVerse = [&](const TBibleVerse& verse) {
    fixName({});
    // Answering false makes the reader stop and report Stopped; nameTaken then picks the status
    // below.
    if (nameTaken)
      return false;
    db.BindText(insert.Statement, 1, result.Name);
    db.BindInt(insert.Statement, 2, verse.Book);
    // Stored in the "chapter,verse" form that ParsePlace reads back.
    db.BindText(insert.Statement, 3, std::to_string(verse.Chapter) + "," + std::to_string(verse.Verse));
    db.BindText(insert.Statement, 4, verse.Text);
    if (db.ExecuteChecked(insert.Statement) != SQLITE_DONE) {
      insertFailed = true;
      return false;
    }
    return true;
  };
  events.OnProgress = progress;
  const TBibleReadResult read = isFile ? ReadBibleXmlFile(fileOrModule, events) : ReadSwordBible(fileOrModule, events);
  result.Verses = read.Verses;
  if (read.Status == TBibleReadStatus::Ok) {
    db.Exec("COMMIT;");
    result.Status = TBibleImportStatus::Ok;
    return result;
  }
  // Every other outcome discards all verses inserted so far, hence Verses goes back to 0.
  db.Exec("ROLLBACK;");
  result.Verses = 0;
  // nameTaken and insertFailed are tested before Stopped, because both end the reading through a
  // false answer, which the reader reports as Stopped.
  if (nameTaken) {
    result.Status = TBibleImportStatus::NameTaken;
    result.Message = "Eine Bibel mit dem Namen " + std::string(Quote) + result.Name + EndQuote +
                     " ist schon vorhanden. Bitte einen anderen Namen w\xC3\xA4hlen.";
  } else if (insertFailed) {
    result.Status = TBibleImportStatus::Failed;
    result.Message = "Die Bibel konnte nicht gespeichert werden: " + db.LastErrorMessage();
  } else if (read.Status == TBibleReadStatus::Stopped) {
    result.Status = TBibleImportStatus::Cancelled;
  } else {
    result.Status = TBibleImportStatus::Failed;
    result.Message = read.Message;
  }
  return result;
}

std::vector<TBibleVerse> LookUpVerses(TSQLiteDB& db, const std::string& bible, const TBibleReference& reference) {
  std::vector<TBibleVerse> verses;
  // seen drops a verse that a later range repeats and keeps its first place: ranges 3,16-18 and
  // 3,17 yield 16, 17, 18.
  std::set<std::pair<int, int>> seen;
  TQuery query(db, ChapterSql);
  for (const TVerseRange& range : reference.Ranges)
    for (int chapter = range.FromChapter; chapter <= range.ToChapter; ++chapter)
      for (TBibleVerse& verse : Chapter(query, bible, reference.Book, chapter))
        if (range.Contains(verse.Chapter, verse.Verse) && seen.insert({verse.Chapter, verse.Verse}).second)
          verses.push_back(std::move(verse));
  return verses;
}

std::string VerseText(TSQLiteDB& db, const std::string& bible, const TVerseKey& key) {
  TQuery query(db, "SELECT Text FROM Bibles WHERE Bible=? AND Book=? AND Verse=? LIMIT 1;");
  db.BindText(query.Statement, 1, bible);
  db.BindInt(query.Statement, 2, key.Book);
  db.BindText(query.Statement, 3, std::to_string(key.Chapter) + "," + std::to_string(key.Verse));
  // The key is the exact "chapter,verse" text, so "3,16" finds only that verse.
  return db.Step(query.Statement) ? db.ColumnText(query.Statement, 0) : std::string();
}

bool TBibleWords::Load(TSQLiteDB& db, const std::string& bible) {
  FBible = bible;
  FVerses.clear();
  FFolded.clear();
  FOffsets.clear();
  {
    TQuery query(db, "SELECT Book, Verse, Text FROM Bibles WHERE Bible=?;");
    db.BindText(query.Statement, 1, bible);
    while (db.Step(query.Statement)) {
      TBibleVerse verse;
      verse.Book = db.ColumnInt(query.Statement, 0);
      if (!ParsePlace(db.ColumnText(query.Statement, 1), verse.Chapter, verse.Verse))
        continue;
      verse.Text = db.ColumnText(query.Statement, 2);
      FVerses.push_back(std::move(verse));
    }
  }
  // The query gives no order, so the verses are sorted here into book, chapter, verse order.
  std::stable_sort(FVerses.begin(), FVerses.end(), [](const TBibleVerse& a, const TBibleVerse& b) {
    return std::tie(a.Book, a.Chapter, a.Verse) < std::tie(b.Book, b.Chapter, b.Verse);
  });
  // FOffsets[i] is where verse i begins, and the last entry is the total length. Verse i therefore
  // spans FOffsets[i] up to FOffsets[i + 1], its "\n" included.
  FOffsets.reserve(FVerses.size() + 1);
  for (const TBibleVerse& verse : FVerses) {
    FOffsets.push_back(FFolded.size());
    FFolded += FoldText(verse.Text);
    FFolded += '\n';
  }
  FOffsets.push_back(FFolded.size());
  return !FVerses.empty();
}

std::vector<size_t> TBibleWords::Find(const std::string& words, size_t limit) const {
  std::vector<size_t> hits;
  // Words: runs between blanks and punctuation, folded like the texts.
  std::vector<std::string> parts;
  std::string word;
  // The appended blank ends the last word.
  for (char c : FoldText(words) + " ") {
    if (std::strchr(" \t\r\n,.;:!?\"'()[]", c) != nullptr) {
      if (!word.empty())
        parts.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (parts.empty() || FVerses.empty())
    return hits;
  // The longest word is the rarest, as a rule: scan for it, check the others
  // inside each verse it is found in.
  std::sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
  const std::string_view all(FFolded);
  size_t at = 0;
  // A limit of 0 gives no hits.
  while (hits.size() < limit) {
    const size_t found = all.find(parts[0], at);
    if (found == std::string_view::npos)
      break;
    // The last offset not above found names the verse: with offsets 0, 10, 25, a match at 12 lies
    // in verse 1.
    const size_t verse = static_cast<size_t>(std::upper_bound(FOffsets.begin(), FOffsets.end(), found) - FOffsets.begin()) - 1;
    const std::string_view text = all.substr(FOffsets[verse], FOffsets[verse + 1] - FOffsets[verse]);
    bool every = true;
    for (size_t i = 1; i < parts.size() && every; ++i)
      every = text.find(parts[i]) != std::string_view::npos;
    if (every)
      hits.push_back(verse);
    // The scan resumes after this verse, so each verse is counted once and the hits stay in Bible
    // order.
    at = FOffsets[verse + 1];
  }
  return hits;
}

} // namespace halvyn
