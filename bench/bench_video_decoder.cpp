// The video decoder on a full-HD clip: frames per second of decoding plus
// the conversion to blue-green-red, and the time from opening the file to
// its first frame (what a video background costs when a design is shown).
//
// The clip (1920 x 1080, 25 frames per second, 3 seconds of ffmpeg's moving
// test pattern, H.264 when this ffmpeg has libx264, else MPEG-4 video) is
// made once per run by the ffmpeg command and decoded from memory.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BenchClip.h"
#include "persistence/MemoryStream.h"
#include "platform/VideoDecoder.h"

using namespace halvyn;

namespace {

using bench::Clip;

// An opened clip with a decoder for its video stream, read from memory the
// way a video medium reads its FileData.
struct TPlayer {
  explicit TPlayer(const std::vector<uint8_t>& bytes) : File(bytes) {
    Instance.Open(
        [this](uint8_t* buffer, int64_t count) -> int64_t {
          return static_cast<int64_t>(File.Read(buffer, static_cast<size_t>(count)));
        },
        [this](int64_t offset, int whence) -> int64_t {
          const int64_t base = whence == 0   ? 0
                               : whence == 1 ? static_cast<int64_t>(File.Position())
                               : whence == 2 ? static_cast<int64_t>(File.Size())
                                             : -1;
          if (base < 0 || base + offset < 0)
            return -1;
          File.SetPosition(static_cast<size_t>(base + offset));
          return base + offset;
        });
    Video = Instance.CreateDecoder(0);
  }
  TMemoryStream File;
  TVideoInstance Instance;
  std::unique_ptr<TVideoDecoder> Video;
};

bool Usable(benchmark::State& state) {
  if (Clip().Bytes.empty()) {
    state.SkipWithError("could not make the clip: is the ffmpeg command on PATH?");
    return false;
  }
  state.SetLabel(Clip().Codec + " 1920x1080");
  return true;
}

void BM_DecodeToBGR(benchmark::State& state) {
  if (!Usable(state))
    return;
  int64_t frames = 0;
  for (auto _ : state) {
    TPlayer player(Clip().Bytes);
    if (!player.Video) {
      state.SkipWithError("the clip has no video decoder");
      return;
    }
    while (auto package = player.Instance.ReadPackage())
      frames += player.Video->Decode(*package);
    benchmark::DoNotOptimize(player.Video->FrameBuffer()[0]);
  }
  // items_per_second is frames per second, including the opening.
  state.SetItemsProcessed(frames);
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DecodeToBGR)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

void BM_OpenToFirstFrame(benchmark::State& state) {
  if (!Usable(state))
    return;
  for (auto _ : state) {
    TPlayer player(Clip().Bytes);
    int frames = 0;
    while (frames == 0) {
      auto package = player.Instance.ReadPackage();
      if (!package) {
        state.SkipWithError("no frame in the clip");
        return;
      }
      frames = player.Video->Decode(*package);
    }
    benchmark::DoNotOptimize(player.Video->FrameBuffer()[0]);
  }
}
BENCHMARK(BM_OpenToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
