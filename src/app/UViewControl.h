// A view: the live view or the preview. It holds the item control shown now
// and the one shown before the last change, so that every change is drawn as
// a transition from the one to the other.
#pragma once

#include "content/UServiceItem.h"

namespace halvyn {

class TSystem;
struct TSettings;
class TEffect;

// Places the item square on the current target as the views draw it: the 70
// degree perspective's plane at the target's height, stretched to its width,
// then the output aspect, offset and scale of the settings.
void ApplyViewTransform(const TSettings& settings);

class TViewControl {
public:
  explicit TViewControl(TSystem& system) : FSystem(system) {}
  ~TViewControl();
  TViewControl(const TViewControl&) = delete;
  TViewControl& operator=(const TViewControl&) = delete;

  TItemControl* Current() const { return FCurrent.As<TItemControl>(); }
  TItemControl* Previous() const { return FPrevious.As<TItemControl>(); }

  // Previous := the current control; Current := control (may be nullptr);
  // ChangeTime := now.
  void SetControl(TItemControl* control);
  // A new control at the item's start, or Clear for nullptr.
  void SetItem(TServiceItem* item);
  void Clear() { SetControl(nullptr); }
  // Steps the current control, keeping a snapshot of the state before as
  // Previous, so a transition starts on every step. False without a control
  // and when the step could not move.
  bool Move(int32_t delta, int32_t kind);
  // Draws the view into the current render target (model-view at identity).
  void Draw();
  // True while a transition runs: the seconds since the change are within the
  // chosen effect's duration.
  bool Animating() const;
  // Whether this is the system's live view.
  bool IsLive() const;
  // Tells the media shown in both views which view they are in now (a
  // video in the live view plays with sound, elsewhere it stands silent).
  void SyncMedia();

  // The date-time of the last change (days since 30 December 1899).
  double ChangeTime = 0;

private:
  // The effect a change between these two controls is drawn with, or nullptr.
  const TEffect* ChooseEffect() const;
  TSystem& FSystem;
  TReference FPrevious;
  TReference FCurrent;
};

} // namespace halvyn
