/*
 * Creates and drives OpenGL contexts for windows and offscreen buffers, all tied to one root
 * context on a hidden offscreen surface that is made lazily. RootContext tries once to build the
 * root, and on success registers Shutdown as a Qt post routine; later calls reuse that result. A
 * window's context is the root itself, wrapped in a shared_ptr that does not own it. An offscreen
 * context is a new context sharing with the root, and it owns its own surface and frame buffer
 * object. MakeCurrent, Present, Visible and the size queries branch on whether FWindow is set.
 */
#include "platform/GLContext.h"

#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>
#include <QWindow>

#include <GL/gl.h>

namespace halvyn {
namespace {

QSurfaceFormat Format() {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setVersion(2, 1);
  format.setDepthBufferSize(24);
  format.setStencilBufferSize(0);
  format.setRedBufferSize(8);
  format.setGreenBufferSize(8);
  format.setBlueBufferSize(8);
  format.setAlphaBufferSize(8);
  format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  format.setSwapInterval(0); // the frame timer sets the pace, not the display
  return format;
}

struct TRoot {
  std::unique_ptr<QOffscreenSurface> Surface;
  std::unique_ptr<QOpenGLContext> Context;
  // Ensures a single creation attempt; a failure is remembered until Shutdown clears it.
  bool Tried = false;
  // Shutdown runs when the application ends; whatever is left at process
  // exit belongs to a gone application and must not be touched.
  ~TRoot() {
    (void)Context.release();
    (void)Surface.release();
  }
};

TRoot& Root() {
  static TRoot root;
  return root;
}

QOpenGLContext* RootContext() {
  TRoot& root = Root();
  if (!root.Tried) {
    root.Tried = true;
    // No OpenGL context can exist without a QGuiApplication. Tried is already set, so later calls
    // keep returning nullptr until Shutdown.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
      return nullptr;
    root.Surface = std::make_unique<QOffscreenSurface>();
    root.Surface->setFormat(Format());
    root.Surface->create();
    root.Context = std::make_unique<QOpenGLContext>();
    root.Context->setFormat(Format());
    // When the context fails, the surface is dropped along with it, so a root is either complete
    // or absent.
    if (!root.Context->create()) {
      root.Context.reset();
      root.Surface.reset();
    } else {
      // Shutdown then runs while the application is being destroyed, before TRoot's destructor,
      // which releases rather than deletes whatever is left.
      qAddPostRoutine(&TGLShareGroup::Shutdown);
    }
  }
  return root.Context.get();
}

std::unique_ptr<QOpenGLContext> NewSharedContext() {
  QOpenGLContext* root = RootContext();
  if (!root)
    return nullptr;
  auto context = std::make_unique<QOpenGLContext>();
  context->setFormat(Format());
  // The share context must be set before create. Sharing makes textures made in either context
  // valid in the other.
  context->setShareContext(root);
  if (!context->create())
    return nullptr;
  return context;
}

// Every window is drawn by the root context, made current on each window in
// turn. A context per window would have the driver build and keep its
// shaders, buffers and caches once per window. The root owns it.
std::shared_ptr<QOpenGLContext> WindowContext() {
  QOpenGLContext* root = RootContext();
  if (!root)
    return nullptr;
  // The no-op deleter keeps the root alive when a window's TGLContext is destroyed; only Shutdown
  // frees it.
  return std::shared_ptr<QOpenGLContext>(root, [](QOpenGLContext*) {});
}

} // namespace

QSurfaceFormat TGLShareGroup::Format() { return halvyn::Format(); }

bool TGLShareGroup::Available() { return RootContext() != nullptr; }

bool TGLShareGroup::AnyCurrent() { return QOpenGLContext::currentContext() != nullptr; }

bool TGLShareGroup::EnsureCurrent() {
  if (AnyCurrent())
    return true;
  QOpenGLContext* root = RootContext();
  // The root's own hidden surface serves here, so texture work can run with no window at all.
  return root && root->makeCurrent(Root().Surface.get());
}

void TGLShareGroup::Shutdown() {
  TRoot& root = Root();
  // The context is released before it is deleted, so Qt is not left with a current context that no
  // longer exists.
  if (root.Context && QOpenGLContext::currentContext() == root.Context.get())
    root.Context->doneCurrent();
  root.Context.reset();
  root.Surface.reset();
  // Clearing Tried lets a later Available or EnsureCurrent build a new root.
  root.Tried = false;
}


std::unique_ptr<TGLContext> TGLContext::ForWindow(QWindow* window) {
  if (!window)
    return nullptr;
  auto context = WindowContext();
  if (!context)
    return nullptr;
  std::unique_ptr<TGLContext> result(new TGLContext);
  result->FContext = std::move(context);
  result->FWindow = window;
  return result;
}

std::unique_ptr<TGLContext> TGLContext::Offscreen(int width, int height) {
  auto context = NewSharedContext();
  if (!context)
    return nullptr;
  std::unique_ptr<TGLContext> result(new TGLContext);
  result->FContext = std::move(context);
  result->FSurface = std::make_unique<QOffscreenSurface>();
  result->FSurface->setFormat(Format());
  result->FSurface->create();
  result->ResizeOffscreen(width, height);
  return result;
}

TGLContext::~TGLContext() {
  // The frame buffer object is deleted while its context is current. An offscreen context that is
  // not current is made current on its own surface just for this. A window holds no frame buffer
  // and never deletes the shared root here.
  if (IsCurrent()) {
    FBuffer.reset();
    FContext->doneCurrent();
  } else if (FBuffer && FContext && FSurface && FContext->makeCurrent(FSurface.get())) {
    FBuffer.reset();
    FContext->doneCurrent();
  }
}

bool TGLContext::MakeCurrent() {
  if (!FContext)
    return false;
  if (FWindow)
    return FContext->makeCurrent(FWindow);
  if (!FContext->makeCurrent(FSurface.get()))
    return false;
  // Binding the frame buffer routes drawing into it rather than into the offscreen surface;
  // without a buffer the call fails.
  return FBuffer && FBuffer->bind();
}

bool TGLContext::IsCurrent() const {
  // The window context counts as this window's only while it draws into it.
  return FContext && QOpenGLContext::currentContext() == FContext.get() &&
         (!FWindow || FContext->surface() == FWindow);
}

void TGLContext::Present() {
  // A hidden or unexposed window gets no swap. An offscreen frame is completed with glFinish, so
  // ReadFrame sees every pixel drawn.
  if (FWindow && FContext && Visible())
    FContext->swapBuffers(FWindow);
  else if (FBuffer)
    glFinish();
}

bool TGLContext::Visible() const {
  return FWindow ? FWindow->isVisible() && FWindow->isExposed() : FBuffer != nullptr;
}

int TGLContext::PixelWidth() const {
  // Window sizes are in device-independent units; for example, a width of 800 at a ratio of 1.5
  // gives 1200 pixels.
  if (FWindow)
    return static_cast<int>(FWindow->width() * FWindow->devicePixelRatio());
  return FBuffer ? FBuffer->width() : 0;
}

int TGLContext::PixelHeight() const {
  if (FWindow)
    return static_cast<int>(FWindow->height() * FWindow->devicePixelRatio());
  return FBuffer ? FBuffer->height() : 0;
}

void TGLContext::ResizeOffscreen(int width, int height) {
  if (!FSurface || !FContext || !FContext->makeCurrent(FSurface.get()))
    return;
  QOpenGLFramebufferObjectFormat format;
  format.setAttachment(QOpenGLFramebufferObject::Depth);
  format.setInternalTextureFormat(GL_RGBA8);
  // Sizes of zero or less become 1, so a buffer always exists. The old buffer is replaced while
  // the context is current.
  FBuffer = std::make_unique<QOpenGLFramebufferObject>(width > 0 ? width : 1, height > 0 ? height : 1, format);
  FBuffer->bind();
}

QImage TGLContext::ReadFrame() {
  if (FBuffer)
    return FBuffer->toImage(true);
  const int w = PixelWidth(), h = PixelHeight();
  QImage image(w, h, QImage::Format_RGBA8888);
  // Rows are tightly packed. OpenGL returns the bottom row first, so the image is mirrored
  // vertically to put the top row first.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
  return image.mirrored();
}

} // namespace halvyn
