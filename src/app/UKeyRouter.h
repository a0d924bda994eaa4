// The one place that decides what a key means for the live view, the screen
// modes and the output window. Every window hands its key presses here
// (through the windows' key filter); the router acts on the first press of a
// stroke and never on an auto-repeat, so one stroke is one step wherever the
// focus is.
//
// Keys (without Ctrl, Alt or Meta):
//   Page Down / Page Up   next / previous step (also while text is typed)
//   B, F, H               toggle Blackscreen, Einfrieren, Hintergrund
//   Escape                leaves a screen mode; without one hides the output
//   F10 / F11             shows or hides the output / full screen and back
//   while the output transformation is on: arrows move the picture, + and -
//   scale it, Shift with the arrows changes its aspect
// Letters and Escape act only where no text is being typed and nothing else
// took the key (an open popup, a dialog, a combo box, an editor).
#pragma once

#include <cstdint>
#include <functional>

namespace halvyn {

class TLive;

struct TKeyStroke {
  int32_t Key = 0;       // a Qt::Key value
  int32_t Modifiers = 0; // Qt::KeyboardModifiers bits
  bool AutoRepeat = false;
  bool Typing = false;   // the focus is where text is typed (a text box, an editor)
  bool Taken = false;    // a popup, a dialog, a combo box or an editor has the key
};

class TKeyRouter {
public:
  explicit TKeyRouter(TLive& live) : FLive(live) {}

  // A key press. Answers whether the key belongs to the router (acted on, or
  // an auto-repeat of such a key): the caller then keeps it from the focused
  // control, unless text is being typed there.
  bool Press(const TKeyStroke& key);

  // The output window, for the keys that show, hide or enlarge it.
  std::function<void()> OnHideOutput;
  std::function<void()> OnToggleOutput;
  std::function<void()> OnToggleFullScreen;
  // The output transformation's button is down.
  bool Transforming = false;

  // Strokes acted on so far (for tests and the soak measurement).
  uint64_t Acted = 0;

private:
  // What the key does; false when it is not one of the router's keys here.
  bool Act(const TKeyStroke& key, bool perform);
  TLive& FLive;
};

} // namespace halvyn
