// The video medium on a full-HD clip with a current offscreen OpenGL context:
// frames per second of playback (decoding plus the upload of every frame
// into the texture), and how long opening a video takes until its first
// frames are in the texture (what showing a video background costs).
//
// The clip (1920 x 1080, 25 frames per second, 3 seconds of ffmpeg's moving
// test pattern, H.264 when this ffmpeg has libx264, else MPEG-4 video) is
// made once per run by the ffmpeg command and served from memory. Needs a
// display: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BenchClip.h"
#include "content/UVideo.h"
#include "platform/GLContext.h"
#include "render/UGL.h"

using namespace halvyn;

namespace {

using bench::Clip;

// The context every upload goes to; made once in main.
std::unique_ptr<TGLContext>& Context() {
  static std::unique_ptr<TGLContext> context;
  return context;
}

bool Usable(benchmark::State& state) {
  if (Clip().Bytes.empty()) {
    state.SkipWithError("could not make the clip: is the ffmpeg command on PATH?");
    return false;
  }
  if (!Context() || !Context()->MakeCurrent()) {
    state.SkipWithError("no OpenGL context: run under xvfb-run");
    return false;
  }
  state.SetLabel(Clip().Codec + " 1920x1080");
  return true;
}

// A paused video over a copy of the clip, not yet opened.
TVideo* NewVideo() {
  auto* video = new TVideo;
  video->Name = "clip.mp4";
  video->FileData = std::make_unique<TMemoryStream>(Clip().Bytes);
  video->Loop = false;
  return video;
}

void BM_PlayAndUpload(benchmark::State& state) {
  if (!Usable(state))
    return;
  int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TVideo* video = NewVideo();
    video->LoadTexture();
    if (video->Texture < 0) {
      state.SkipWithError("no texture");
      video->Dispose();
      return;
    }
    const int64_t opened = video->DecodedFrames;
    video->SetPlaying(true);
    // One late tick with the clock past the end: every remaining frame is
    // decoded and uploaded.
    video->StartTick -= 10000;
    state.ResumeTiming();
    video->DecodeFrames();
    glFinish();
    state.PauseTiming();
    frames += video->DecodedFrames - opened;
    video->SetPlaying(false);
    video->Dispose();
    state.ResumeTiming();
  }
  // items_per_second is frames per second.
  state.SetItemsProcessed(frames);
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PlayAndUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

void BM_LoadTextureToFirstFrame(benchmark::State& state) {
  if (!Usable(state))
    return;
  int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TVideo* video = NewVideo();
    state.ResumeTiming();
    // Opens the file, creates the 2048 x 2048 texture and shows the start:
    // the frames up to three frame periods ahead are decoded and uploaded.
    video->LoadTexture();
    glFinish();
    state.PauseTiming();
    frames += video->DecodedFrames;
    if (video->Texture < 0 || video->DecodedFrames == 0) {
      state.SkipWithError("no frame in the texture");
      video->Dispose();
      return;
    }
    video->Dispose();
    state.ResumeTiming();
  }
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoadTextureToFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  Context() = TGLContext::Offscreen(16, 16);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Context().reset();
  return 0;
}
