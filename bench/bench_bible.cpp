// Bibles: importing a whole Bible (the KJV module of the SWORD library, and
// the same verses written as a Zefania file), looking up a reference, and a
// two-word search over a whole Bible.
//
// Needs the Debian package sword-text-kjv. The library file lives in the
// system's temporary folder.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "content/UBibleStore.h"
#include "persistence/UDatabase.h"
#include "platform/Dialogs.h"

using namespace halvyn;

namespace {

// Shows nothing and answers every confirmation with false, so an import never waits for the
// operator.
class TQuiet : public TMessageHandler {
public:
  void ShowMessage(const std::string&) override {}
  bool Confirm(const std::string&, const std::string&) override { return false; }
};

// Adds the process id to the name, so two runs at once use different files.
std::string TempFile(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("halvyn-bench-" + std::to_string(getpid()) + "-" + name)).string();
}

// A library file holding the KJV, made once.
TDatabase& KjvLibrary() {
  static TQuiet quiet;
  // The lambda runs only once per process. The quiet handler is installed before the import, and a
  // file left from an earlier run is removed first so the import starts from an empty library.
  static const std::string path = [] {
    SetMessageHandler(&quiet);
    const std::string p = TempFile("kjv.db");
    std::filesystem::remove(p);
    TDatabase db(p);
    ImportBible(db, "KJV", "", {});
    return p;
  }();
  // The importing database is closed when the lambda returns; this second one reopens the finished
  // file and is shared by every benchmark that calls here.
  static TDatabase db(path);
  return db;
}

void BM_ImportSwordKjv(benchmark::State& state) {
  static TQuiet quiet;
  SetMessageHandler(&quiet);
  int verses = 0;
  // Each iteration removes the file before and after the import, so every timed import writes into
  // a new, empty database.
  for (auto _ : state) {
    const std::string path = TempFile("import.db");
    std::filesystem::remove(path);
    TDatabase db(path);
    verses = ImportBible(db, "KJV", "", {}).Verses;
    std::filesystem::remove(path);
  }
  // Holds the verse count of the last iteration only.
  state.counters["verses"] = verses;
}
BENCHMARK(BM_ImportSwordKjv)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ImportZefaniaKjv(benchmark::State& state) {
  // The KJV's verses written as one Zefania file (about 4.5 MB).
  const std::string xml = TempFile("kjv.xml");
  {
    TBibleWords all;
    all.Load(KjvLibrary(), "KJV");
    std::ofstream out(xml, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<XMLBIBLE biblename=\"KJV Zefania\">";
    // Zero means no book or chapter is open yet. The writer assumes the verses come ordered by
    // book and then chapter.
    int book = 0, chapter = 0;
    for (size_t i = 0; i < all.Count(); ++i) {
      const TBibleVerse& v = all.Verse(i);
      if (v.Book != book) {
        // Only books after the first need the previous chapter and book closed.
        if (book)
          out << "</CHAPTER></BIBLEBOOK>";
        out << "<BIBLEBOOK bnumber=\"" << v.Book << "\"><CHAPTER cnumber=\"" << v.Chapter << "\">";
        book = v.Book;
        chapter = v.Chapter;
      } else if (v.Chapter != chapter) {
        out << "</CHAPTER><CHAPTER cnumber=\"" << v.Chapter << "\">";
        chapter = v.Chapter;
      }
      out << "<VERS vnumber=\"" << v.Verse << "\">" << v.Text << "</VERS>\n";
    }
    out << "</CHAPTER></BIBLEBOOK></XMLBIBLE>\n";
  }
  // The XML above is written before the loop, so its cost is not part of the measured import.
  int verses = 0;
  for (auto _ : state) {
    const std::string path = TempFile("zimport.db");
    std::filesystem::remove(path);
    TDatabase db(path);
    verses = ImportBible(db, xml, "", {}).Verses;
    std::filesystem::remove(path);
  }
  std::filesystem::remove(xml);
  state.counters["verses"] = verses;
}
BENCHMARK(BM_ImportZefaniaKjv)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LookUpReference(benchmark::State& state) {
  TDatabase& db = KjvLibrary();
  size_t found = 0;
  for (auto _ : state) {
    // Parsing is inside the timed loop. The reference lists verse 28 and verses 31 to 39, which is
    // ten verses if all are found.
    const TReferenceResult r = ParseBibleReference("Römer 8,28.31-39");
    found = LookUpVerses(db, "KJV", r.Reference).size();
    benchmark::DoNotOptimize(found);
  }
  // Reports the size of the last lookup.
  state.counters["verses"] = static_cast<double>(found);
}
BENCHMARK(BM_LookUpReference)->Unit(benchmark::kMicrosecond);

void BM_LookUpWholePsalm119(benchmark::State& state) {
  TDatabase& db = KjvLibrary();
  for (auto _ : state)
    benchmark::DoNotOptimize(LookUpVerses(db, "KJV", ParseBibleReference("Ps 119").Reference).size());
}
BENCHMARK(BM_LookUpWholePsalm119)->Unit(benchmark::kMicrosecond);

void BM_TwoWordSearch(benchmark::State& state) {
  // The words are loaded outside the loop, so only the search is timed.
  TBibleWords words;
  words.Load(KjvLibrary(), "KJV");
  size_t hits = 0;
  for (auto _ : state) {
    hits = words.Find("love God", 200).size();
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_TwoWordSearch)->Unit(benchmark::kMicrosecond);

void BM_TwoWordSearchRare(benchmark::State& state) {
  // Few hits: the scan runs over the whole Bible.
  TBibleWords words;
  words.Load(KjvLibrary(), "KJV");
  for (auto _ : state)
    benchmark::DoNotOptimize(words.Find("shepherd still", 200).size());
}
BENCHMARK(BM_TwoWordSearchRare)->Unit(benchmark::kMicrosecond);

void BM_LoadWordsOfABible(benchmark::State& state) {
  // Once per chosen Bible, before its first word search.
  for (auto _ : state) {
    // A new object is made in each iteration, so every pass pays the whole load again.
    TBibleWords words;
    benchmark::DoNotOptimize(words.Load(KjvLibrary(), "KJV"));
  }
}
BENCHMARK(BM_LoadWordsOfABible)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// The generated main sets no message handler; the benchmarks install their own before importing.
BENCHMARK_MAIN();
