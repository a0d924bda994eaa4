// Fuzz target for the video decoder: arbitrary bytes as a media file,
// opened through the in-memory callbacks, every usable stream decoded, one
// seek into the middle and more decoding. Anything but a crash, a leak or
// an endless loop is fine.
//
// clang: cmake -DHALVYN_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ ..., then
//   build/tests/fuzz_video_decoder corpus/ (a few small real videos make a
//   good start). With g++ the same target builds against a replay driver that
//   runs the files named on the command line once.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "persistence/MemoryStream.h"
#include "platform/VideoDecoder.h"

using namespace halvyn;

namespace {

constexpr int MAX_DECODERS = 4;
constexpr int MAX_PACKAGES = 2000;

void DecodeSome(TVideoInstance& instance, std::vector<std::unique_ptr<TVideoDecoder>>& decoders) {
  for (int n = 0; n < MAX_PACKAGES; ++n) {
    auto package = instance.ReadPackage();
    if (!package)
      return;
    for (auto& decoder : decoders)
      decoder->Decode(*package);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream file(std::vector<uint8_t>(data, data + size));
  TVideoInstance instance;
  const bool opened = instance.Open(
      [&](uint8_t* buffer, int64_t count) -> int64_t {
        return static_cast<int64_t>(file.Read(buffer, static_cast<size_t>(count)));
      },
      [&](int64_t offset, int whence) -> int64_t {
        const int64_t base = whence == 0   ? 0
                             : whence == 1 ? static_cast<int64_t>(file.Position())
                             : whence == 2 ? static_cast<int64_t>(file.Size())
                                           : -1;
        if (base < 0 || base + offset < 0)
          return -1;
        file.SetPosition(static_cast<size_t>(base + offset));
        return base + offset;
      });
  if (!opened)
    return 0;

  std::vector<std::unique_ptr<TVideoDecoder>> decoders;
  for (int i = 0; i < instance.StreamCount() && decoders.size() < MAX_DECODERS; ++i) {
    TVideoStreamInfo info;
    if (instance.GetStreamInfo(i, info) && info.StreamType >= 0)
      if (auto decoder = instance.CreateDecoder(i))
        decoders.push_back(std::move(decoder));
  }
  DecodeSome(instance, decoders);
  if (!decoders.empty() && decoders.front()->Seek(instance.DurationMs() / 2))
    DecodeSome(instance, decoders);
  return 0;
}
