// The item database: saving and loading 10,000 song-like objects, and the
// library search with tags over 10,000 rows of name plus about 1.5 KB of text.
//
// The library file lives in the system's temporary folder; every save is its
// own transaction on that file, as when the operator saves.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "persistence/UDatabase.h"
#include "persistence/UMemento.h"
#include "platform/Dialogs.h"
#include "platform/Log.h"

using namespace halvyn;

namespace {

constexpr int Rows = 10000;

// Stands in for a song: a name, ~1.5 KB of lyrics in Tags, a short blob.
class TSongLike : public TCacheable {
public:
  std::string Lyrics;
  std::string Author = "Joachim Neander";
  int32_t Mode = 0;
  std::string ClassName() const override { return "TSong"; }
  void SaveToMemento(TMemento& m) override {
    TCacheable::SaveToMemento(m);
    m.Tags = Lyrics;
    m.WriteInt64(-1);
    m.WriteString(Author);
    m.WriteInteger(Mode);
  }
  void LoadFromMemento(TMemento& m) override {
    TCacheable::LoadFromMemento(m);
    Lyrics = m.Tags;
    m.ReadInt64();
    Author = m.ReadString();
    Mode = m.ReadInteger();
  }
};

// A vocabulary of 1,600 made-up words from German-sounding syllables, so that
// a search word matches a realistic share of the library, not all of it.
const std::vector<std::string>& Words() {
  static const std::vector<std::string> words = [] {
    const char* const first[] = {"Be", "Ge", "Ver", "Ent", "Lo", "Frie", "Him", "Se", "Kreu", "Hei", "Dan", "Sin",
                                 "Wel", "Her", "Mor", "Ster", "Hir", "Kraf", "Lie", "Ho", "Glau", "Ew", "Nach",
                                 "Freu", "Ju", "Tro", "Ru", "Wa", "Ber", "Lan", "Mee", "Sta", "Fel", "Ta", "Zei",
                                 "Stim"};
    const char* const middle[] = {"", "ben", "ge", "de", "li", "tra", "so", "mi", "ra", "lu"};
    const char* const last[] = {"", "en", "ung", "keit", "lich", "te", "er", "nis"};
    std::vector<std::string> all;
    for (const char* a : first)
      for (const char* b : middle)
        for (const char* c : last)
          if (all.size() < 1600)
            all.push_back(std::string(a) + b + c);
    return all;
  }();
  return words;
}

// Roughly 1 in 5 texts holds "Herr" and 1 in 10 "Gnade", as words of songs do.
std::string Text(std::mt19937& random, size_t bytes) {
  std::string text;
  std::uniform_int_distribution<size_t> pick(0, Words().size() - 1);
  std::uniform_int_distribution<int> percent(0, 99);
  if (percent(random) < 20)
    text += "Herr ";
  if (percent(random) < 10)
    text += "Gnade ";
  while (text.size() < bytes) {
    text += Words()[pick(random)];
    text += text.size() % 60 < 8 ? "\r\n" : " ";
  }
  return text;
}

std::string TempFile(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("halvyn-bench-" + std::to_string(getpid()) + "-" + name))
      .string();
}

class TQuiet : public TMessageHandler {
public:
  void ShowMessage(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  bool Confirm(const std::string&, const std::string&) override { return false; }
};

// Fills a library with Rows song-like rows once per process.
const std::string& Library() {
  static const std::string path = [] {
    const std::string file = TempFile("library.db");
    std::filesystem::remove(file);
    TDatabase db(file); // creates the tables
    // Rows go in directly: Save's delete would scan the growing table each time.
    TStatement insert = db.Prepare(
        "INSERT INTO Items (GUID, Name, Active, Updated, Kind, Tags,Data, Binary) VALUES (?,?,?,?,?,?,?,?);");
    std::mt19937 random(7);
    db.Exec("BEGIN;");
    for (int i = 0; i < Rows; ++i) {
      auto* song = new TSongLike;
      song->Name = Text(random, 24);
      song->Lyrics = Text(random, 1500);
      TMemento m;
      song->SaveToMemento(m);
      db.BindInt64(insert, 1, i + 1);
      db.BindText(insert, 2, m.Name);
      db.BindBool(insert, 3, m.Active);
      db.BindDouble(insert, 4, m.Updated);
      db.BindText(insert, 5, m.Kind);
      db.BindText(insert, 6, m.Tags);
      db.BindText(insert, 7, m.Data);
      db.BindBlob(insert, 8, m.Binary.get());
      db.Execute(insert);
      song->Dispose();
    }
    db.Exec("COMMIT;");
    db.Finalize(insert);
    return file;
  }();
  return path;
}

void BM_Save10000(benchmark::State& state) {
  std::mt19937 random(3);
  std::vector<std::pair<std::string, std::string>> content;
  for (int i = 0; i < Rows; ++i)
    content.emplace_back(Text(random, 24), Text(random, 1500));
  const std::string file = TempFile("save.db");
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(file);
    auto db = std::make_unique<TCachingDatabase>(file);
    state.ResumeTiming();
    for (int i = 0; i < Rows; ++i) {
      auto* song = new TSongLike;
      song->Name = content[i].first;
      song->Lyrics = content[i].second;
      db->Save(song);
    }
    state.PauseTiming();
    db.reset();
    state.ResumeTiming();
  }
  std::filesystem::remove(file);
  state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_Save10000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly();

void BM_Load10000(benchmark::State& state) {
  const std::string& file = Library();
  for (auto _ : state) {
    auto db = std::make_unique<TCachingDatabase>(file);
    for (int i = 1; i <= Rows; ++i)
      benchmark::DoNotOptimize(db->Load(new TSongLike, i));
    state.PauseTiming(); // letting go of the cache is not part of loading
    db.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_Load10000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly();

void BM_LoadCached10000(benchmark::State& state) {
  TCachingDatabase db(Library());
  for (int i = 1; i <= Rows; ++i)
    db.Load(new TSongLike, i);
  for (auto _ : state)
    for (int i = 1; i <= Rows; ++i)
      benchmark::DoNotOptimize(db.Load(new TSongLike, i));
  state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_LoadCached10000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_SearchTwoWordsWithTags(benchmark::State& state) {
  TDatabase db(Library());
  size_t entries = 0;
  for (auto _ : state) {
    const TSearchList list = db.Search("gnade herr", Filters::Songs, true);
    entries = list.size();
  }
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_SearchTwoWordsWithTags)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_SearchEmpty(benchmark::State& state) {
  TDatabase db(Library());
  for (auto _ : state)
    benchmark::DoNotOptimize(db.Search("", Filters::Songs, true));
}
BENCHMARK(BM_SearchEmpty)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

} // namespace

int main(int argc, char** argv) {
  TQuiet quiet;
  SetMessageHandler(&quiet);
  SetLogSink([](const std::string&) {});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove(Library());
  return 0;
}
