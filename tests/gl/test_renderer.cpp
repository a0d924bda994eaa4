// The renderer's targets, the item square, textures shared by every target,
// and the transition effects' matrices and colours.
#include <cmath>

#include "GLTestSupport.h"
#include "render/UEffect.h"

using namespace halvyn;
using namespace halvyn::test;

namespace {
std::array<double, 16> ModelView() {
  std::array<double, 16> m{};
  glGetDoublev(GL_MODELVIEW_MATRIX, m.data());
  return m;
}
std::array<double, 4> CurrentColour() {
  std::array<double, 4> c{};
  glGetDoublev(GL_CURRENT_COLOR, c.data());
  return c;
}
GLint DepthFunction() {
  GLint f = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &f);
  return f;
}
} // namespace

TEST(Renderer, SizeAspectAndClear) {
  TOffscreenTarget target(64, 32, [] {});
  TOGLContext* t = target.Renderer.GetTarget(0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Width, 64);
  EXPECT_EQ(t->Height, 32);
  EXPECT_FLOAT_EQ(t->Aspect, 2.0f);
  // A height of 0 is expected to become 1, so Aspect comes out as 800 / 1 = 800 rather than a
  // division by zero.
  t->SetSize(800, 0);
  EXPECT_EQ(t->Height, 1);
  EXPECT_FLOAT_EQ(t->Aspect, 800.0f);
  // The size is set back to 64 x 32 before reading a frame, so the pixel check covers the same
  // area as the checks above.
  t->SetSize(64, 32);
  const QImage frame = target.Frame();
  // The draw routine is empty, so any pixel should still hold the cleared colour, black.
  EXPECT_EQ(RGB(frame, 10, 10), (std::vector<int>{0, 0, 0}));
  // Index 5 was never registered, so no target is returned.
  EXPECT_EQ(target.Renderer.GetTarget(5), nullptr);
}

TEST(Renderer, TheItemSquareFillsTheHeightAndIsStretchedToTheWidth) {
  // Draw the item square as the view places it, in red, with y downwards.
  auto draw = [] {
    // The negative y scale makes y grow downwards, and the factor 200 scales z too, so the depth
    // set on the next line keeps its ratio to the height.
    glScalef(200, -200, 200);
    // At a distance of 1 / tan(35°), the range y = ±1 spans a 70-degree vertical angle; the test
    // expects that to match the view so the square fills the height.
    glTranslatef(0, 0, static_cast<float>(-1 / std::tan(35 * M_PI / 180)));
    // Stretches x from ±1 to ±aspect, which is 160 / 90 ≈ 1.78 here, so the square reaches both
    // side edges.
    glScaled(CurrentTargetAspect(), 1, 1);
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    glColor3f(1, 0, 0);
    glVertex3d(-1, -1, 0);
    glVertex3d(1, -1, 0);
    glColor3f(0, 0, 1); // the lower half blue: y grows downwards
    glVertex3d(1, 1, 0);
    glVertex3d(-1, 1, 0);
    glEnd();
    glEnable(GL_TEXTURE_2D);
  };
  TOffscreenTarget target(160, 90, draw);
  const QImage frame = target.Frame();
  // Rows 2 and 87 lie just inside the top and bottom of the 90-pixel frame, one in each half of
  // the square.
  const auto top = RGB(frame, 80, 2);
  const auto bottom = RGB(frame, 80, 87);
  EXPECT_GT(top[0], 200) << "top is mostly red";
  EXPECT_GT(bottom[2], 200) << "bottom is mostly blue";
  EXPECT_NE(RGB(frame, 1, 45), (std::vector<int>{0, 0, 0})) << "the square reaches the left edge";
  EXPECT_NE(RGB(frame, 158, 45), (std::vector<int>{0, 0, 0})) << "and the right edge";
}

TEST(Renderer, TexturesAreSharedByEveryTarget) {
  TOpenGL renderer;
  SetRenderer(&renderer);
  GLuint texture = 0;
  renderer.RegisterOffscreenTarget(0, 32, 32, [] {});
  renderer.GetTarget(0);
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Each texture row is 2 RGB texels, or 6 bytes, which is not a multiple of the default 4-byte
  // alignment.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const uint8_t green[3 * 4] = {0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, green);
  // The default minifying filter uses mipmaps, and with only level 0 given the texture would be
  // incomplete; nearest filtering avoids both that and blending at the texel borders.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  auto drawTexture = [texture] {
    // An identity projection maps the quad's ±1 corners onto the whole 16 x 16 viewport.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBegin(GL_QUADS);
    glTexCoord2d(0, 0);
    glVertex2d(-1, -1);
    glTexCoord2d(1, 0);
    glVertex2d(1, -1);
    glTexCoord2d(1, 1);
    glVertex2d(1, 1);
    glTexCoord2d(0, 1);
    glVertex2d(-1, 1);
    glEnd();
  };
  renderer.RegisterOffscreenTarget(2, 16, 16, drawTexture);
  // Target 2 draws with the texture that was made before target 2 was registered; the green centre
  // shows that the name still refers to the same texture there.
  renderer.RenderTarget(2);
  const QImage frame = renderer.GetTarget(2)->Context()->ReadFrame();
  EXPECT_EQ(RGB(frame, 8, 8), (std::vector<int>{0, 255, 0})) << "a texture of target 0 drawn in target 2";
  SetRenderer(nullptr);
}

