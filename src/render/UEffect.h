// A transition effect: how the outgoing and the incoming picture of a view are
// moved, turned, zoomed and faded over the seconds since a change. This unit
// holds the effect's settings; the renderer applies them.
#pragma once

#include <cstdint>

namespace halvyn {

class TEffect {
public:
  // Kinds: 0 none, 1 slide, 2 fade and zoom, 3 swing, 4 drop; any other acts as 0.
  TEffect(int32_t kind, bool crossFadeBackground, double duration, double amount, double exponent)
      : Duration(duration), Amount(amount), Exponent(exponent), CrossFadeBackground(crossFadeBackground) {
    SetEffectKind(kind);
  }

  void SetEffectKind(int32_t kind) { EffectKind = kind; }

  double Duration;          // length of the transition in seconds
  double Amount;            // strength of the kind (distance, angle share or scale share)
  double Exponent;          // easing exponent applied to the linear progress
  int32_t EffectKind = 0;   // see the constructor
  bool CrossFadeBackground; // backgrounds are cross-faded instead of transformed
};

} // namespace halvyn
