// The renderer: up to three render targets (the output window, the live area,
// the preview area), each with its own OpenGL context of one share group, all
// drawn by the frame operation the main window's timer calls.
//
// Coordinates: every target is drawn with a 70 degree vertical perspective
// (near 1, far 1000). The views map the item square (x and y from -1 to 1, y
// downwards) onto it; see TViewControl::Draw.
//
// OpenGL state of every context, set when it is bound: 2D texturing on,
// texture unit 0, depth test less-or-equal, nicest perspective correction,
// blending source alpha / one minus source alpha, clear colour opaque black.
// Item drawers change only the bound texture, the current colour, the depth
// mask, the depth function and the matrices.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QWindow;
class QImage;

namespace halvyn {

class TGLContext;

// The time between frames.
class TTimescale {
public:
  TTimescale();
  // Delta := seconds since the last update times Scale.
  void Update();
  long double Delta = 0;
  long double Scale = 1;

private:
  int64_t FLast;
};

class TOGLContext {
public:
  using TDrawProc = std::function<void()>;
  explicit TOGLContext(TDrawProc drawProc);
  ~TOGLContext();

  // Binds a window (a new context; false, doing nothing, for the window
  // already bound). Raises std::runtime_error when no context can be made.
  bool Attach(QWindow* window);
  // Binds an offscreen frame buffer of that size instead of a window.
  void AttachOffscreen(int width, int height);
  // Width := width; Height := max(height, 1); Aspect := Width / Height; and
  // the viewport of the current context.
  void SetSize(int width, int height);
  // Draws one frame with this context current: clear, perspective, DrawProc, present.
  void Render();

  QWindow* Window() const;
  TGLContext* Context() const { return FContext.get(); }
  bool MakeCurrent();

  TDrawProc DrawProc;
  // True while the target's picture changes by itself (a running transition).
  std::function<bool()> Animating;
  // True while the target's picture does not follow redraw requests (a frozen
  // or disabled output): it is drawn only when marked Dirty.
  std::function<bool()> Held;
  // The target must be drawn at the next frame (bound, resized, exposed, or
  // hidden when its last picture was due).
  bool Dirty = true;
  // The redraw request the last picture answered, and whether it was drawn
  // while animating (then one more picture at rest follows).
  uint64_t DrawnRevision = 0;
  bool WasAnimating = false;
  float NearPlane = 1.0f;
  float FarPlane = 1000.0f;
  float FieldOfView = 70.0f;
  int32_t Width = 0;
  int32_t Height = 0;
  float Aspect = 0; // Width / Height

private:
  void SetInitialState();
  std::unique_ptr<TGLContext> FContext;
};

class TOpenGL {
public:
  TOpenGL();
  ~TOpenGL();
  TOpenGL(const TOpenGL&) = delete;
  TOpenGL& operator=(const TOpenGL&) = delete;

  // Puts a new target with the draw procedure into slot number (replacing an
  // old one) and binds it to the window.
  void RegisterTarget(int number, QWindow* window, TOGLContext::TDrawProc drawProc);
  // The same with an offscreen frame buffer of that size (for pictures of
  // slides and tests).
  void RegisterOffscreenTarget(int number, int width, int height, TOGLContext::TDrawProc drawProc);
  // Binds target number to the window (again); the current context is that target's.
  void BindWindow(int number, QWindow* window);
  // The target (made current), or nullptr beyond the last slot or for an empty one.
  TOGLContext* GetTarget(int number);
  void MakeCurrent(int number);
  // The target made current last, or nullptr.
  TOGLContext* CurrentTarget() const;
  // Updates the frame clock and draws every target that can be seen and whose
  // next picture can differ from the one it shows.
  void Frame();
  // Draws every visible target on every frame (for comparison and tests).
  bool DrawEveryTick = false;
  // Draws one target now, if it can be seen (pictures of slides, tests).
  void RenderTarget(int number);

  std::vector<std::unique_ptr<TOGLContext>> Targets;
  int32_t CurrentIndex = -1;
  TTimescale FrameClock;
  uint64_t FrameCount = 0;  // frames run so far
  uint64_t TargetsDrawn = 0; // target pictures drawn so far

private:
  // Frame's rule: draws the target only when its picture can change.
  void RenderIfNeeded(int number);
};

// The renderer in use (set by its owner), or nullptr.
TOpenGL* Renderer();
void SetRenderer(TOpenGL* renderer);
// The width/height ratio of the target being drawn; 1 when none is.
double CurrentTargetAspect();

// Something that targets may show has changed (a view, a song, a design, a
// font style, a medium's picture): every target is drawn at the next frame.
void RequestRedraw();
uint64_t RedrawRevision();

} // namespace halvyn
