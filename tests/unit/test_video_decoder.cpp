// The video decoder over the containers and codecs churches bring: stream
// information, colours and sizes of decoded frames, time codes, seeking, and
// the end of the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "VideoTestSupport.h"

using namespace halvyn;
using namespace halvyn::test;

namespace {

// 0xE08020 as the decoder gives it: blue, green, red. Three different
// channels, so any swap shows.
constexpr TBGR ORANGE{0x20, 0x80, 0xE0};
constexpr TBGR BLUE{0xFF, 0, 0};

struct TFormatCase {
  const char* Name;
  const char* File;
  const char* Codec;    // ffmpeg output options
  const char* Encoder;  // needed for Codec
  const char* Fallback; // options when Encoder is missing, or nullptr
  const char* Rate;     // the fixture's frame rate, as ffmpeg reads it
  double FramesPerSecond;
  int Frames; // in two seconds
  // An MPEG program stream stamps few packs, and its length is estimated
  // from the last stamp near the end.
  int DurationToleranceMs = 80;
};

const TFormatCase FORMATS[] = {
    {"Mp4H264", "a.mp4", "-c:v libx264 -pix_fmt yuv420p", "libx264", "-c:v mpeg4", "25", 25, 50},
    {"Mp4H264Ntsc", "b.mp4", "-c:v libx264 -pix_fmt yuv420p", "libx264", "-c:v mpeg4", "30000/1001",
     30000.0 / 1001, 60},
    {"MovMotionJpeg", "a.mov", "-c:v mjpeg", "mjpeg", nullptr, "25", 25, 50},
    {"AviMpeg4", "a.avi", "-c:v mpeg4", "mpeg4", nullptr, "25", 25, 50},
    {"WebmVp8", "a.webm", "-c:v libvpx", "libvpx", nullptr, "25", 25, 50},
    {"WebmVp9", "b.webm", "-c:v libvpx-vp9", "libvpx-vp9", nullptr, "25", 25, 50},
    {"FlvSorenson", "a.flv", "-c:v flv", "flv", nullptr, "25", 25, 50},
    {"MpegTsMpeg2", "a.ts", "-c:v mpeg2video", "mpeg2video", nullptr, "25", 25, 50},
    {"MpegPsMpeg1", "a.mpg", "-c:v mpeg1video -f mpeg", "mpeg1video", nullptr, "25", 25, 50, 500},
    {"WmvAsf", "a.wmv", "-c:v wmv2", "wmv2", nullptr, "25", 25, 50},
};

void PrintTo(const TFormatCase& c, std::ostream* out) {
  *out << c.Name;
}

class VideoFormats : public ::testing::TestWithParam<TFormatCase> {
protected:
  // Two seconds of a 64 x 48 picture: the first colour for the first second,
  // the second colour after it, a key frame at least every 12 frames. A
  // little noise keeps the codecs from squeezing it into a few bytes, which
  // no real file does (and which leaves some containers without time stamps
  // to measure their length).
  std::vector<uint8_t> Make(const char* first, const char* second) {
    const TFormatCase& c = GetParam();
    std::string codec = c.Codec;
    if (!HaveEncoder(c.Encoder)) {
      if (!c.Fallback)
        return {};
      codec = c.Fallback;
    }
    const std::string source = std::string("color=s=64x48:d=1:r=") + c.Rate + ":c=";
    return MakeMedia(Dir, c.File,
                     "-f lavfi -i " + source + first + " -f lavfi -i " + source + second +
                         " -filter_complex '[0][1]concat=n=2:v=1,noise=alls=6:allf=t+u' " + codec + " -g 12");
  }
  TTempDir Dir;
};

} // namespace

