// The video medium with OpenGL: the first frame lands in the texture's
// top-left texels when the file is opened, a seek replaces it, drawing shows
// the decoded frame (never the thumbnail's older copy), and the 30 ms timer
// plays the video on the event loop.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "../unit/VideoTestSupport.h"
#include "GLTestSupport.h"
#include "content/UVideo.h"

using namespace halvyn;
using namespace halvyn::test;

namespace {

constexpr TBGR ORANGE{0x20, 0x80, 0xE0};
constexpr TBGR GREEN{0x20, 0xC0, 0x20};
constexpr TBGR BLUE{0xFF, 0, 0};

::testing::AssertionResult Near(const uint8_t* bgr, TBGR colour, int tolerance = 24) {
  if (std::abs(bgr[0] - colour.B) > tolerance || std::abs(bgr[1] - colour.G) > tolerance ||
      std::abs(bgr[2] - colour.R) > tolerance)
    return ::testing::AssertionFailure() << "B " << int{bgr[0]} << " G " << int{bgr[1]} << " R " << int{bgr[2]}
                                         << ", expected B " << colour.B << " G " << colour.G << " R " << colour.R;
  return ::testing::AssertionSuccess();
}

// The whole texture read back, blue-green-red, texel row 0 first.
std::vector<uint8_t> Texels(const TVideo& video) {
  std::vector<uint8_t> texels(static_cast<size_t>(video.TextureSize) * video.TextureSize * 3);
  EXPECT_TRUE(TGLShareGroup::EnsureCurrent());
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(video.Texture));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_BGR, GL_UNSIGNED_BYTE, texels.data());
  return texels;
}

const uint8_t* Texel(const std::vector<uint8_t>& texels, int size, int x, int y) {
  return texels.data() + (static_cast<size_t>(y) * size + x) * 3;
}

// Runs the event loop (and with it the video's timer) for a while.
void RunEventLoop(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

class VideoTexture : public ::testing::Test {
protected:
  void SetUp() override {
    HALVYN_REQUIRE_FFMPEG();
    ASSERT_TRUE(TGLShareGroup::Available());
    Env.Settings.MediaFolder = Env.Dir.Path.string() + "/";
    // Two seconds of 64 x 48 at 25 fps: for the first second orange above
    // green, then blue everywhere.
    const std::string top = "-f lavfi -i color=s=64x24:r=25:d=1:c=0xE08020 ";
    const std::string bottom = "-f lavfi -i color=s=64x24:r=25:d=1:c=0x20C020 ";
    const std::string after = "-f lavfi -i color=s=64x48:r=25:d=1:c=blue ";
    const std::string codec = HaveEncoder("libx264") ? "-c:v libx264 -pix_fmt yuv420p" : "-c:v mpeg4";
    ASSERT_FALSE(MakeMedia(Env.Dir, "clip.mp4",
                           top + bottom + after +
                               "-filter_complex '[0][1]vstack[a];[a][2]concat=n=2:v=1' " + codec + " -g 12")
                     .empty());
    Video.Set(new TVideo);
    Video->Name = "clip.mp4";
  }
  // The video drawn over the whole of a 32 x 32 target under identity
  // matrices: the colour at its centre.
  std::vector<int> DrawnCentre() {
    TOffscreenTarget target(32, 32, [this] {
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
      glColor4f(1, 1, 1, 1);
      Video->Draw(-1, -1, 2, 2);
    });
    return RGB(target.Frame(), 16, 8);
  }

  TContentFixture Env;
  TRef<TVideo> Video;
};

} // namespace

