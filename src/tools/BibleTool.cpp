// halvyn-tool bible: imports Bibles into a library file's Bibles table, lists
// them, prints the verses of a reference and searches words.
//
//   import DB FILE-OR-MODULE [--name NAME]
//       a Zefania or OSIS file, or an installed SWORD module (its module name
//       or abbreviation); the library file is created when missing. Prints
//       "NAME<TAB>VERSES".
//   list DB          one Bible a line: its name, a tab, its number of verses.
//   show DB BIBLE REFERENCE
//                    "Book chapter,verse<TAB>text" lines; a reference it
//                    cannot read, or one the Bible lacks, is a German message
//                    on standard error and exit status 1.
//   search DB BIBLE WORDS...
//                    the first 200 verses holding every word, as show prints them.
#include "tools/BibleTool.h"

#include <sys/stat.h>

#include <cstdio>

#include "content/UBibleStore.h"
#include "persistence/UDatabase.h"

namespace halvyn {
namespace {

int Usage() {
  std::fprintf(stderr, "usage:\n"
                       "  halvyn-tool bible import DB FILE-OR-MODULE [--name NAME]\n"
                       "  halvyn-tool bible list DB\n"
                       "  halvyn-tool bible show DB BIBLE REFERENCE\n"
                       "  halvyn-tool bible search DB BIBLE WORDS...\n");
  return 2;
}

bool Exists(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fprintf(stderr, "halvyn-tool: %s: no such library file\n", path.c_str());
    return false;
  }
  return true;
}

void PrintVerse(const TBibleVerse& verse, bool english) {
  std::printf("%s %s\t%s\n", BibleBookName(verse.Book, english).c_str(),
              FormatVersePlace(verse.Chapter, verse.Verse, english).c_str(), verse.Text.c_str());
}

bool KnownBible(TDatabase& db, const std::string& bible) {
  if (BibleExists(db, bible))
    return true;
  std::fprintf(stderr, "halvyn-tool: Eine Bibel \xE2\x80\x9E%s\xE2\x80\x9C gibt es in dieser Bibliothek nicht.\n",
               bible.c_str());
  return false;
}

int Import(const std::vector<std::string>& args) {
  std::string name;
  std::vector<std::string> plain;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--name" && i + 1 < args.size())
      name = args[++i];
    else if (args[i].rfind("--", 0) == 0)
      return Usage();
    else
      plain.push_back(args[i]);
  }
  if (plain.size() != 2)
    return Usage();
  TDatabase db(plain[0]);
  const TBibleImportResult result = ImportBible(db, plain[1], name, {});
  if (result.Status != TBibleImportStatus::Ok) {
    std::fprintf(stderr, "halvyn-tool: %s\n", result.Message.c_str());
    return 1;
  }
  std::printf("%s\t%d\n", result.Name.c_str(), result.Verses);
  return 0;
}

int List(const std::vector<std::string>& args) {
  if (args.size() != 1)
    return Usage();
  if (!Exists(args[0]))
    return 1;
  TDatabase db(args[0]);
  for (const std::string& bible : BibleNames(db)) {
    TBibleWords words;
    words.Load(db, bible);
    std::printf("%s\t%zu\n", bible.c_str(), words.Count());
  }
  return 0;
}

int Show(const std::vector<std::string>& args) {
  if (args.size() != 3)
    return Usage();
  if (!Exists(args[0]))
    return 1;
  TDatabase db(args[0]);
  if (!KnownBible(db, args[1]))
    return 1;
  const TReferenceResult parsed = ParseBibleReference(args[2]);
  if (parsed.Status != TReferenceParse::Ok) {
    const std::string message = parsed.Status == TReferenceParse::NotAReference
                                    ? "\xE2\x80\x9E" + args[2] + "\xE2\x80\x9C ist keine Bibelstelle."
                                    : parsed.Error;
    std::fprintf(stderr, "halvyn-tool: %s\n", message.c_str());
    return 1;
  }
  const std::vector<TBibleVerse> verses = LookUpVerses(db, args[1], parsed.Reference);
  if (verses.empty()) {
    std::fprintf(stderr, "halvyn-tool: Die Stelle \xE2\x80\x9E%s\xE2\x80\x9C steht nicht in \xE2\x80\x9E%s\xE2\x80\x9C.\n",
                 args[2].c_str(), args[1].c_str());
    return 1;
  }
  for (const TBibleVerse& verse : verses)
    PrintVerse(verse, parsed.Reference.English);
  return 0;
}

int Search(const std::vector<std::string>& args) {
  if (args.size() < 3)
    return Usage();
  if (!Exists(args[0]))
    return 1;
  TDatabase db(args[0]);
  if (!KnownBible(db, args[1]))
    return 1;
  std::string words;
  for (size_t i = 2; i < args.size(); ++i)
    words += (i > 2 ? " " : "") + args[i];
  TBibleWords bible;
  bible.Load(db, args[1]);
  for (size_t index : bible.Find(words, 200))
    PrintVerse(bible.Verse(index), false);
  return 0;
}

} // namespace

int BibleCommand(const std::vector<std::string>& args) {
  if (args.empty())
    return Usage();
  const std::string command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "import")
    return Import(rest);
  if (command == "list")
    return List(rest);
  if (command == "show")
    return Show(rest);
  if (command == "search")
    return Search(rest);
  return Usage();
}

} // namespace halvyn
