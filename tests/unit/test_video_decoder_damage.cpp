// The video decoder on bytes that are no video, on cut files and on files
// damaged inside: it reports "not opened" or decodes what it can, and always
// comes to the end.
#include <gtest/gtest.h>

#include <random>

#include "VideoTestSupport.h"

using namespace halvyn;
using namespace halvyn::test;

namespace {

std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(count);
  for (auto& b : bytes)
    b = static_cast<uint8_t>(random());
  return bytes;
}

std::vector<uint8_t> Text(const std::string& line, int times) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < times; ++i)
    bytes.insert(bytes.end(), line.begin(), line.end());
  return bytes;
}

void ExpectNothingOpen(TVideoInstance& instance) {
  EXPECT_FALSE(instance.Opened());
  EXPECT_EQ(instance.StreamCount(), 0);
  EXPECT_EQ(instance.DurationMs(), 0);
  TVideoStreamInfo info;
  info.StreamType = 7;
  EXPECT_FALSE(instance.GetStreamInfo(0, info));
  EXPECT_EQ(info.StreamType, 7) << "left as it was";
  EXPECT_EQ(instance.CreateDecoder(0), nullptr);
  EXPECT_EQ(instance.ReadPackage(), nullptr);
}

} // namespace

TEST(VideoDamage, BytesThatAreNoVideoDoNotOpen) {
  const std::pair<const char*, std::vector<uint8_t>> cases[] = {
      {"empty", {}},
      {"zeros", std::vector<uint8_t>(4096, 0)},
      {"random", RandomBytes(64 * 1024, 7)},
      {"text", Text("Amazing grace, how sweet the sound\r\n", 200)},
      {"a RIFF header and nothing more", Text(std::string("RIFF\x10\0\0\0AVI LIST", 16), 1)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    TMemoryFile file(bytes);
    TVideoInstance instance;
    EXPECT_FALSE(instance.Open(file.Reader(), file.Seeker()));
    ExpectNothingOpen(instance);
    instance.Close(); // closing a failed instance is harmless, and so is doing it twice
    instance.Close();
  }
}

TEST(VideoDamage, ANeverOpenedOrFailingReaderOpensNothing) {
  TVideoInstance fresh;
  ExpectNothingOpen(fresh);

  TVideoInstance noReader;
  EXPECT_FALSE(noReader.Open(nullptr, nullptr));
  ExpectNothingOpen(noReader);

  int calls = 0;
  TVideoInstance failing;
  EXPECT_FALSE(failing.Open([&](uint8_t*, int64_t) -> int64_t { return ++calls, -1; }, nullptr));
  ExpectNothingOpen(failing);
  EXPECT_GT(calls, 0);

  // Exceptions of the callbacks do not cross FFmpeg; they read as errors.
  TVideoInstance throwing;
  EXPECT_FALSE(throwing.Open([](uint8_t*, int64_t) -> int64_t { throw std::runtime_error("gone"); },
                             [](int64_t, int) -> int64_t { throw std::runtime_error("gone"); }));
  ExpectNothingOpen(throwing);
}

struct TCutCase {
  const char* Name;
  const char* File;
  const char* Codec;
  double Keep;     // the part of the file kept
  bool Opens;      // whether what is left still opens
};

void PrintTo(const TCutCase& c, std::ostream* out) {
  *out << c.Name;
}

class VideoCutFiles : public ::testing::TestWithParam<TCutCase> {};

TEST_P(VideoCutFiles, OpenOrNotAndDecodeWhatIsThereToTheEnd) {
  HALVYN_REQUIRE_FFMPEG();
  const TCutCase& c = GetParam();
  TTempDir dir;
  // Noise makes every frame cost bytes, so that a cut falls among frames.
  auto bytes = MakeMedia(dir, c.File,
                         std::string("-f lavfi -i color=c=0xE08020:s=64x48:r=25:d=2,noise=alls=6:allf=t+u ") +
                             c.Codec);
  ASSERT_FALSE(bytes.empty());
  bytes.resize(static_cast<size_t>(bytes.size() * c.Keep));

  TOpenedMedia media(std::move(bytes));
  EXPECT_EQ(media.Instance.Opened(), c.Opens);
  if (!c.Opens) {
    ExpectNothingOpen(media.Instance);
    return;
  }
  ASSERT_TRUE(media.Video);
  const std::vector<double> times = DecodeAll(media);
  EXPECT_GT(times.size(), 5u);
  EXPECT_LT(times.size(), 50u);
  EXPECT_EQ(media.Instance.ReadPackage(), nullptr);
  // After a cut through a frame the last picture may be patched up by the
  // codec; the first ones are whole.
  ASSERT_TRUE(media.Video->Seek(0));
  ASSERT_TRUE(DecodeNextFrame(media));
  EXPECT_TRUE(FrameIs(*media.Video, {0x20, 0x80, 0xE0}, 30));
}

const TCutCase CUTS[] = {
    {"Mp4WithItsIndexAtTheEnd", "a.mp4", "-c:v mpeg4", 0.6, false},
    {"Mp4WithItsIndexFirst", "b.mp4", "-c:v mpeg4 -movflags +faststart", 0.6, true},
    {"Avi", "a.avi", "-c:v mpeg4", 0.6, true},
    {"MpegTs", "a.ts", "-c:v mpeg2video", 0.6, true},
    {"Flv", "a.flv", "-c:v flv", 0.6, true},
    {"Wmv", "a.wmv", "-c:v wmv2", 0.6, true},
};

INSTANTIATE_TEST_SUITE_P(Files, VideoCutFiles, ::testing::ValuesIn(CUTS),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(VideoDamage, FilesDamagedInsideDecodeToTheEndWithoutLeavingTheBuffer) {
  HALVYN_REQUIRE_FFMPEG();
  TTempDir dir;
  const std::pair<const char*, const char*> formats[] = {
      {"a.mp4", "-c:v mpeg4"}, {"a.avi", "-c:v mpeg4"},  {"a.ts", "-c:v mpeg2video"},
      {"a.flv", "-c:v flv"},   {"a.wmv", "-c:v wmv2"},   {"a.mkv", "-c:v mpeg4"},
  };
  for (const auto& [name, codec] : formats) {
    const auto original =
        MakeMedia(dir, name, std::string("-f lavfi -i testsrc=s=64x48:r=25:d=2 ") + codec + " -g 12");
    ASSERT_FALSE(original.empty()) << name;
    // Runs of random bytes over the middle of the file, past its headers.
    int decoded = 0;
    for (uint32_t seed = 1; seed <= 8; ++seed) {
      SCOPED_TRACE(std::string(name) + " seed " + std::to_string(seed));
      auto bytes = original;
      std::mt19937 random(seed);
      for (int run = 0; run < 6; ++run) {
        const size_t at = bytes.size() / 4 + random() % (bytes.size() / 2);
        for (size_t i = at; i < std::min(bytes.size(), at + 1 + random() % 64); ++i)
          bytes[i] = static_cast<uint8_t>(random());
      }
      TOpenedMedia media(std::move(bytes));
      if (!media.Video)
        continue;
      const uint8_t* buffer = media.Video->FrameBuffer();
      decoded += !DecodeAll(media).empty();
      EXPECT_EQ(media.Video->FrameBuffer(), buffer);
      EXPECT_EQ(media.Video->FrameBufferSize(), 64u * 48 * 3);
      // Seeking back into the damage works as well.
      if (media.Video->Seek(500))
        DecodeAll(media);
    }
    EXPECT_GT(decoded, 0) << name << ": the damage should leave most files playable";
  }
}
