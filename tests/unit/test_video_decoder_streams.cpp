// The video decoder on files with several streams, without video, with a
// picture size that changes, with a damaged package; and the lifetimes of
// instance, decoders and packages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "VideoTestSupport.h"

using namespace halvyn;
using namespace halvyn::test;

namespace {

constexpr TBGR ORANGE{0x20, 0x80, 0xE0};
constexpr TBGR BLUE{0xFF, 0, 0};
const std::string ORANGE_SOURCE = "-f lavfi -i color=c=0xE08020:s=64x48:r=25:d=2 ";

} // namespace

TEST(VideoStreams, AudioBeforeVideoStillGivesTheVideoAtItsIndex) {
  HALVYN_REQUIRE_FFMPEG();
  TTempDir dir;
  auto bytes = MakeMedia(dir, "av.mp4",
                         "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 " + ORANGE_SOURCE +
                             "-map 0:a -map 1:v -c:a aac -c:v mpeg4");
  ASSERT_FALSE(bytes.empty());
  TOpenedMedia media(std::move(bytes));
  ASSERT_TRUE(media.Instance.Opened());
  ASSERT_EQ(media.Instance.StreamCount(), 2);

  TVideoStreamInfo audio, video;
  ASSERT_TRUE(media.Instance.GetStreamInfo(0, audio));
  ASSERT_TRUE(media.Instance.GetStreamInfo(1, video));
  EXPECT_EQ(audio.StreamType, STREAM_TYPE_AUDIO);
  EXPECT_EQ(audio.SamplesPerSecond, 44100);
  EXPECT_EQ(audio.ChannelCount, 1);
  EXPECT_EQ(audio.FrameWidth, 0);
  EXPECT_EQ(video.StreamType, STREAM_TYPE_VIDEO);
  EXPECT_EQ(video.FrameWidth, 64);
  EXPECT_EQ(video.FrameHeight, 48);
  EXPECT_DOUBLE_EQ(video.FrameDuration, 0.04);

  ASSERT_TRUE(media.Video);
  ASSERT_TRUE(media.Audio);
  EXPECT_EQ(media.Video->StreamIndex(), 1);
  EXPECT_EQ(media.Audio->StreamIndex(), 0);
  EXPECT_EQ(media.Audio->Width(), 0);

  // Packages of both streams come interleaved; each decoder takes only its own.
  int videoFrames = 0, audioFrames = 0, foreign = 0;
  for (int n = 0; n < PACKAGE_LIMIT; ++n) {
    auto package = media.Instance.ReadPackage();
    if (!package)
      break;
    const int v = media.Video->Decode(*package);
    const int a = media.Audio->Decode(*package);
    videoFrames += v;
    audioFrames += a;
    if (package->StreamIndex() == 0 && v != 0)
      ++foreign;
    if (package->StreamIndex() == 1 && a != 0)
      ++foreign;
  }
  EXPECT_EQ(foreign, 0);
  EXPECT_EQ(videoFrames, 50);
  EXPECT_GT(audioFrames, 40); // 1024 samples each: about 86
  EXPECT_TRUE(FrameIs(*media.Video, ORANGE));
  // Decoding the audio only moves its clock: to its last frame, which
  // starts less than 1024 samples before the end.
  EXPECT_NEAR(media.Audio->TimeCode(), 2.0 - 1024.0 / 44100, 0.03);

  // Seeking the video moves the whole file: the audio decoder starts over
  // at the target too, and its clock runs on from there.
  ASSERT_TRUE(media.Video->Seek(1000));
  EXPECT_EQ(media.Audio->TimeCode(), 1.0);
  DecodeUntil(media, 1.12);
  EXPECT_NEAR(media.Audio->TimeCode(), 1.1, 0.15);
  EXPECT_TRUE(FrameIs(*media.Video, ORANGE));
}

TEST(VideoStreams, AnEndPackageLeftUndecodedDoesNotHoldUpTheEnd) {
  HALVYN_REQUIRE_FFMPEG();
  TTempDir dir;
  auto bytes = MakeMedia(dir, "av.avi",
                         "-f lavfi -i sine=duration=2 " + ORANGE_SOURCE + "-map 0:a -map 1:v -c:a mp2 -c:v mpeg4");
  ASSERT_FALSE(bytes.empty());
  TOpenedMedia media(std::move(bytes));
  ASSERT_TRUE(media.Audio);
  // Only the video decoder is fed; the audio decoder never sees a package.
  int packages = 0;
  while (auto package = media.Instance.ReadPackage()) {
    media.Video->Decode(*package);
    ASSERT_LT(++packages, PACKAGE_LIMIT);
  }
  EXPECT_EQ(media.Instance.ReadPackage(), nullptr);
  EXPECT_NEAR(media.Video->TimeCode(), 1.96, 1e-3);
}

