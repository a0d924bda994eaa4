// OpenGL contexts of the program's one share group, over Qt's OpenGL.
//
// Every context shares its textures with a hidden root context, so a texture
// made while one target is drawn is valid in all of them. The root also serves
// texture work outside a frame (imports, thumbnails, video frames, freeing a
// texture): EnsureCurrent makes it current when no context of the group is.
//
// Contexts are compatibility-profile OpenGL 2.1 with 24 depth bits and double
// buffering, for the fixed-function pipeline. All calls come from the user
// interface thread, after a QGuiApplication exists.
#pragma once

#include <memory>

class QOpenGLContext;
class QOpenGLFramebufferObject;
class QOffscreenSurface;
class QSurface;
class QWindow;
class QImage;
class QSurfaceFormat;

namespace halvyn {

class TGLShareGroup {
public:
  // True when OpenGL can be used: a GUI application exists and the root
  // context could be created.
  static bool Available();
  // Makes a context of the group current when none is; false without OpenGL.
  static bool EnsureCurrent();
  // True when a context of the group is current.
  static bool AnyCurrent();
  // The surface format every window drawn by the group must have (set it
  // before the window is created).
  static QSurfaceFormat Format();
  // Releases the root context (at shutdown, after every texture was freed).
  static void Shutdown();
};

// One rendering context bound to a window or to an offscreen frame buffer.
// The windows share the root OpenGL context, made current on the window to draw;
// state set on it (the viewport above all) is set again after MakeCurrent.
class TGLContext {
public:
  // A context drawing into the window; the window must be an OpenGL surface
  // (QSurface::OpenGLSurface). Nothing when no context can be created.
  static std::unique_ptr<TGLContext> ForWindow(QWindow* window);
  // A context drawing into an offscreen frame buffer of that size in pixels.
  static std::unique_ptr<TGLContext> Offscreen(int width, int height);
  ~TGLContext();
  TGLContext(const TGLContext&) = delete;
  TGLContext& operator=(const TGLContext&) = delete;

  bool MakeCurrent();
  bool IsCurrent() const;
  // Shows the finished frame (a buffer swap for a window).
  void Present();
  // Whether drawing can be seen now: an exposed window, or any offscreen buffer.
  bool Visible() const;
  QWindow* Window() const { return FWindow; }
  // Size of the drawing surface in device pixels.
  int PixelWidth() const;
  int PixelHeight() const;
  // Offscreen only: a new frame buffer of that size.
  void ResizeOffscreen(int width, int height);
  // The last finished frame (offscreen: the frame buffer; window: the back buffer
  // after drawing, before Present).
  QImage ReadFrame();

private:
  TGLContext() = default;
  std::shared_ptr<QOpenGLContext> FContext; // a window's is shared by every window
  QWindow* FWindow = nullptr;
  std::unique_ptr<QOffscreenSurface> FSurface;
  std::unique_ptr<QOpenGLFramebufferObject> FBuffer;
};

} // namespace halvyn
