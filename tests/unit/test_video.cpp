// The video medium without a display: opening files from the media folder,
// the playback clock, paused and playing seeks, looping, the frame behind the
// thumbnail, and files that cannot be shown. There is no OpenGL here, so no
// texture is made; decoding, the clock and the frame buffer work all the same.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "VideoTestSupport.h"
#include "content/UVideo.h"
#include "platform/Clock.h"

using namespace halvyn;
using namespace halvyn::test;

namespace {

constexpr TBGR ORANGE{0x20, 0x80, 0xE0};
constexpr TBGR BLUE{0xFF, 0, 0};

// Every pixel of the picture is within tolerance of the colour.
::testing::AssertionResult BitmapIs(const TBitmap* bitmap, TBGR colour, int tolerance = 20) {
  if (!bitmap || bitmap->Empty())
    return ::testing::AssertionFailure() << "no picture";
  const auto& p = bitmap->Pixels;
  for (size_t i = 0; i + 2 < p.size(); i += 3)
    if (std::abs(p[i] - colour.B) > tolerance || std::abs(p[i + 1] - colour.G) > tolerance ||
        std::abs(p[i + 2] - colour.R) > tolerance)
      return ::testing::AssertionFailure() << "pixel " << i / 3 << " is B " << int{p[i]} << " G " << int{p[i + 1]}
                                           << " R " << int{p[i + 2]};
  return ::testing::AssertionSuccess();
}

// The picture the video shows now, as its thumbnail.
const TBitmap* Shown(TVideo& video) {
  video.MakeThumbnail();
  return video.Thumbnail.get();
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The media files, made once for all tests by the ffmpeg command. A little
// noise keeps the codecs from squeezing the pictures into a few bytes.
struct TVideoFiles {
  TTempDir Dir;
  bool Made = false;
  TVideoFiles() {
    const bool x264 = HaveEncoder("libx264");
    const std::string h264 = x264 ? "-c:v libx264 -pix_fmt yuv420p" : "-c:v mpeg4";
    auto twoColours = [](const std::string& rate, const std::string& first, const std::string& second) {
      return "-f lavfi -i color=s=64x48:r=" + rate + ":c=0xE08020:d=" + first + " -f lavfi -i color=s=64x48:r=" +
             rate + ":c=blue:d=" + second + " -filter_complex '[0][1]concat=n=2:v=1,noise=alls=6:allf=t+u' ";
    };
    // Ten seconds at 25 fps: orange for five, then blue; the file's index at
    // its start, so that the first half of it can still be opened.
    Main = MakeMedia(Dir, "main.mp4", twoColours("25", "5", "5") + h264 + " -g 12 -movflags +faststart");
    // Three seconds at the NTSC rate: orange for one, then blue.
    const bool ntsc = !MakeMedia(Dir, "ntsc.mp4", twoColours("30000/1001", "1", "2") + h264 + " -g 12").empty();
    // Audio stream first, then the video (AVI with MPEG-4 video and PCM sound).
    const bool audioFirst = !MakeMedia(Dir, "audiofirst.avi",
                                       "-f lavfi -i sine=frequency=440:duration=2 -f lavfi -i "
                                       "color=s=64x48:r=25:c=0xE08020:d=2 -map 0:a -map 1:v "
                                       "-c:v mpeg4 -c:a pcm_s16le -g 12")
                                 .empty();
    const bool audioOnly = !MakeMedia(Dir, "sound.wav", "-f lavfi -i sine=frequency=440:duration=2").empty();
    // One second of sound under four seconds of picture.
    const bool shortSound = !MakeMedia(Dir, "shortsound.avi",
                                       "-f lavfi -i sine=frequency=440:duration=1 -f lavfi -i "
                                       "color=s=64x48:r=25:c=0xE08020:d=4 -map 1:v -map 0:a "
                                       "-c:v mpeg4 -c:a pcm_s16le -g 12")
                                 .empty();
    Made = !Main.empty() && ntsc && audioFirst && audioOnly && shortSound;

    // Damaged copies of the main file.
    std::vector<uint8_t> garbage(50000);
    for (size_t i = 0; i < garbage.size(); ++i)
      garbage[i] = static_cast<uint8_t>((i * 7919u) >> 3);
    WriteFile(Dir.File("garbage.mp4"), garbage);
    WriteFile(Dir.File("truncated.mp4"), {Main.begin(), Main.begin() + static_cast<ptrdiff_t>(Main.size() / 2)});
    std::vector<uint8_t> holed = Main;
    std::fill(holed.begin() + static_cast<ptrdiff_t>(holed.size() * 4 / 10),
              holed.begin() + static_cast<ptrdiff_t>(holed.size() * 5 / 10), 0xFF);
    WriteFile(Dir.File("holed.mp4"), holed);
  }
  std::vector<uint8_t> Main;
};

const TVideoFiles& Files() {
  static const TVideoFiles files;
  return files;
}

// A library whose media folder holds the files above.
class VideoMedium : public ::testing::Test {
protected:
  void SetUp() override {
    HALVYN_REQUIRE_FFMPEG();
    ASSERT_TRUE(Files().Made) << "ffmpeg could not make the video fixtures";
    Env.Settings.MediaFolder = Files().Dir.Path.string() + "/";
  }
  // A paused video of the file, opened.
  TVideo* Open(const std::string& name) {
    auto* video = new TVideo;
    Hold.Add(video);
    video->Name = name;
    video->LoadTexture();
    return video;
  }
  TContentFixture Env;
  TReferenceList Hold;
};

// Counts the attempts to open the file.
class TCountingVideo : public TVideo {
public:
  void LoadTexture() override {
    ++Loads;
    TVideo::LoadTexture();
  }
  int Loads = 0;
};

} // namespace

TEST_F(VideoMedium, OpensTheFileAndShowsItsFirstFrameWithoutPlaying) {
  TVideo* v = Open("main.mp4");
  EXPECT_TRUE(v->Loaded);
  EXPECT_FALSE(v->IsPlaying());
  EXPECT_EQ(v->Width, 64);
  EXPECT_EQ(v->Height, 48);
  EXPECT_EQ(v->TextureSize, 64);
  EXPECT_NEAR(v->Duration, 10.0, 0.05);
  EXPECT_EQ(v->FrameRate, 25.0) << "the inverse of the stream's frame duration, exactly";
  EXPECT_EQ(v->Texture, -1) << "no OpenGL here";
  EXPECT_GT(v->DecodedFrames, 0);
  EXPECT_TRUE(BitmapIs(Shown(*v), ORANGE));
  EXPECT_EQ(v->Thumbnail->Width, 120);
  EXPECT_EQ(v->Thumbnail->Height, 90);
  EXPECT_FALSE(v->ImagePending) << "drawing must never upload the thumbnail's copy over newer frames";
  // Paused: the clock stands.
  const double at = v->CurrentTime();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(v->CurrentTime(), at);
}

// A paused seek runs the clock three frame periods (scaled by the rate) past
// the target and shows the frame there; Position also carries the time the
// decoding took, which the ticks around the call bound.
struct TSeekCase {
  const char* File;
  double Target;
  double Rate;
  double Ahead; // seconds past the target, before the decoding time
  TBGR Colour;
};

void PrintTo(const TSeekCase& c, std::ostream* out) {
  *out << c.File << " to " << c.Target << " s at rate " << c.Rate;
}

class PausedSeek : public VideoMedium, public ::testing::WithParamInterface<TSeekCase> {};

TEST_P(PausedSeek, LandsThreeFramePeriodsAfterTheTarget) {
  const TSeekCase& c = GetParam();
  TVideo* v = Open(c.File);
  v->SetRate(c.Rate);
  const int64_t framesBefore = v->DecodedFrames;
  const uint64_t before = TickCountMs();
  v->Seek(c.Target);
  const uint64_t after = TickCountMs();
  const double decoding = static_cast<double>(after - before) * 0.001 * c.Rate;
  EXPECT_GE(v->Position, c.Target + c.Ahead - 1e-9);
  EXPECT_LE(v->Position, c.Target + c.Ahead + decoding + 1e-9);
  EXPECT_FALSE(v->IsPlaying());
  EXPECT_GT(v->DecodedFrames, framesBefore);
  EXPECT_TRUE(BitmapIs(Shown(*v), c.Colour));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PausedSeek,
    ::testing::Values(TSeekCase{"main.mp4", 5.0, 1.0, 0.12, BLUE}, TSeekCase{"main.mp4", 4.5, 1.0, 0.12, ORANGE},
                      TSeekCase{"main.mp4", 4.8, 2.0, 0.24, BLUE}, TSeekCase{"main.mp4", 0.0, 1.0, 0.12, ORANGE},
                      // 3 x 1001 / 30000 s
                      TSeekCase{"ntsc.mp4", 1.2, 1.0, 0.1001, BLUE}));

TEST_F(VideoMedium, ASeekOutsideTheFileOnlyRefreshesTheClock) {
  TVideo* v = Open("main.mp4");
  for (const double target : {v->Duration, v->Duration + 5, -0.5}) {
    SCOPED_TRACE(target);
    const double was = v->Position;
    const uint64_t before = TickCountMs();
    v->Seek(target);
    const uint64_t after = TickCountMs();
    // The paused clock still runs three frames ahead, from where it stood.
    EXPECT_GE(v->Position, was + 0.12 - 1e-9);
    EXPECT_LE(v->Position, was + 0.12 + static_cast<double>(after - before) * 0.001 + 1e-9);
    EXPECT_TRUE(BitmapIs(Shown(*v), ORANGE)) << "the file was not moved to the blue end";
  }
}

TEST_F(VideoMedium, ChangingTheRateWhilePlayingKeepsTheClockContinuous) {
  for (const double rate : {2.0, 0.5}) {
    SCOPED_TRACE(rate);
    auto* v = new TVideo;
    Hold.Add(v);
    v->Name = "nothing-here.mp4"; // the clock needs no file
    v->Position = 10;
    v->SetPlaying(true);
    ASSERT_TRUE(v->IsPlaying());
    // The clock has run a while when the speed changes.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    const uint64_t a = TickCountMs();
    const double before = v->CurrentTime();
    v->SetRate(rate);
    const double at = v->CurrentTime();
    const uint64_t b = TickCountMs();
    EXPECT_GE(before, 10.03);
    EXPECT_GE(at, before);
    EXPECT_LE(at - before, static_cast<double>(b - a) * 0.001 * std::max(rate, 1.0) + 1e-9) << "no jump";

    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    const uint64_t c = TickCountMs();
    const double later = v->CurrentTime();
    const uint64_t d = TickCountMs();
    EXPECT_GE(later - at, static_cast<double>(c - b) * 0.001 * rate - 1e-9);
    EXPECT_LE(later - at, static_cast<double>(d - a) * 0.001 * rate + 1e-9);

    v->SetPlaying(false);
    const double stopped = v->CurrentTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(v->CurrentTime(), stopped);
  }
}

TEST_F(VideoMedium, NearTheEndLoopRestartsAndNoLoopKeepsTheLastFrame) {
  for (const bool loop : {true, false}) {
    SCOPED_TRACE(loop);
    TVideo* v = Open("main.mp4");
    v->Loop = loop;
    v->SetPlaying(true);
    v->Seek(v->Duration - 0.05); // playing: only the next tick decodes
    v->StartTick -= 1000;        // and it comes late, with the clock past the end
    v->DecodeFrames();
    if (loop) {
      EXPECT_LT(v->CurrentTime(), 1.0) << "restarted at 0";
      EXPECT_TRUE(BitmapIs(Shown(*v), ORANGE));
    } else {
      EXPECT_GT(v->CurrentTime(), v->Duration - 0.1);
      EXPECT_TRUE(BitmapIs(Shown(*v), BLUE));
      // At the end of the file further ticks find nothing and return at once.
      const int64_t frames = v->DecodedFrames;
      for (int tick = 0; tick < 3; ++tick)
        v->DecodeFrames();
      EXPECT_EQ(v->DecodedFrames, frames);
      EXPECT_TRUE(BitmapIs(Shown(*v), BLUE));
    }
    v->SetPlaying(false);
  }
}

TEST_F(VideoMedium, ALateTickCatchesUpWithEveryFrameInBetween) {
  TVideo* v = Open("main.mp4");
  v->Loop = false;
  v->SetPlaying(true);
  v->Seek(1.0);
  v->DecodeFrames();
  const int64_t frames = v->DecodedFrames;
  // Two seconds pass before the next tick.
  v->StartTick -= 2000;
  v->DecodeFrames();
  v->SetPlaying(false);
  EXPECT_NEAR(static_cast<double>(v->DecodedFrames - frames), 50, 3);
  EXPECT_TRUE(BitmapIs(Shown(*v), ORANGE));
  EXPECT_NEAR(v->Position, 3.0, 0.2);
}

TEST_F(VideoMedium, ThePictureFollowsTheClockAfterTheSoundHasEnded) {
  TVideo* v = Open("shortsound.avi");
  v->Loop = false;
  v->SetPlaying(true);
  v->Seek(0);
  v->DecodeFrames();
  const int64_t frames = v->DecodedFrames;
  v->StartTick -= 1600; // the clock passes the end of the sound
  v->DecodeFrames();
  v->SetPlaying(false);
  EXPECT_NEAR(static_cast<double>(v->DecodedFrames - frames), 40, 6) << "not the whole rest of the file at once";
}

TEST_F(VideoMedium, AnAudioStreamBeforeTheVideoStillGivesThePicture) {
  {
    TMemoryFile file(ReadFileBytes(Files().Dir.File("audiofirst.avi")));
    TVideoInstance instance;
    ASSERT_TRUE(instance.Open(file.Reader(), file.Seeker()));
    TVideoStreamInfo first;
    ASSERT_TRUE(instance.GetStreamInfo(0, first));
    ASSERT_EQ(first.StreamType, STREAM_TYPE_AUDIO) << "the fixture must have its sound first";
  }
  TVideo* v = Open("audiofirst.avi");
  EXPECT_EQ(v->Width, 64);
  EXPECT_EQ(v->Height, 48);
  EXPECT_EQ(v->FrameRate, 25.0);
  EXPECT_NEAR(v->Duration, 2.0, 0.1);
  EXPECT_TRUE(BitmapIs(Shown(*v), ORANGE));
  // Both clocks are driven: playing through to the end neither hangs nor
  // stops early at the sound.
  v->Loop = false;
  v->SetPlaying(true);
  v->Seek(1.0);
  v->StartTick -= 2000;
  v->DecodeFrames();
  v->SetPlaying(false);
  EXPECT_GE(v->DecodedFrames, 25);
}

// Files that cannot be shown: none gives a texture or crashes; only a missing
// file (which may yet appear) is tried again when drawn.
struct TUnshownCase {
  const char* File;
  bool Loaded;
  int LoadsAfterThreeDraws;
};

class UnshownFile : public VideoMedium, public ::testing::WithParamInterface<TUnshownCase> {};

TEST_P(UnshownFile, NoPictureAndNoEndlessRetry) {
  const TUnshownCase& c = GetParam();
  auto* v = new TCountingVideo;
  Hold.Add(v);
  v->Name = c.File;
  for (int i = 0; i < 3; ++i)
    v->Draw(-1, -1, 2, 2); // without a texture nothing touches OpenGL
  EXPECT_EQ(v->Loaded, c.Loaded);
  EXPECT_EQ(v->Loads, c.LoadsAfterThreeDraws);
  EXPECT_EQ(v->Texture, -1);
  EXPECT_EQ(v->Width, 0);
  EXPECT_EQ(v->Duration, 0.0);
  EXPECT_EQ(Shown(*v), nullptr);
  // Every seek only refreshes the clock.
  v->Seek(1.0);
  EXPECT_LT(v->Position, 0.5);
  v->SetPlaying(true);
  v->DecodeFrames();
  v->SetPlaying(false);
  EXPECT_EQ(v->DecodedFrames, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnshownFile,
                         ::testing::Values(TUnshownCase{"missing.mp4", false, 3}, TUnshownCase{"garbage.mp4", true, 1},
                                           TUnshownCase{"sound.wav", true, 1}),
                         [](const auto& info) {
                           std::string name = info.param.File;
                           return name.substr(0, name.find('.'));
                         });

TEST_F(VideoMedium, DamagedFilesPlayWhatTheyCanAndStop) {
  for (const char* name : {"truncated.mp4", "holed.mp4"}) {
    SCOPED_TRACE(name);
    auto* v = new TCountingVideo;
    Hold.Add(v);
    v->Name = name;
    v->LoadTexture();
    ASSERT_TRUE(v->Loaded);
    EXPECT_EQ(v->Width, 64);
    EXPECT_TRUE(BitmapIs(Shown(*v), ORANGE)) << "the start is intact";
    // Play the whole file in one late tick, then keep ticking at its end.
    v->Loop = false;
    v->SetPlaying(true);
    v->StartTick -= 20000;
    v->DecodeFrames();
    const int64_t frames = v->DecodedFrames;
    v->DecodeFrames();
    v->SetPlaying(false);
    EXPECT_GT(frames, 50) << "frames before the damage are shown";
    EXPECT_EQ(v->DecodedFrames, frames) << "nothing after the end";
    EXPECT_NE(Shown(*v), nullptr) << "the last frame stays";
    EXPECT_EQ(v->Loads, 1);
  }
}
