// Fixtures of the video decoder tests: small media files made at test time
// by the ffmpeg command, an in-memory file behind the decoder's callbacks
// (the way a video medium serves its FileData), and decoding loops shaped
// like the video medium's timer tick.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "persistence/MemoryStream.h"
#include "platform/VideoDecoder.h"

namespace halvyn::test {

inline bool HaveFFmpeg() {
  static const bool have = std::system("ffmpeg -hide_banner -version > /dev/null 2>&1") == 0;
  return have;
}

inline bool HaveEncoder(const std::string& name) {
  if (!HaveFFmpeg())
    return false;
  const std::string command =
      "ffmpeg -hide_banner -h encoder=" + name + " 2> /dev/null | grep -q '^Encoder '";
  return std::system(command.c_str()) == 0;
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs "ffmpeg <args> <folder>/<name>" and answers the file's bytes, empty
// when ffmpeg failed.
inline std::vector<uint8_t> MakeMedia(const TTempDir& dir, const std::string& name, const std::string& args) {
  const std::string path = dir.File(name);
  const std::string command = "ffmpeg -hide_banner -loglevel error -nostdin -y " + args + " '" + path + "'";
  if (std::system(command.c_str()) != 0)
    return {};
  return ReadFileBytes(path);
}

// A media file held in memory, read through the decoder's callbacks with the
// same answers the video medium gives.
class TMemoryFile {
public:
  explicit TMemoryFile(std::vector<uint8_t> bytes) : Stream(std::move(bytes)) {}

  TVideoReadCallback Reader() {
    return [this](uint8_t* buffer, int64_t count) -> int64_t {
      return static_cast<int64_t>(Stream.Read(buffer, static_cast<size_t>(count)));
    };
  }
  TVideoSeekCallback Seeker() {
    return [this](int64_t offset, int whence) -> int64_t {
      int64_t base = 0;
      switch (whence) {
      case 0: base = 0; break;
      case 1: base = static_cast<int64_t>(Stream.Position()); break;
      case 2: base = static_cast<int64_t>(Stream.Size()); break;
      default:
        OddWhences.push_back(whence);
        return -1;
      }
      if (base + offset < 0)
        return -1;
      Stream.SetPosition(static_cast<size_t>(base + offset));
      return base + offset;
    };
  }

  TMemoryStream Stream;
  std::vector<int> OddWhences; // whence values other than 0, 1, 2 we were asked
};

// An opened file with decoders for its first video and first audio stream,
// chosen the way the video medium chooses them.
struct TOpenedMedia {
  explicit TOpenedMedia(std::vector<uint8_t> bytes) : File(std::move(bytes)) {
    if (!Instance.Open(File.Reader(), File.Seeker()))
      return;
    for (int i = 0; i < Instance.StreamCount(); ++i) {
      TVideoStreamInfo info;
      if (!Instance.GetStreamInfo(i, info))
        continue;
      if (info.StreamType == STREAM_TYPE_VIDEO && !Video)
        Video = Instance.CreateDecoder(i);
      else if (info.StreamType == STREAM_TYPE_AUDIO && !Audio)
        Audio = Instance.CreateDecoder(i);
    }
  }

  TMemoryFile File;
  TVideoInstance Instance;
  std::unique_ptr<TVideoDecoder> Video;
  std::unique_ptr<TVideoDecoder> Audio;
};

// More packages than any fixture has: reaching it means the end of the file
// never came.
constexpr int PACKAGE_LIMIT = 20000;

// Decodes like the video medium's tick: reads packages until the video
// decoder's time code is above t or the file ends. Answers the frames.
inline int DecodeUntil(TOpenedMedia& media, double t) {
  int frames = 0;
  for (int n = 0; n < PACKAGE_LIMIT; ++n) {
    if (media.Video->TimeCode() > t)
      return frames;
    auto package = media.Instance.ReadPackage();
    if (!package)
      return frames;
    if (media.Video->Decode(*package) > 0)
      ++frames;
    if (media.Audio)
      media.Audio->Decode(*package);
  }
  ADD_FAILURE() << "no end of file after " << PACKAGE_LIMIT << " packages";
  return frames;
}

// Reads packages until the video decoder completes a frame; false at the end.
inline bool DecodeNextFrame(TOpenedMedia& media) {
  for (int n = 0; n < PACKAGE_LIMIT; ++n) {
    auto package = media.Instance.ReadPackage();
    if (!package)
      return false;
    if (media.Audio)
      media.Audio->Decode(*package);
    if (media.Video->Decode(*package) > 0)
      return true;
  }
  ADD_FAILURE() << "no end of file after " << PACKAGE_LIMIT << " packages";
  return false;
}

// Decodes every package to the end of the file and answers the video time
// code of each frame.
inline std::vector<double> DecodeAll(TOpenedMedia& media) {
  std::vector<double> times;
  for (int n = 0; n < PACKAGE_LIMIT; ++n) {
    auto package = media.Instance.ReadPackage();
    if (!package)
      return times;
    if (media.Video && media.Video->Decode(*package) > 0)
      times.push_back(media.Video->TimeCode());
    if (media.Audio)
      media.Audio->Decode(*package);
  }
  ADD_FAILURE() << "no end of file after " << PACKAGE_LIMIT << " packages";
  return times;
}

struct TBGR {
  int B, G, R;
};

// Every pixel of the decoder's frame is within tolerance of the colour.
inline ::testing::AssertionResult FrameIs(const TVideoDecoder& decoder, TBGR colour, int tolerance = 20) {
  const uint8_t* p = decoder.FrameBuffer();
  for (size_t i = 0; i + 2 < decoder.FrameBufferSize(); i += 3) {
    if (std::abs(p[i] - colour.B) > tolerance || std::abs(p[i + 1] - colour.G) > tolerance ||
        std::abs(p[i + 2] - colour.R) > tolerance) {
      const size_t pixel = i / 3;
      return ::testing::AssertionFailure()
             << "pixel (" << pixel % decoder.Width() << ", " << pixel / decoder.Width() << ") is B " << int{p[i]}
             << " G " << int{p[i + 1]} << " R " << int{p[i + 2]} << ", expected B " << colour.B << " G "
             << colour.G << " R " << colour.R;
    }
  }
  return ::testing::AssertionSuccess();
}

#define HALVYN_REQUIRE_FFMPEG()                                                                    \
  do {                                                                                             \
    if (!::halvyn::test::HaveFFmpeg())                                                             \
      GTEST_SKIP() << "the ffmpeg command is not on PATH; it makes the video fixtures";            \
  } while (0)

} // namespace halvyn::test
