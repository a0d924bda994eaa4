// Render targets bound to real windows: binding, re-binding, sharing and
// drawing into a window that can be seen.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QWindow>

#include <functional>

#include "GLTestSupport.h"

using namespace halvyn;
using namespace halvyn::test;

namespace {
// Handles events until done() holds, for at most 5 seconds: a loaded machine
// may take a while to map or unmap a window. processEvents returns at once
// when no event is waiting, so the time is counted, not the rounds.
void ProcessUntil(const std::function<bool()>& done) {
  const QDeadlineTimer deadline(5000);
  while (!done() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
}

std::unique_ptr<QWindow> GLWindow(int w, int h) {
  auto window = std::make_unique<QWindow>();
  window->setSurfaceType(QSurface::OpenGLSurface);
  window->resize(w, h);
  window->show();
  ProcessUntil([&] { return window->isExposed(); });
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
  ProcessUntil([&] { return !output->isExposed(); });
  ASSERT_FALSE(output->isVisible());
  RequestRedraw();
  renderer.Frame();
  EXPECT_EQ(drawn0, 1);
  EXPECT_EQ(drawn1, 2);
  output->show();
  ProcessUntil([&] { return output->isExposed(); });
  renderer.Frame();
  EXPECT_EQ(drawn0, 2) << "drawn again once it shows";
  EXPECT_EQ(drawn1, 2);
  SetRenderer(nullptr);
}
