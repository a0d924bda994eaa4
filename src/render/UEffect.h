// A transition effect: how the outgoing and the incoming picture of a view are
// moved, turned, zoomed and faded over the seconds since a change. It changes
// only the current model-view matrix, the current colour, the depth function
// and the depth mask of the current context; the caller pushes and pops the
// matrix around each use.
#pragma once

#include <cstdint>

namespace halvyn {

// x below 0 or not a number gives 0, above 1 gives 1.
double Clamp01(double x);
// seconds / duration (0 for a duration below 1 ms), raised to the exponent
// unless it is exactly 1.
double Progress(double seconds, double duration, double exponent);

class TEffect {
public:
  using TRoutine = void (*)(bool outgoing, double progress, double amount);

  // Kinds: 0 none, 1 slide, 2 fade and zoom, 3 swing, 4 drop; any other acts as 0.
  TEffect(int32_t kind, bool crossFadeBackground, double duration, double amount, double exponent);

  void SetEffectKind(int32_t kind);
  // Before a control draws its background; true while the transition runs.
  bool ApplyBackground(bool outgoing, double seconds) const;
  // Before a control draws its texts; true while the transition runs.
  bool ApplyText(bool outgoing, double seconds) const;
  // Whether the outgoing control still shows that many seconds after the
  // change; once its time is over it is not drawn at all.
  bool OutgoingShown(double seconds) const { return seconds < Duration; }

  double Duration;            // length of the transition in seconds
  double Amount;              // strength of the kind (distance, angle share or scale share)
  double Exponent;            // easing exponent applied to the linear progress
  TRoutine Routine = nullptr; // the kind's transformation
  int32_t EffectKind = 0;
  bool CrossFadeBackground;   // backgrounds are cross-faded instead of transformed

private:
  void SetDepthFunction(bool outgoing, double seconds) const;
};

} // namespace halvyn
