/*
 * Turns a transition kind into one of four transform routines and applies it before a control
 * draws its background or texts. The constructor and SetEffectKind pick the routine.
 * ApplyBackground and ApplyText each set the depth function, reset the colour to opaque white and
 * call the routine with the eased progress, and both answer whether the transition still runs. The
 * outgoing and the incoming picture call the same routine, with outgoing true and false.
 */
#include "render/UEffect.h"

#include <cmath>

#include "render/UGL.h"

namespace halvyn {

double Clamp01(double x) {
  if (!(x >= 0))
    return 0;
  return x > 1 ? 1 : x;
}

double Progress(double seconds, double duration, double exponent) {
  double p = duration < 0.001 ? 0 : seconds / duration;
  // A zero progress is left alone so a negative exponent cannot turn it into infinity; 0.5 s of a
  // 1 s transition with exponent 2 gives 0.25.
  if (exponent != 1 && p != 0)
    p = std::pow(p, exponent);
  return p;
}

namespace {

void Fade(bool outgoing, double p) {
  const double v = Clamp01(p);
  glColor4d(1, 1, 1, outgoing ? 1 - v : v);
}

void Turn(bool outgoing, double p, double share) {
  const double v = Clamp01(p);
  const double w = outgoing ? v : 1 - v;
  glRotated(share * 360 * w, 0, 1, 0);
}

void Zoom(bool outgoing, double p, double share) {
  const double v = Clamp01(p);
  const double s = outgoing ? 1 - v * share : (1 - share) + v * share;
  glScaled(s, s, 1);
}

void Slide(bool outgoing, double p, double amount) {
  const double v = Clamp01(p);
  // With amount 1 the outgoing picture moves from x 0 to -2 and the incoming one from 2 to 0; half
  // way they sit at -1 and 1.
  const double c = outgoing ? -v : 1 - v;
  glTranslated(2 * amount * c, 0, 0);
}

void FadeAndZoom(bool outgoing, double p, double amount) {
  // The outgoing fade reaches 0 at progress 0.4, where the incoming one starts (2.5 * 0.4 - 1 = 0)
  // and it is full at 0.8; the outgoing scale share is -amount, so that picture grows: amount 0.5
  // at p 0.5 gives 1 + 0.555 * 0.5 = 1.28.
  if (outgoing) {
    Fade(true, 2.5 * p);
    Zoom(true, 1.11 * p, -amount);
  } else {
    Fade(false, 2.5 * p - 1);
    Zoom(false, p, amount);
  }
}

void Swing(bool outgoing, double p, double amount) {
  // Translating out and back turns the picture about the vertical axis at x = amount rather than
  // about the centre.
  glTranslated(amount, 0, 0);
  Turn(outgoing, p, outgoing ? -0.05 : 0.15);
  glTranslated(-amount, 0, 0);
  Fade(outgoing, p * p);
}

void Drop(bool outgoing, double p, double amount) {
  if (outgoing) {
    glRotated(90, 1, 0, 0);
    glTranslated(1, 0, -1);
    Turn(true, p, 0.25);
    glTranslated(-1, 0, 1);
    glRotated(-90, 1, 0, 0);
    Fade(true, 1.66 * p);
  } else {
    glRotated(-90, 0, 0, 1);
    glTranslated(1, 0, 0);
    Turn(false, p, 0.2);
    glTranslated(-1, 0, 0);
    glRotated(90, 0, 0, 1);
    Fade(false, p);
  }
}

} // namespace

TEffect::TEffect(int32_t kind, bool crossFadeBackground, double duration, double amount, double exponent)
    : Duration(duration), Amount(amount), Exponent(exponent), CrossFadeBackground(crossFadeBackground) {
  SetEffectKind(kind);
}

void TEffect::SetEffectKind(int32_t kind) {
  EffectKind = kind;
  switch (kind) {
  case 1:
    Routine = Slide;
    break;
  case 2:
    Routine = FadeAndZoom;
    break;
  case 3:
    Routine = Swing;
    break;
  case 4:
    Routine = Drop;
    break;
  default:
    Routine = nullptr;
  }
}

void TEffect::SetDepthFunction(bool outgoing, double seconds) const {
  // GL_NEVER rejects every fragment, so the outgoing picture disappears once its Duration has
  // passed.
  glDepthFunc(outgoing && !OutgoingShown(seconds) ? GL_NEVER : GL_LEQUAL);
}

bool TEffect::ApplyBackground(bool outgoing, double seconds) const {
  SetDepthFunction(outgoing, seconds);
  if (Routine) {
    glColor4d(1, 1, 1, 1);
    if (CrossFadeBackground) {
      glDepthMask(GL_FALSE);
      // With the depth mask off both backgrounds blend; the incoming one fades in linearly with
      // seconds, ignoring the exponent, while the outgoing one stays opaque.
      if (!outgoing)
        glColor4d(1, 1, 1, seconds / Duration);
    } else {
      Routine(outgoing, Progress(seconds, Duration, Exponent), Amount);
    }
  }
  return seconds <= Duration;
}

bool TEffect::ApplyText(bool outgoing, double seconds) const {
  SetDepthFunction(outgoing, seconds);
  if (Routine) {
    glColor4d(1, 1, 1, 1);
    glDepthMask(GL_TRUE);
    Routine(outgoing, Progress(seconds, Duration, Exponent), Amount);
  }
  return seconds <= Duration;
}

} // namespace halvyn
