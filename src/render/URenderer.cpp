/*
 * Keeps numbered render targets, each owning one OpenGL context bound to a window or an offscreen
 * buffer, and draws them on each frame. RequestRedraw raises a shared revision; Frame walks the
 * slots, and RenderIfNeeded draws a target only when it is dirty, behind that revision, animating,
 * or has just stopped animating. CurrentIndex tracks the slot whose context was made current last,
 * and GetTarget, BindWindow and both registrations update it. The global renderer pointer set by
 * SetRenderer serves CurrentTargetAspect.
 */
#include "render/URenderer.h"

#include <chrono>
#include <stdexcept>

#include "platform/GLContext.h"
#include "render/UGL.h"

namespace halvyn {
namespace {
TOpenGL* CurrentRenderer = nullptr;

int64_t CounterNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Starting at 1 means every new target, whose DrawnRevision is 0, follows at its first frame.
uint64_t Revision = 1;
} // namespace

void RequestRedraw() { ++Revision; }
uint64_t RedrawRevision() { return Revision; }

TOpenGL* Renderer() { return CurrentRenderer; }
void SetRenderer(TOpenGL* renderer) { CurrentRenderer = renderer; }

double CurrentTargetAspect() {
  const TOGLContext* target = CurrentRenderer ? CurrentRenderer->CurrentTarget() : nullptr;
  return target && target->Aspect > 0 ? target->Aspect : 1.0;
}

TTimescale::TTimescale() : FLast(CounterNanoseconds()) {}

void TTimescale::Update() {
  const int64_t now = CounterNanoseconds();
  // For example, 16 ms between updates with Scale 2 gives Delta 0.032; the first update measures
  // from construction.
  Delta = static_cast<long double>(now - FLast) / 1e9L * Scale;
  FLast = now;
}

TOGLContext::TOGLContext(TDrawProc drawProc) : DrawProc(std::move(drawProc)) {}

TOGLContext::~TOGLContext() = default;

QWindow* TOGLContext::Window() const { return FContext ? FContext->Window() : nullptr; }

bool TOGLContext::MakeCurrent() {
  if (!FContext || !FContext->MakeCurrent())
    return false;
  // Windows share one context: its viewport is the last window's.
  if (Width > 0)
    glViewport(0, 0, Width, Height);
  return true;
}

bool TOGLContext::Attach(QWindow* window) {
  if (FContext && FContext->Window() == window)
    return false;
  // The old context is dropped before the new one is made; on failure the target is left with
  // none.
  FContext.reset();
  FContext = TGLContext::ForWindow(window);
  if (!FContext || !FContext->MakeCurrent()) {
    FContext.reset();
    throw std::runtime_error("No OpenGL context for the window");
  }
  SetInitialState();
  return true;
}

void TOGLContext::AttachOffscreen(int width, int height) {
  FContext = TGLContext::Offscreen(width, height);
  if (!FContext || !FContext->MakeCurrent()) {
    FContext.reset();
    throw std::runtime_error("No offscreen OpenGL context");
  }
  SetInitialState();
  SetSize(width, height);
}

void TOGLContext::SetInitialState() {
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glClearColor(0, 0, 0, 1);
  glEnable(GL_BLEND);
}

void TOGLContext::SetSize(int width, int height) {
  Dirty = true;
  Width = width;
  // A zero height becomes 1, so 800 x 0 gives Aspect 800 instead of a division by zero.
  Height = height > 1 ? height : 1;
  Aspect = static_cast<float>(Width) / static_cast<float>(Height);
  glViewport(0, 0, Width, Height);
}

void TOGLContext::Render() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(FieldOfView, Aspect, NearPlane, FarPlane);
  glMatrixMode(GL_MODELVIEW);
  glClear(GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
  glColor3f(1, 1, 1);
  glLoadIdentity();
  if (DrawProc)
    DrawProc();
  if (FContext)
    FContext->Present();
}

TOpenGL::TOpenGL() = default;

TOpenGL::~TOpenGL() {
  // The global pointer is cleared only when it still names this renderer.
  if (CurrentRenderer == this)
    CurrentRenderer = nullptr;
  Targets.clear();
  CurrentIndex = -1;
}

void TOpenGL::RegisterTarget(int number, QWindow* window, TOGLContext::TDrawProc drawProc) {
  if (number < 0)
    return;
  if (static_cast<int>(Targets.size()) < number + 1)
    Targets.resize(static_cast<size_t>(number) + 1);
  // The slot's old context is replaced, so an index naming it would no longer mean a current
  // context.
  if (CurrentIndex == number)
    CurrentIndex = -1;
  Targets[static_cast<size_t>(number)] = std::make_unique<TOGLContext>(std::move(drawProc));
  // The fresh target has no context yet, so GetTarget's MakeCurrent does nothing and Attach then
  // binds one and sets CurrentIndex.
  BindWindow(number, window);
}

void TOpenGL::RegisterOffscreenTarget(int number, int width, int height, TOGLContext::TDrawProc drawProc) {
  if (number < 0)
    return;
  if (static_cast<int>(Targets.size()) < number + 1)
    Targets.resize(static_cast<size_t>(number) + 1);
  auto target = std::make_unique<TOGLContext>(std::move(drawProc));
  // The target is attached before it takes the slot, so a throw leaves the old target in place.
  target->AttachOffscreen(width, height);
  Targets[static_cast<size_t>(number)] = std::move(target);
  CurrentIndex = number;
}

void TOpenGL::BindWindow(int number, QWindow* window) {
  TOGLContext* target = GetTarget(number);
  if (!target)
    return;
  // For the window already bound, Attach answers false and CurrentIndex stays as GetTarget's
  // MakeCurrent left it.
  if (target->Attach(window))
    CurrentIndex = number; // the new context is current
}

TOGLContext* TOpenGL::GetTarget(int number) {
  if (number < 0 || number >= static_cast<int>(Targets.size()) || !Targets[static_cast<size_t>(number)])
    return nullptr;
  // Getting a target also makes its context current.
  MakeCurrent(number);
  return Targets[static_cast<size_t>(number)].get();
}

void TOpenGL::MakeCurrent(int number) {
  if (number < 0 || number >= static_cast<int>(Targets.size()) || !Targets[static_cast<size_t>(number)])
    return;
  TOGLContext* target = Targets[static_cast<size_t>(number)].get();
  // Another context of the group (texture work outside a frame) may have
  // become current since; only a context that really is current is skipped.
  if (number == CurrentIndex && target->Context() && target->Context()->IsCurrent())
    return;
  if (target->MakeCurrent())
    CurrentIndex = number;
}

TOGLContext* TOpenGL::CurrentTarget() const {
  if (CurrentIndex < 0 || CurrentIndex >= static_cast<int>(Targets.size()))
    return nullptr;
  return Targets[static_cast<size_t>(CurrentIndex)].get();
}

void TOpenGL::Frame() {
  // The clock is updated first, so Delta is the time since the previous frame.
  FrameClock.Update();
  ++FrameCount;
  for (int number = 0; number < static_cast<int>(Targets.size()); ++number)
    RenderIfNeeded(number);
}

void TOpenGL::RenderTarget(int number) {
  if (number < 0 || number >= static_cast<int>(Targets.size()) || !Targets[static_cast<size_t>(number)])
    return;
  // A hidden target stays marked and is drawn once it shows again.
  Targets[static_cast<size_t>(number)]->Dirty = true;
  RenderIfNeeded(number);
}

void TOpenGL::RenderIfNeeded(int number) {
  if (number < 0 || number >= static_cast<int>(Targets.size()) || !Targets[static_cast<size_t>(number)])
    return;
  TOGLContext* target = Targets[static_cast<size_t>(number)].get();
  // A window that cannot be seen (hidden, minimised) is not drawn: a buffer
  // swap on it would go nowhere. It is drawn as soon as it shows again.
  if (!target->Context() || !target->Context()->Visible()) {
    target->Dirty = true;
    return;
  }
  // Draw only when the next picture can differ from the one shown: after a
  // change, while a transition runs, and once more when it has come to rest.
  const uint64_t revision = RedrawRevision();
  const bool animating = target->Animating && target->Animating();
  const bool follows = target->DrawnRevision != revision && !(target->Held && target->Held());
  // After RequestRedraw a revision of 5 differs from a DrawnRevision of 4, so the target is drawn
  // unless Held; a held target is drawn only when dirty or animating. On the frame after a
  // transition ends, animating is false but WasAnimating is still true, which gives one picture at
  // rest; after that nothing more is drawn.
  if (!DrawEveryTick && !target->Dirty && !follows && !animating && !target->WasAnimating)
    return;
  // GetTarget makes this target's context current before it is drawn.
  if (GetTarget(number)) {
    target->Dirty = false;
    target->DrawnRevision = revision;
    target->WasAnimating = animating;
    target->Render();
    ++TargetsDrawn;
  }
}

} // namespace halvyn