struct TAudioOnlyCase {
  const char* Name;
  const char* File;
  const char* Args;
  const char* Encoder;
};

void PrintTo(const TAudioOnlyCase& c, std::ostream* out) {
  *out << c.Name;
}

class VideoAudioOnly : public ::testing::TestWithParam<TAudioOnlyCase> {};

TEST_P(VideoAudioOnly, OpensWithoutAVideoStream) {
  HALVYN_REQUIRE_FFMPEG();
  const TAudioOnlyCase& c = GetParam();
  if (!HaveEncoder(c.Encoder))
    GTEST_SKIP() << "this ffmpeg has no encoder " << c.Encoder;
  TTempDir dir;
  auto bytes = MakeMedia(dir, c.File, std::string("-f lavfi -i sine=duration=2 ") + c.Args);
  ASSERT_FALSE(bytes.empty());
  TOpenedMedia media(std::move(bytes));
  ASSERT_TRUE(media.Instance.Opened());
  EXPECT_NEAR(media.Instance.DurationMs(), 2000, 100);
  EXPECT_FALSE(media.Video);
  ASSERT_TRUE(media.Audio);
  for (int i = 0; i < media.Instance.StreamCount(); ++i) {
    TVideoStreamInfo info;
    ASSERT_TRUE(media.Instance.GetStreamInfo(i, info));
    EXPECT_NE(info.StreamType, STREAM_TYPE_VIDEO) << "stream " << i;
    if (info.StreamType != STREAM_TYPE_AUDIO) {
      EXPECT_EQ(media.Instance.CreateDecoder(i), nullptr) << "stream " << i;
    }
  }
  DecodeAll(media);
  EXPECT_GT(media.Audio->TimeCode(), 1.9);

  // The audio decoder seeks the file when there is no video decoder.
  ASSERT_TRUE(media.Audio->Seek(1000));
  EXPECT_EQ(media.Audio->TimeCode(), 1.0);
  auto package = media.Instance.ReadPackage();
  ASSERT_TRUE(package);
  media.Audio->Decode(*package);
  EXPECT_NEAR(media.Audio->TimeCode(), 1.0, 0.1);
}

const TAudioOnlyCase AUDIO_ONLY[] = {
    {"Wave", "a.wav", "-c:a pcm_s16le", "pcm_s16le"},
    {"AacInMp4", "a.m4a", "-c:a aac", "aac"},
    // The cover picture is a stream of the video type, and must not count.
    {"Mp3WithCoverPicture", "a.mp3",
     "-f lavfi -i color=s=32x32:d=0.04 -map 0 -map 1 -c:a libmp3lame -c:v mjpeg -disposition:v:0 attached_pic",
     "libmp3lame"},
};

INSTANTIATE_TEST_SUITE_P(Files, VideoAudioOnly, ::testing::ValuesIn(AUDIO_ONLY),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(VideoStreams, ALaterFrameOfAnotherSizeIsScaledToTheFirstSize) {
  HALVYN_REQUIRE_FFMPEG();
  TTempDir dir;
  // Two transport streams one after the other are one valid stream whose
  // picture size changes; the second runs on from the first's clock.
  auto first = MakeMedia(dir, "1.ts", "-f lavfi -i color=c=0xE08020:s=64x48:r=25:d=1 -c:v mpeg2video");
  for (const char* size : {"32x24", "96x80"}) {
    SCOPED_TRACE(size);
    auto second = MakeMedia(dir, "2.ts",
                            std::string("-f lavfi -i color=c=blue:r=25:d=1:s=") + size +
                                " -c:v mpeg2video -output_ts_offset 1");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    std::vector<uint8_t> bytes = first;
    bytes.insert(bytes.end(), second.begin(), second.end());

    TOpenedMedia media(std::move(bytes));
    ASSERT_TRUE(media.Video);
    ASSERT_EQ(media.Video->Width(), 64);
    ASSERT_EQ(media.Video->Height(), 48);
    const uint8_t* buffer = media.Video->FrameBuffer();

    // The seam between the two streams costs a frame (ffprobe counts 49 too).
    const std::vector<double> times = DecodeAll(media);
    EXPECT_GE(times.size(), 48u);
    EXPECT_EQ(media.Video->Width(), 64);
    EXPECT_EQ(media.Video->Height(), 48);
    EXPECT_EQ(media.Video->FrameBufferSize(), 64u * 48 * 3);
    EXPECT_EQ(media.Video->FrameBuffer(), buffer) << "the buffer never moves";
    // Scaled over the whole picture, bottom right corner included.
    EXPECT_TRUE(FrameIs(*media.Video, BLUE));
    EXPECT_NEAR(media.Video->TimeCode(), 1.96, 0.05);
  }
}

TEST(VideoStreams, ABrokenPackageGivesNoFrameAndKeepsTheLastGoodOne) {
  HALVYN_REQUIRE_FFMPEG();
  TTempDir dir;
  // Motion JPEG in AVI: every frame is one "00dc" chunk that decodes alone.
  auto bytes = MakeMedia(dir, "a.avi", ORANGE_SOURCE + "-c:v mjpeg");
  ASSERT_FALSE(bytes.empty());
  const std::string_view chunk("00dc");
  const auto findChunk = [&](size_t from) {
    return std::search(bytes.begin() + static_cast<ptrdiff_t>(from), bytes.end(), chunk.begin(), chunk.end()) -
           bytes.begin();
  };
  // The first "00dc" is in the header's list of chunks; skip ten frames.
  size_t at = static_cast<size_t>(findChunk(0));
  for (int k = 0; k <= 10; ++k)
    at = static_cast<size_t>(findChunk(at + 4));
  ASSERT_LT(at + 8, bytes.size());
  const uint32_t size = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | uint32_t{bytes[at + 7]} << 24;
  ASSERT_LT(at + 8 + size, bytes.size());
  std::fill_n(bytes.begin() + static_cast<ptrdiff_t>(at + 8), size, uint8_t{0});

  TOpenedMedia media(std::move(bytes));
  ASSERT_TRUE(media.Video);
  int frames = 0, broken = 0;
  std::vector<uint8_t> before;
  for (int n = 0; n < PACKAGE_LIMIT; ++n) {
    auto package = media.Instance.ReadPackage();
    if (!package)
      break;
    before.assign(media.Video->FrameBuffer(), media.Video->FrameBuffer() + media.Video->FrameBufferSize());
    const double time = media.Video->TimeCode();
    if (media.Video->Decode(*package) > 0) {
      ++frames;
      continue;
    }
    if (package->Size() == 0)
      continue; // an end package
    ++broken;
    EXPECT_EQ(media.Video->TimeCode(), time);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), media.Video->FrameBuffer()));
  }
  EXPECT_EQ(broken, 1);
  EXPECT_EQ(frames, 49);
  EXPECT_TRUE(FrameIs(*media.Video, ORANGE));
}

