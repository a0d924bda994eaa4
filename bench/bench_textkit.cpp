// The text kit: rasterising the glyphs of a 12-line verse cold (a fresh font,
// as after a rebuild), and laying out and emitting the same verse warm, as
// every frame does. The font is the default font style: 50 text pixels,
// white, a black shadow blurred by 5 and shifted by 2; a second pair of runs
// adds a 3-pixel outline. The sink only counts, so OpenGL is not measured.
#include <benchmark/benchmark.h>

#include "platform/TextKit.h"

using namespace halvyn;

namespace {

const char* const Verse =
    "Der Morgen kommt mit leisem Licht,\r\n"
    "die Nacht vergeht, das Dunkel bricht;\r\n"
    "wir stehen auf und danken dir\r\n"
    "für jeden Atem, jetzt und hier.\r\n"
    "Du gibst das Brot, du gibst das Wort,\r\n"
    "du bist uns Zuflucht, Halt und Hort;\r\n"
    "wo wir auch gehen, bist du schon da,\r\n"
    "so fern du scheinst, so bist du nah.\r\n"
    "Drum singen wir mit frohem Mut\r\n"
    "und trauen dir: du meinst es gut.\r\n"
    "Lob sei dem Vater und dem Sohn\r\n"
    "und Geist, von Ewigkeit her schon.";

class TCountingSink : public TGlyphSink {
public:
  void UploadPage(int, const uint8_t*, int, int, int, int, int) override { ++Uploads; }
  void DrawQuad(int, float, float, float, float, float, float, float, float) override { ++Quads; }
  int64_t Uploads = 0, Quads = 0;
};

TKitFontDesc StyleOf(int border) {
  TKitFontDesc desc; // the font style's defaults
  desc.BorderWidth = border;
  return desc;
}

void DrawVerse(TTextKit& kit, TKitFontId font) {
  kit.BindFont(font);
  kit.SetHAlign(1);
  kit.SetVAlign(1);
  kit.SetLineSpacing(0);
  kit.BeginBlock(-450, -400, 900, 800, true);
  kit.TextOut(Verse);
  kit.EndBlock();
}

void BM_VerseCold(benchmark::State& state) {
  TTextKit kit;
  TCountingSink sink;
  kit.SetSink(&sink);
  const TKitFontDesc desc = StyleOf(static_cast<int>(state.range(0)));
  uint64_t rasterised = 0;
  for (auto _ : state) {
    const uint64_t before = kit.GlyphRasterisations();
    const TKitFontId font = kit.CreateFont(desc);
    DrawVerse(kit, font);
    rasterised += kit.GlyphRasterisations() - before;
    state.PauseTiming();
    kit.FreeFont(font);
    state.ResumeTiming();
  }
  state.counters["rasterisations"] =
      benchmark::Counter(static_cast<double>(rasterised), benchmark::Counter::kAvgIterations);
}

void BM_VerseWarm(benchmark::State& state) {
  TTextKit kit;
  TCountingSink sink;
  kit.SetSink(&sink);
  const TKitFontId font = kit.CreateFont(StyleOf(static_cast<int>(state.range(0))));
  DrawVerse(kit, font); // builds every glyph once
  const uint64_t before = kit.GlyphRasterisations();
  sink.Quads = 0;
  for (auto _ : state)
    DrawVerse(kit, font);
  state.counters["rasterisations"] = benchmark::Counter(
      static_cast<double>(kit.GlyphRasterisations() - before), benchmark::Counter::kAvgIterations);
  state.counters["quads"] =
      benchmark::Counter(static_cast<double>(sink.Quads), benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(BM_VerseCold)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerseWarm)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
