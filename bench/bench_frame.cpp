// One frame of the renderer: three targets (1920 x 1080 and two of 640 x 512)
// drawing the live view and the preview while a transition with a 12-line
// slide runs, with the default design. Needs an X display (xvfb-run); with
// Mesa's software OpenGL this is the cost on a machine without a graphics card.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <filesystem>
#include <unistd.h>

#include "app/USystem.h"
#include "content/USong.h"
#include "content/UTheme.h"
#include "platform/Clock.h"
#include "platform/GLContext.h"
#include "platform/Dialogs.h"
#include "render/UGL.h"
#include "render/UText.h"

using namespace halvyn;

namespace {

TSong* TwelveLineSong() {
  auto* song = new TSong;
  song->Name = "Großer Gott, wir loben dich";
  song->SetOrder(0, "1r");
  std::string slide;
  for (int i = 0; i < 12; ++i)
    slide += std::string(i ? "\r\n" : "") + "Herr, wir preisen deine Stärke, Zeile " + std::to_string(i + 1);
  song->SetVerses(2, 0, {slide});
  song->SetVerses(1, 0, {slide});
  return song;
}

void BM_FrameOfThreeTargetsInATransition(benchmark::State& state) {
  const std::string file =
      (std::filesystem::temp_directory_path() / ("halvyn-bench-frame-" + std::to_string(getpid()) + ".db")).string();
  {
    TSystem system(file);
    system.Start();
    TRef<TSong> song(TwelveLineSong());
    system.LiveView->SetItem(song.Get());
    system.LiveView->Move(+1, VerseStep);
    system.Preview->SetItem(song.Get());
    system.Preview->Move(+1, VerseStep);
    system.Renderer->RegisterOffscreenTarget(0, 1920, 1080, [&] { system.LiveView->Draw(); });
    system.Renderer->RegisterOffscreenTarget(1, 640, 512, [&] { system.LiveView->Draw(); });
    system.Renderer->RegisterOffscreenTarget(2, 640, 512, [&] { system.Preview->Draw(); });
    // Each target draws while its view's transition runs.
    for (int t : {0, 1})
      system.Renderer->GetTarget(t)->Animating = [&] { return system.LiveView->Animating(); };
    system.Renderer->GetTarget(2)->Animating = [&] { return system.Preview->Animating(); };
    system.Renderer->Frame(); // warm: glyphs made, textures uploaded
    const uint64_t warm = TextKit().GlyphRasterisations();
    for (auto _ : state) {
      // Half way through the step transition: both slides are drawn.
      system.LiveView->ChangeTime = NowDateTime() - 0.5 / 86400;
      system.Preview->ChangeTime = system.LiveView->ChangeTime;
      system.Renderer->Frame();
      system.Renderer->GetTarget(0);
      glFinish();
    }
    state.counters["rasterisations_per_frame"] =
        static_cast<double>(TextKit().GlyphRasterisations() - warm) / static_cast<double>(state.iterations());
    system.LiveView->Clear();
    system.Preview->Clear();
  }
  std::filesystem::remove(file);
}
BENCHMARK(BM_FrameOfThreeTargetsInATransition)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

class TQuiet : public TMessageHandler {
public:
  void ShowMessage(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  bool Confirm(const std::string&, const std::string&) override { return false; }
};

} // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  TQuiet quiet;
  SetMessageHandler(&quiet);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  DoneTextKit();
  return 0;
}
