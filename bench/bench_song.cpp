// Song text: parsing and formatting the marked lyrics of a 20-slide bilingual
// song, and walking the steps of 1,000 songs as the step lists do.
#include <benchmark/benchmark.h>

#include <random>

#include "content/UEnvironment.h"
#include "content/USong.h"

using namespace halvyn;

namespace {

// Each of the given number of lines gets six words picked with the caller's generator, and lines
// are joined by "\r\n", so four lines carry three separators.
std::string Slide(std::mt19937& random, int lines) {
  static const char* const words[] = {"Herr", "Gott", "Gnade", "Licht", "Freude", "Himmel", "Erde", "singen",
                                      "ewig", "Liebe", "glory", "grace", "heart", "praise", "King", "light"};
  // The range 0 to 15 matches the sixteen words above; a longer list would need a wider range.
  std::uniform_int_distribution<int> pick(0, 15);
  std::string text;
  for (int line = 0; line < lines; ++line) {
    if (line)
      text += "\r\n";
    for (int w = 0; w < 6; ++w)
      text += std::string(w ? " " : "") + words[pick(random)];
  }
  return text;
}

// Ten slides per language: intro, three verses of two slides, refrain of two, outro.
std::string BilingualLyrics() {
  // With a fixed seed every run builds the same lyrics, so timings from different runs compare.
  std::mt19937 random(11);
  TSong* song = new TSong;
  for (int language = 0; language < 2; ++language) {
    song->SetVerses(0, language, {Slide(random, 4)});
    song->SetVerses(1, language, {Slide(random, 4), Slide(random, 4)});
    for (int verse = 2; verse <= 4; ++verse)
      song->SetVerses(verse, language, {Slide(random, 4), Slide(random, 4)});
    song->SetVerses(13, language, {Slide(random, 4)});
  }
  // The text comes from the song's own formatter, so the benchmark parses exactly what
  // FormatLyrics writes.
  std::string text = song->FormatLyrics();
  song->Dispose();
  return text;
}

void BM_ParseAndFormatBilingualSong(benchmark::State& state) {
  const std::string text = BilingualLyrics();
  TSong* song = new TSong;
  for (auto _ : state) {
    song->ParseLyrics(text);
    benchmark::DoNotOptimize(song->FormatLyrics());
  }
  song->Dispose();
  // Iterations times the text length makes the reported rate lyric bytes per second, with
  // formatting counted in the time.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseAndFormatBilingualSong)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_StepWalkOf1000Songs(benchmark::State& state) {
  std::mt19937 random(5);
  const std::string text = BilingualLyrics();
  // Song i gets orders[i % 5] and orders[(i + 3) % 5]; for i = 2 that is "i1r|2r" and
  // "i1r2r3rbro". With LanguageMode i % 4, the pattern repeats every 20 songs, so each combination
  // appears 50 times.
  const char* const orders[] = {"i1r2r3rbro", "1r2r3r", "i1r|2r", "1*1r*r2*2r*r", "12 3?r"};
  TReferenceList controls; // each control holds its song
  for (int i = 0; i < 1000; ++i) {
    auto* song = new TSong;
    song->ParseLyrics(text);
    song->SetOrder(0, orders[i % 5]);
    song->SetOrder(1, orders[(i + 3) % 5]);
    song->LanguageMode = i % 4;
    controls.Add(new TItemControl(song));
  }
  size_t steps = 0;
  for (auto _ : state) {
    // Resetting each pass makes the counter the step total of one walk over the 1,000 songs, not a
    // sum over iterations.
    steps = 0;
    for (int i = 0; i < controls.Count(); ++i)
      steps += ItemSteps(*static_cast<TItemControl*>(controls.ItemAt(i)), false).size();
  }
  state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_StepWalkOf1000Songs)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

} // namespace

BENCHMARK_MAIN();