TEST(VideoStreams, DecodersAndPackagesMayOutliveTheirInstance) {
  HALVYN_REQUIRE_FFMPEG();
  TTempDir dir;
  TMemoryFile file(MakeMedia(dir, "a.avi", ORANGE_SOURCE + "-c:v mpeg4"));
  ASSERT_GT(file.Stream.Size(), 0u);
  auto instance = std::make_unique<TVideoInstance>();
  ASSERT_TRUE(instance->Open(file.Reader(), file.Seeker()));
  auto decoder = instance->CreateDecoder(0);
  ASSERT_TRUE(decoder);
  std::vector<std::unique_ptr<TVideoPackage>> packages;
  while (auto package = instance->ReadPackage())
    if (package->Size() > 0)
      packages.push_back(std::move(package));
  ASSERT_EQ(packages.size(), 50u);

  instance->Close();
  EXPECT_FALSE(instance->Opened());
  EXPECT_EQ(instance->StreamCount(), 0);
  EXPECT_EQ(instance->ReadPackage(), nullptr);
  EXPECT_FALSE(decoder->Seek(0));
  // The packages still hold their bytes and decode (all but the few frames a
  // threaded codec holds back until the end packages, which are gone).
  int frames = 0;
  for (const auto& package : packages)
    frames += decoder->Decode(*package);
  EXPECT_GT(frames, 30);
  EXPECT_TRUE(FrameIs(*decoder, ORANGE));
  const double time = decoder->TimeCode();

  // Opened again, the instance works on; the old decoder is not its own.
  file.Stream.SetPosition(0);
  ASSERT_TRUE(instance->Open(file.Reader(), file.Seeker()));
  auto second = instance->CreateDecoder(0);
  ASSERT_TRUE(second);
  ASSERT_TRUE(second->Seek(1000));
  EXPECT_EQ(decoder->TimeCode(), time) << "a seek of the new file leaves the old decoder alone";
  instance.reset();
  EXPECT_FALSE(second->Seek(0));
}

TEST(VideoStreams, WithoutASeekCallbackTheFileStillPlaysButCannotSeek) {
  HALVYN_REQUIRE_FFMPEG();
  TTempDir dir;
  TMemoryFile file(MakeMedia(dir, "a.ts", ORANGE_SOURCE + "-c:v mpeg2video"));
  ASSERT_GT(file.Stream.Size(), 0u);
  TVideoInstance instance;
  ASSERT_TRUE(instance.Open(file.Reader(), nullptr));
  auto decoder = instance.CreateDecoder(0);
  ASSERT_TRUE(decoder);
  int frames = 0;
  while (auto package = instance.ReadPackage())
    frames += decoder->Decode(*package);
  EXPECT_EQ(frames, 50);
  EXPECT_FALSE(decoder->Seek(0));
}
