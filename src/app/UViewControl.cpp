#include "app/UViewControl.h"

#include <cmath>

#include "app/USystem.h"
#include "content/UMediaItem.h"
#include "content/UService.h"
#include "content/UTheme.h"
#include "platform/Clock.h"
#include "render/UEffect.h"
#include "render/UGL.h"
#include "render/URenderer.h"

namespace halvyn {

void ApplyViewTransform(const TSettings& settings) {
  glClearColor(0, 0, 0, 1);
  glScalef(200, -200, 200);
  glTranslatef(0, 0, static_cast<float>(-1 / std::tan(35 * M_PI / 180)));
  if (settings.ScaleFromEdge)
    glTranslatef(0, -1, 0);
  const double a = CurrentTargetAspect();
  if (settings.OutputAspect != 0)
    glScaled(a, a / settings.OutputAspect, 1);
  else
    glScaled(a, 1, 1);
  glTranslated(settings.OutputOffset.X, settings.OutputOffset.Y, 0);
  glScaled(settings.OutputScale.X, settings.OutputScale.Y, 1);
  // With ScaleFromEdge the output scale is anchored at the picture's top edge.
  if (settings.ScaleFromEdge)
    glTranslatef(0, 1, 0);
}

TViewControl::~TViewControl() {
  FPrevious.SetTarget(nullptr);
  FCurrent.SetTarget(nullptr);
}

void TViewControl::SetControl(TItemControl* control) {
  FPrevious.SetTarget(FCurrent.Target());
  FCurrent.SetTarget(control);
  ChangeTime = ViewClock();
  RequestRedraw();
  SyncMedia();
}

void TViewControl::SyncMedia() {
  TViewControl* live = FSystem.LiveView.get();
  TViewControl* preview = FSystem.Preview.get();
  // While the system builds its views one of them may not exist yet.
  SyncMediaPlayback(live ? live->Current() : nullptr, live ? live->Previous() : nullptr,
                    preview ? preview->Current() : nullptr, preview ? preview->Previous() : nullptr);
}

bool TViewControl::IsLive() const {
  return FSystem.LiveView.get() == this;
}

void TViewControl::SetItem(TServiceItem* item) {
  if (item)
    SetControl(new TItemControl(item));
  else
    Clear();
}

bool TViewControl::Move(int32_t delta, int32_t kind) {
  TItemControl* current = Current();
  if (!current)
    return false;
  // A video pauses and plays in place: no new state, no transition.
  if (TServiceItem* item = current->GetItem(); item && item->StepInView(*current, delta, IsLive()))
    return true;
  TReference held(current);
  const std::string before = current->StateText();
  FCurrent.SetTarget(current->Copy());
  const bool moved = current->Move(delta, kind);
  if (!moved && current->StateText() == before) {
    // A refused step (at the end or the start) changes nothing on screen: no
    // transition from the picture to itself, no new change time.
    FCurrent.SetTarget(current);
    return false;
  }
  SetControl(current);
  return moved;
}

const TEffect* TViewControl::ChooseEffect() const {
  auto* service = FSystem.Service.As<TService>();
  if (!service)
    return nullptr;
  TItemControl* previous = Previous();
  TItemControl* current = Current();
  const bool sameItem = previous && current && previous->GetItem() == current->GetItem();
  return sameItem ? service->StepEffect.get() : service->ItemEffect.get();
}

bool TViewControl::Animating() const {
  const TEffect* effect = ChooseEffect();
  if (!effect)
    return false;
  const double seconds = (ViewClock() - ChangeTime) * 86400;
  return seconds <= effect->Duration;
}

void TViewControl::Draw() {
  const TSettings& settings = FSystem;
  ApplyViewTransform(settings);

  auto* service = FSystem.Service.As<TService>();
  TItemControl* previous = Previous();
  TItemControl* current = Current();
  const TEffect* effect = ChooseEffect();
  const double seconds = (ViewClock() - ChangeTime) * 86400;
  TTheme* design = FSystem.Design.As<TTheme>();
  if (settings.DesignPrecedence > 1 && service && service->Design())
    design = service->Design();

  // Once its time is over the outgoing control would not show (its depth
  // test fails everywhere): it is not drawn at all.
  if (previous && effect && effect->OutgoingShown(seconds))
    previous->Draw(design, effect, true, seconds);
  if (current)
    current->Draw(design, effect, false, seconds);
}

} // namespace halvyn