TEST(Effects, SwingAtTheStartAndAtTheEnd) {
  TOffscreenTarget target(32, 32, [] {});
  target.Renderer.GetTarget(0);
  const TEffect swing(3, false, 1.0, 4.0, 0.7);
  glLoadIdentity();
  // The first argument picks the outgoing control (true) or the incoming one (false); the second
  // is the time in seconds.
  swing.ApplyText(true, 0);
  auto m = ModelView();
  EXPECT_NEAR(m[0], 1, 1e-9) << "outgoing unrotated at 0 s";
  EXPECT_NEAR(CurrentColour()[3], 1, 1e-9) << "and opaque";
  EXPECT_EQ(DepthFunction(), GL_LEQUAL);

  glLoadIdentity();
  swing.ApplyText(false, 0);
  m = ModelView();
  EXPECT_NEAR(m[0], std::cos(54 * M_PI / 180), 1e-6) << "incoming turned by 54 degrees";
  // Turning about the axis x = 4 moves the origin to 4 + cos θ · (0 − 4), which is 4 − 4 cos 54°.
  EXPECT_NEAR(m[12], 4 - 4 * std::cos(54 * M_PI / 180), 1e-6) << "about the axis x = 4";
  EXPECT_NEAR(CurrentColour()[3], 0, 1e-9);

  glLoadIdentity();
  swing.ApplyText(false, 1.0);
  m = ModelView();
  EXPECT_NEAR(m[0], 1, 1e-9);
  EXPECT_NEAR(m[12], 0, 1e-9);
  EXPECT_NEAR(CurrentColour()[3], 1, 1e-9);
  glLoadIdentity();
  swing.ApplyText(true, 1.0);
  // With GL_NEVER every fragment fails the depth test, so the control is not drawn.
  EXPECT_EQ(DepthFunction(), GL_NEVER) << "the outgoing control is gone once the time is over";
}

TEST(Effects, FadeAndZoomAlphasAndCrossFade) {
  TOffscreenTarget target(32, 32, [] {});
  target.Renderer.GetTarget(0);
  const TEffect step(2, true, 1.0, 0.0, 1.0);
  const struct {
    double Seconds, Outgoing, Incoming;
  } cases[] = {{0.5, 0, 0.25}, {0.3, 0.25, 0}, {0.2, 0.5, 0}, {0.8, 0, 1}};
  for (const auto& c : cases) {
    glLoadIdentity();
    step.ApplyText(true, c.Seconds);
    EXPECT_NEAR(CurrentColour()[3], c.Outgoing, 1e-6) << c.Seconds;
    glLoadIdentity();
    step.ApplyText(false, c.Seconds);
    EXPECT_NEAR(CurrentColour()[3], c.Incoming, 1e-6) << c.Seconds;
  }
  glLoadIdentity();
  step.ApplyBackground(false, 0.5);
  EXPECT_NEAR(CurrentColour()[3], 0.5, 1e-6) << "cross-faded background";
  EXPECT_NEAR(ModelView()[0], 1, 1e-9) << "and not zoomed";
  // The cross-faded background is expected to leave depth writes off.
  GLboolean depthMask = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  EXPECT_EQ(depthMask, GL_FALSE);

  const TEffect zero(2, false, 0.0, 0.0, 1.0);
  glLoadIdentity();
  zero.ApplyText(false, 5);
  // With a duration of 0, the incoming control is expected to stay at its starting alpha even at 5
  // s.
  EXPECT_NEAR(CurrentColour()[3], 0, 1e-9) << "duration 0: the incoming one stays at its start";
  const TEffect unknown(7, false, 1.0, 1.0, 1.0);
  // Effect number 7 is expected to have no routine.
  EXPECT_EQ(unknown.Routine, nullptr);
}

TEST(Effects, SlideAndDropPlaces) {
  TOffscreenTarget target(32, 32, [] {});
  target.Renderer.GetTarget(0);
  const TEffect slide(1, false, 1.0, 1.0, 1.0);
  glLoadIdentity();
  slide.ApplyBackground(true, 0.5);
  // Element 12 is the x translation. At half time the outgoing background is expected one unit to
  // the left, and the incoming one unit to the right.
  EXPECT_NEAR(ModelView()[12], -1, 1e-9);
  glLoadIdentity();
  slide.ApplyBackground(false, 0.5);
  EXPECT_NEAR(ModelView()[12], 1, 1e-9);

  const TEffect drop(4, false, 1.0, 0.0, 1.0);
  for (bool outgoing : {true, false}) {
    glLoadIdentity();
    // Each control is checked at its resting time: the outgoing one at 0 s and the incoming one at
    // 1 s.
    drop.ApplyText(outgoing, outgoing ? 0.0 : 1.0);
    const auto m = ModelView();
    // i % 5 == 0 picks elements 0, 5, 10 and 15, the diagonal of the 4 x 4 matrix, so the whole
    // matrix must be the identity.
    for (int i = 0; i < 16; ++i)
      EXPECT_NEAR(m[i], i % 5 == 0 ? 1 : 0, 1e-6) << "drop rests in place, element " << i;
  }
}
