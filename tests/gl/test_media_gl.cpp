// Background media on screen: a gradient's colours where its formula puts
// them, a big picture's texture size and scale, and a medium without a file.
#include <QBuffer>

#include <filesystem>
#include <fstream>

#include "GLTestSupport.h"
#include "../unit/TestSupport.h"
#include "content/UMedia.h"

using namespace halvyn;
using namespace halvyn::test;

namespace {
// Draws a medium over the whole target with an identity projection, so that
// the picture covers the frame exactly (before the 1 % inset).
std::function<void()> FullFrame(TTextureMedia*& medium) {
  return [&medium] {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScaled(1, -1, 1); // item y grows downwards
    if (medium)
      medium->Draw(-1, -1, 2, 2);
  };
}
} // namespace

TEST(MediaOnScreen, LinearGradientRowsFromTopToBottom) {
  TTextureMedia* medium = nullptr;
  TOffscreenTarget target(128, 128, FullFrame(medium));
  TRef<TGradient> g(new TGradient);
  g->LoadTexture();
  medium = g.Get();
  const QImage frame = target.Frame();
  ASSERT_GE(g->Texture, 0);
  EXPECT_EQ(g->TextureSize, 128);
  // The 1 % inset shows rows 1.28 .. 126.72 of the picture across the frame.
  const auto top = RGB(frame, 64, 0);
  const auto middle = RGB(frame, 64, 64);
  const auto bottom = RGB(frame, 64, 127);
  const uint8_t* a = g->Image.Row(1);
  const uint8_t* m = g->Image.Row(64);
  const uint8_t* b = g->Image.Row(126);
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(top[c], a[2 - c], 2) << c;
    EXPECT_NEAR(middle[c], m[2 - c], 2) << c;
    EXPECT_NEAR(bottom[c], b[2 - c], 2) << c;
  }
  EXPECT_GT(top[0], bottom[0]) << "beige at the top, olive at the bottom";
}

TEST(MediaOnScreen, BigPictureTextureAndScale) {
  TContentFixture env;
  env.Settings.MediaFolder = env.Dir.Path.string() + "/";
  QImage image(1920, 1080, QImage::Format_RGB888);
  image.fill(QColor(20, 200, 90));
  ASSERT_TRUE(image.save(QString::fromStdString(env.Dir.File("wide.jpg")), "JPEG"));
  TTextureMedia* medium = nullptr;
  TOffscreenTarget target(64, 36, FullFrame(medium));
  TRef<TPicture> picture(new TPicture);
  picture->Name = "wide.jpg";
  medium = picture.Get();
  const QImage frame = target.Frame();
  EXPECT_TRUE(picture->Loaded);
  EXPECT_EQ(picture->TextureSize, 2048);
  EXPECT_DOUBLE_EQ(static_cast<double>(picture->Width) / picture->TextureSize, 0.9375);
  EXPECT_DOUBLE_EQ(static_cast<double>(picture->Height) / picture->TextureSize, 0.52734375);
  for (auto [x, y] : {std::pair{1, 1}, {62, 34}, {32, 18}}) {
    const auto rgb = RGB(frame, x, y);
    EXPECT_NEAR(rgb[0], 20, 4);
    EXPECT_NEAR(rgb[1], 200, 4);
    EXPECT_NEAR(rgb[2], 90, 4);
  }
}

TEST(MediaOnScreen, AMissingFileDrawsNothing) {
  TContentFixture env;
  env.Settings.MediaFolder = env.Dir.Path.string() + "/";
  TTextureMedia* medium = nullptr;
  TOffscreenTarget target(16, 16, FullFrame(medium));
  TRef<TPicture> picture(new TPicture);
  picture->Name = "gone.png";
  medium = picture.Get();
  const QImage frame = target.Frame();
  EXPECT_FALSE(picture->Loaded);
  EXPECT_EQ(picture->Texture, -1);
  EXPECT_EQ(RGB(frame, 8, 8), (std::vector<int>{0, 0, 0}));
}

// A picture much smaller than its texture: the 1 % inset is less than half a
// texel there, so the edge pixels are filtered with the texels around the
// picture. They must show the picture's own border colour, not a dark seam.
TEST(MediaOnScreen, ASmallPictureHasNoDarkSeamAtAnyEdge) {
  TContentFixture env;
  env.Settings.MediaFolder = env.Dir.Path.string() + "/";
  QImage image(20, 10, QImage::Format_RGB888);
  image.fill(QColor(220, 180, 60));
  ASSERT_TRUE(image.save(QString::fromStdString(env.Dir.File("klein.bmp")), "BMP"));
  TTextureMedia* medium = nullptr;
  TOffscreenTarget target(200, 100, FullFrame(medium));
  TRef<TPicture> picture(new TPicture);
  picture->Name = "klein.bmp";
  medium = picture.Get();
  const QImage frame = target.Frame();
  ASSERT_TRUE(picture->Loaded);
  EXPECT_EQ(picture->TextureSize, 32);
  for (auto [x, y] : {std::pair{0, 0}, {199, 0}, {0, 99}, {199, 99}, {100, 0}, {100, 99}, {0, 50}, {199, 50}, {100, 50}}) {
    const auto rgb = RGB(frame, x, y);
    EXPECT_NEAR(rgb[0], 220, 4) << x << "," << y;
    EXPECT_NEAR(rgb[1], 180, 4) << x << "," << y;
    EXPECT_NEAR(rgb[2], 60, 4) << x << "," << y;
  }
}
