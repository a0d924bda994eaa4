// Render targets bound to real windows: binding, re-binding, sharing and
// drawing into a window that can be seen.
#include <QCoreApplication>
#include <QEventLoop>
#include <QWindow>

#include "GLTestSupport.h"

using namespace halvyn;
using namespace halvyn::test;

namespace {
std::unique_ptr<QWindow> GLWindow(int w, int h) {
  auto window = std::make_unique<QWindow>();
  window->setSurfaceType(QSurface::OpenGLSurface);
  window->resize(w, h);
  window->show();
  // A loaded machine may take a while to map a window.
  for (int i = 0; i < 250 && !window->isExposed(); ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return window;
}
} // namespace

TEST(WindowTargets, BindRebindAndShare) {
  TOpenGL renderer;
  SetRenderer(&renderer);
  auto output = GLWindow(64, 48);
  auto area = GLWindow(32, 32);
  ASSERT_TRUE(output->isExposed());
  ASSERT_TRUE(area->isExposed());
  int drawn0 = 0, drawn1 = 0;
  renderer.RegisterTarget(0, output.get(), [&] { ++drawn0; });
  renderer.RegisterTarget(1, area.get(), [&] { ++drawn1; });
  TOGLContext* t1 = renderer.GetTarget(1);
  ASSERT_NE(t1, nullptr);
  TGLContext* first = t1->Context();
  renderer.BindWindow(1, area.get());
  EXPECT_EQ(t1->Context(), first) << "the same window keeps its context";
  auto other = GLWindow(40, 30);
  ASSERT_TRUE(other->isExposed());
  renderer.BindWindow(1, other.get());
  EXPECT_NE(t1->Context(), nullptr);
  EXPECT_EQ(t1->Window(), other.get());

  renderer.GetTarget(0)->SetSize(64, 48);
  renderer.GetTarget(1)->SetSize(40, 30);
  renderer.Frame();
  EXPECT_EQ(drawn0, 1);
  EXPECT_EQ(drawn1, 1);
  EXPECT_EQ(renderer.CurrentTarget(), renderer.GetTarget(1));

  // Nothing changed: nothing is drawn again.
  renderer.Frame();
  EXPECT_EQ(drawn0, 1);
  EXPECT_EQ(drawn1, 1);

  // A hidden window is not drawn; it is drawn when it shows again.
  output->hide();
  for (int i = 0; i < 50 && output->isExposed(); ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_FALSE(output->isVisible());
  RequestRedraw();
  renderer.Frame();
  EXPECT_EQ(drawn0, 1);
  EXPECT_EQ(drawn1, 2);
  output->show();
  for (int i = 0; i < 250 && !output->isExposed(); ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  renderer.Frame();
  EXPECT_EQ(drawn0, 2) << "drawn again once it shows";
  EXPECT_EQ(drawn1, 2);
  SetRenderer(nullptr);
}
