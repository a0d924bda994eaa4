// Song import: 1,000 OpenLyrics files (about 1 KB of lyrics each, German and
// English) imported into a library file that already holds 10,000 songs, each
// file read, checked against the library for duplicates and stored in a
// transaction of its own, as the operator's import does.
//
// Setup (not timed): the 10,000-song library is built once in one transaction
// and copied fresh for every run; the files are written once.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "content/USong.h"
#include "exchange/USongData.h"
#include "exchange/USongExport.h"
#include "exchange/USongImport.h"
#include "exchange/USongReaders.h"
#include "persistence/UDatabase.h"
#include "platform/Dialogs.h"
#include "platform/Log.h"

using namespace halvyn;
namespace fs = std::filesystem;

namespace {

constexpr int LibrarySongs = 10000;
constexpr int ImportFiles = 1000;

TSongData MadeSong(const std::string& name, int seed) {
  TSongData song;
  song.Name = name;
  song.Fields[FieldAuthors] = "Verfasser " + std::to_string(seed % 97);
  song.Fields[FieldYear] = std::to_string(1600 + seed % 400);
  for (int verse = 0; verse < 4; ++verse) {
    std::string text;
    for (int line = 0; line < 4; ++line)
      text += (line ? "\r\n" : "") + std::string("Zeile ") + std::to_string(line + 1) + " der Strophe " +
              std::to_string(verse + 1) + " von Lied " + std::to_string(seed) + " mit etwas mehr Text";
    song.Verses[static_cast<size_t>(2 + verse)][0] = {text};
    song.Verses[static_cast<size_t>(2 + verse)][1] = {Replace(text, "Zeile", "Line")};
  }
  song.Verses[1][0] = {"Refrain von Lied " + std::to_string(seed)};
  song.Order = "1r2r3r4r";
  song.MultiOrder = "1*1*r*r*2*2*r*r*";
  song.LanguageMode = 2;
  return song;
}

struct TFixture {
  fs::path Folder;
  fs::path Library, Files;
  TFixture() {
    std::string pattern = (fs::temp_directory_path() / "halvyn-bench-import-XXXXXX").string();
    Folder = mkdtemp(pattern.data());
    Library = Folder / "library.db";
    Files = Folder / "files";
    fs::create_directories(Files);
    {
      TDatabase db(Library.string());
      db.Exec("BEGIN;");
      for (int i = 0; i < LibrarySongs; ++i) {
        TRef<TSong> song(NewSongFrom(MadeSong("Bibliothekslied " + std::to_string(i), i)));
        db.Save(song.Get());
      }
      db.Exec("COMMIT;");
    }
    for (int i = 0; i < ImportFiles; ++i)
      std::ofstream(Files / ("lied" + std::to_string(i) + ".xml"))
          << OpenLyricsOf(MadeSong("Neues Lied " + std::to_string(i), LibrarySongs + i), "2026-01-01T00:00:00");
  }
  ~TFixture() {
    std::error_code ignored;
    fs::remove_all(Folder, ignored);
  }
};

void BM_Import1000FilesInto10000Songs(benchmark::State& state) {
  static TFixture fixture;
  SetLogSink([](const std::string&) {});
  const fs::path work = fixture.Folder / "work.db";
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(fixture.Library, work, fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    TDatabase db(work.string());
    TSongImporter importer(db);
    const TImportSummary summary = importer.Run({fixture.Files.string()});
    if (summary.Imported != ImportFiles)
      state.SkipWithError(summary.Text().c_str());
  }
  state.counters["files/s"] = benchmark::Counter(ImportFiles, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Import1000FilesInto10000Songs)->Unit(benchmark::kSecond)->Iterations(3);

// Reading alone (no library): what the readers cost per file.
void BM_ReadOpenLyricsFile(benchmark::State& state) {
  const std::string document = OpenLyricsOf(MadeSong("Ein Lied", 7), "2026-01-01T00:00:00");
  for (auto _ : state) {
    TReadResult read = ReadSongFile(document, "lied.xml");
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_ReadOpenLyricsFile);

} // namespace

BENCHMARK_MAIN();