TEST_P(VideoFormats, StreamInfoFirstFrameAndEveryFrameToTheEnd) {
  HALVYN_REQUIRE_FFMPEG();
  const TFormatCase& c = GetParam();
  auto bytes = Make("0xE08020", "0xE08020");
  if (bytes.empty())
    GTEST_SKIP() << "this ffmpeg cannot write " << c.Name;

  TOpenedMedia media(std::move(bytes));
  ASSERT_TRUE(media.Instance.Opened());
  EXPECT_NEAR(media.Instance.DurationMs(), 2000, c.DurationToleranceMs);
  ASSERT_TRUE(media.Video);
  EXPECT_EQ(media.Video->Width(), 64);
  EXPECT_EQ(media.Video->Height(), 48);
  EXPECT_EQ(media.Video->FrameBufferSize(), 64u * 48 * 3);
  const TVideoStreamInfo& info = media.Video->Info();
  EXPECT_EQ(info.StreamType, STREAM_TYPE_VIDEO);
  EXPECT_EQ(info.FrameWidth, 64);
  EXPECT_EQ(info.FrameHeight, 48);
  EXPECT_NEAR(info.FramesPerSecond, c.FramesPerSecond, 1e-3);
  EXPECT_NEAR(info.FrameDuration, 1 / c.FramesPerSecond, 1e-6);
  // What the video medium does with it: three frame periods, in milliseconds.
  EXPECT_NEAR(3000 / (1 / info.FrameDuration), 3000 / c.FramesPerSecond, 0.1);

  // Before any frame the buffer is black, not left over memory.
  EXPECT_TRUE(FrameIs(*media.Video, {0, 0, 0}, 0));
  ASSERT_TRUE(DecodeNextFrame(media));
  EXPECT_TRUE(FrameIs(*media.Video, ORANGE));
  EXPECT_NEAR(media.Video->TimeCode(), 0, 1e-3) << "the file's start is time 0 in every container";

  std::vector<double> times = DecodeAll(media);
  times.insert(times.begin(), 0.0);
  EXPECT_EQ(static_cast<int>(times.size()), c.Frames) << "frames held back by the codec must come out at the end";
  EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
  EXPECT_NEAR(times.back(), (c.Frames - 1) / c.FramesPerSecond, 2e-3);
  EXPECT_TRUE(FrameIs(*media.Video, ORANGE));
  EXPECT_EQ(media.Instance.ReadPackage(), nullptr) << "the end stays the end";
  EXPECT_TRUE(media.File.OddWhences.empty()) << "the size query must not reach the caller's seek";
}

TEST_P(VideoFormats, SeekLandsAtOrBeforeTheTargetAndShowsThatSecond) {
  HALVYN_REQUIRE_FFMPEG();
  const TFormatCase& c = GetParam();
  auto bytes = Make("0xE08020", "blue");
  if (bytes.empty())
    GTEST_SKIP() << "this ffmpeg cannot write " << c.Name;
  TOpenedMedia media(std::move(bytes));
  ASSERT_TRUE(media.Video);
  const double frame = media.Video->Info().FrameDuration;

  // Read to the end first: a seek must bring a drained decoder back.
  DecodeAll(media);
  ASSERT_TRUE(FrameIs(*media.Video, BLUE));

  struct TStep {
    int64_t TargetMs;
    TBGR Colour;
  };
  for (const TStep step : {TStep{0, ORANGE}, TStep{1000, BLUE}, TStep{500, ORANGE}, TStep{1500, BLUE}}) {
    SCOPED_TRACE(step.TargetMs);
    const double target = step.TargetMs / 1000.0;
    ASSERT_TRUE(media.Video->Seek(step.TargetMs));
    EXPECT_EQ(media.Video->TimeCode(), target) << "before the first frame, the time code is the target";

    // The first frame after the seek is at or before the target.
    ASSERT_TRUE(DecodeNextFrame(media));
    EXPECT_LE(media.Video->TimeCode(), target + frame / 2);
    EXPECT_GE(media.Video->TimeCode(), target - 1.0) << "a key frame at most a second before";

    // A paused seek shows the frame three periods after the target.
    DecodeUntil(media, target + 3 * frame);
    EXPECT_GT(media.Video->TimeCode(), target + 3 * frame);
    EXPECT_LT(media.Video->TimeCode(), target + 5 * frame);
    EXPECT_TRUE(FrameIs(*media.Video, step.Colour));
  }
}

INSTANTIATE_TEST_SUITE_P(Containers, VideoFormats, ::testing::ValuesIn(FORMATS),
                         [](const auto& info) { return std::string(info.param.Name); });

// Every column of a frame is converted, whatever the width: the scaling
// library's fast converter left the last pixels of each row unwritten when
// the width was no multiple of 16.
TEST(VideoDecoderWidths, EveryColumnOfEveryWidthIsConverted) {
  HALVYN_REQUIRE_FFMPEG();
  const std::string codec = HaveEncoder("libx264") ? "-c:v libx264 -pix_fmt yuv420p" : "-c:v mpeg4";
  for (const int width : {20, 64, 854, 1366}) {
    SCOPED_TRACE(width);
    TTempDir dir;
    auto bytes = MakeMedia(dir, "breit.mp4",
                           "-f lavfi -i color=s=" + std::to_string(width) + "x48:r=25:d=0.2:c=0xE08020 " + codec);
    ASSERT_FALSE(bytes.empty());
    TOpenedMedia media(std::move(bytes));
    ASSERT_TRUE(media.Video);
    ASSERT_EQ(media.Video->Width(), width);
    ASSERT_TRUE(DecodeNextFrame(media));
    EXPECT_TRUE(FrameIs(*media.Video, ORANGE));
  }
}