TEST_F(VideoTexture, OpeningPutsTheFirstFrameTopLeftAndASeekReplacesIt) {
  Video->LoadTexture();
  ASSERT_GE(Video->Texture, 0);
  ASSERT_EQ(Video->TextureSize, 64);
  GLint side = 0;
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(Video->Texture));
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &side);
  EXPECT_EQ(side, 64) << "square";

  std::vector<uint8_t> texels = Texels(*Video.Get());
  EXPECT_TRUE(Near(Texel(texels, 64, 1, 1), ORANGE)) << "the picture's first row is texture row 0";
  EXPECT_TRUE(Near(Texel(texels, 64, 62, 10), ORANGE));
  EXPECT_TRUE(Near(Texel(texels, 64, 1, 46), GREEN));
  EXPECT_TRUE(Near(Texel(texels, 64, 62, 36), GREEN));

  // The thumbnail copies the frame into Image; drawing must not put that copy
  // back over the newer frame a seek decodes.
  Video->MakeThumbnail();
  ASSERT_NE(Video->Thumbnail, nullptr);
  Video->Seek(1.5);
  texels = Texels(*Video.Get());
  EXPECT_TRUE(Near(Texel(texels, 64, 1, 1), BLUE));
  EXPECT_TRUE(Near(Texel(texels, 64, 62, 46), BLUE));
  const std::vector<int> centre = DrawnCentre();
  EXPECT_NEAR(centre[0], 0, 24);
  EXPECT_NEAR(centre[1], 0, 24);
  EXPECT_NEAR(centre[2], 255, 24);

  Video->Seek(0.2);
  EXPECT_TRUE(Near(Texel(Texels(*Video.Get()), 64, 10, 40), GREEN));
}

TEST_F(VideoTexture, TheTimerPlaysTheVideoOnTheEventLoop) {
  Video->Loop = false;
  Video->Seek(0.6);
  ASSERT_TRUE(Near(Texel(Texels(*Video.Get()), 64, 10, 10), ORANGE));
  const int64_t frames = Video->DecodedFrames;

  Video->SetPlaying(true);
  ASSERT_TRUE(Video->IsPlaying());
  QElapsedTimer waited;
  waited.start();
  while (Video->CurrentTime() < 1.3 && waited.elapsed() < 5000)
    RunEventLoop(20);
  // One more tick decodes up to the clock.
  const int64_t before = Video->DecodedFrames;
  while (Video->DecodedFrames == before && waited.elapsed() < 5000)
    RunEventLoop(10);
  Video->SetPlaying(false);

  EXPECT_GE(Video->CurrentTime(), 1.3);
  EXPECT_GE(Video->DecodedFrames - frames, 15) << "about 25 frames from 0.72 s to past 1.3 s";
  EXPECT_TRUE(Near(Texel(Texels(*Video.Get()), 64, 10, 10), BLUE));
  const int64_t stopped = Video->DecodedFrames;
  RunEventLoop(100);
  EXPECT_EQ(Video->DecodedFrames, stopped) << "paused: the timer no longer decodes";
}

// A video much smaller than its texture: the edge pixels are filtered with
// the texels beyond the frame, which must repeat the frame's border instead of
// darkening the edges.
TEST(VideoOnScreen, ASmallVideoHasNoDarkSeamAtAnyEdge) {
  HALVYN_REQUIRE_FFMPEG();
  ASSERT_TRUE(TGLShareGroup::Available());
  TContentFixture env;
  env.Settings.MediaFolder = env.Dir.Path.string() + "/";
  const std::string codec = HaveEncoder("libx264") ? "-c:v libx264 -pix_fmt yuv420p" : "-c:v mpeg4";
  ASSERT_FALSE(MakeMedia(env.Dir, "klein.mp4", "-f lavfi -i color=s=20x10:r=25:d=1:c=0xDCB43C " + codec).empty());
  TRef<TVideo> video(new TVideo);
  video->Name = "klein.mp4";
  video->LoadTexture();
  ASSERT_EQ(video->TextureSize, 32);
  TOffscreenTarget target(200, 100, [&video] {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4f(1, 1, 1, 1);
    video->Draw(-1, -1, 2, 2);
  });
  const QImage frame = target.Frame();
  const std::vector<int> centre = RGB(frame, 100, 50);
  EXPECT_NEAR(centre[0], 220, 16);
  for (auto [x, y] : {std::pair{0, 0}, {199, 0}, {0, 99}, {199, 99}, {100, 0}, {100, 99}, {0, 50}, {199, 50}}) {
    const std::vector<int> rgb = RGB(frame, x, y);
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(rgb[c], centre[c], 6) << x << "," << y << " channel " << c;
  }
}
