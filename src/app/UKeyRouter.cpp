#include "app/UKeyRouter.h"

#include <Qt>

#include "app/ULive.h"

namespace halvyn {

bool TKeyRouter::Act(const TKeyStroke& key, bool perform) {
  const int32_t blocking = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
  if (key.Modifiers & blocking)
    return false;
  const bool shift = key.Modifiers & Qt::ShiftModifier;
  // Letters, arrows and Escape belong to whatever has the text or the key.
  const bool free = !key.Typing && !key.Taken;
  auto run = [perform](const std::function<void()>& f) {
    if (perform && f)
      f();
    return true;
  };
  switch (key.Key) {
  case Qt::Key_PageDown:
    return run([this] { FLive.StepNext(); });
  case Qt::Key_PageUp:
    return run([this] { FLive.StepPrevious(); });
  case Qt::Key_F10:
    return run(OnToggleOutput);
  case Qt::Key_F11:
    return run(OnToggleFullScreen);
  case Qt::Key_Escape:
    if (!free)
      return false;
    return run([this] {
      // A screen mode is left before the output would be hidden.
      if (!FLive.LeaveScreenMode() && OnHideOutput)
        OnHideOutput();
    });
  case Qt::Key_B:
  case Qt::Key_F:
  case Qt::Key_H:
    if (!free || shift)
      return false;
    return run([this, &key] {
      FLive.ToggleScreenMode(key.Key == Qt::Key_B ? smBlack : key.Key == Qt::Key_F ? smFreeze : smBackground);
    });
  default:
    break;
  }
  if (!Transforming || !free)
    return false;
  constexpr double Step = 0.01, Scale = 1.01;
  switch (key.Key) {
  case Qt::Key_Left:
    return run([this, shift] { shift ? FLive.StretchOutput(1 / Scale) : FLive.MoveOutput(-Step, 0); });
  case Qt::Key_Right:
    return run([this, shift] { shift ? FLive.StretchOutput(Scale) : FLive.MoveOutput(Step, 0); });
  case Qt::Key_Up:
    return run([this, shift] { shift ? FLive.StretchOutput(Scale) : FLive.MoveOutput(0, -Step); });
  case Qt::Key_Down:
    return run([this, shift] { shift ? FLive.StretchOutput(1 / Scale) : FLive.MoveOutput(0, Step); });
  case Qt::Key_Plus:
    return run([this] { FLive.ScaleOutput(Scale); });
  case Qt::Key_Minus:
    return run([this] { FLive.ScaleOutput(1 / Scale); });
  default:
    return false;
  }
}

bool TKeyRouter::Press(const TKeyStroke& key) {
  // A held key repeats its press: the router's keys are kept from the focused
  // control then too, so a held Page Down does not race through a list either.
  if (key.AutoRepeat)
    return Act(key, false);
  const bool mine = Act(key, true);
  if (mine)
    ++Acted;
  return mine;
}

} // namespace halvyn
