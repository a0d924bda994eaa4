/*
 * Drives what the live view shows and how the output presents it: stepping through the current
 * item and across service entries, switching an item's language mode at the same place, the screen
 * modes with their fades, and the output's offset, scale and aspect. Each change ends in Notify,
 * which first makes the video backgrounds follow the live view and preview, then tells every
 * subscriber which kinds of change happened. FEntry and FEntryControl tie the shown control to a
 * service entry; a control put into the view any other way does not match FEntryControl, so
 * LiveEntry then answers -1. FFrozen holds the picture kept during Einfrieren and FLeaving the
 * transition out of it; Draw and Animating choose between them and View() by mode.
 */
#include "app/ULive.h"

#include <cstdlib>

#include "app/UServiceSession.h"

#include <algorithm>
#include <cmath>

#include "app/UCommands.h"
#include "app/USystem.h"
#include "app/UViewControl.h"
#include "content/UService.h"
#include "content/USong.h"
#include "content/UTheme.h"
#include "content/UVideo.h"
#include "platform/Clock.h"
#include "render/UGL.h"
#include "render/URenderer.h"

namespace halvyn {
namespace {
// Indexes into the renderer's Targets: the output window and the live area, the two that
// MarkTargets marks dirty.
constexpr int OutputTarget = 0;
constexpr int LiveAreaTarget = 1;

// The factor 86400 turns a ViewClock difference in days into seconds, the unit of FadeSeconds.
double SecondsSince(double time) { return (ViewClock() - time) * 86400; }

// One resting place of a walk through an item.
struct TPlace {
  int32_t OrderPos, Verse, Label;
  bool DaCapo;
};

// Every resting place of the item in that language mode, from its title step
// to its end step.
std::vector<TPlace> Walk(const TItemControl& control, int32_t mode) {
  std::vector<TPlace> places;
  // Walks a copy held by a reference, so the caller's control keeps its step; Reset puts the copy
  // on its title step in the given mode.
  TItemControl* walk = control.Copy();
  TReference hold(walk);
  walk->DefaultMode = mode;
  walk->Reset();
  places.push_back({walk->OrderPos, walk->Verse, walk->Label, walk->DaCapo});
  // Each successful Move adds a place; the guard caps a walk at 100001 places.
  for (int guard = 0; guard < 100000 && walk->Move(+1, VerseStep); ++guard)
    places.push_back({walk->OrderPos, walk->Verse, walk->Label, walk->DaCapo});
  return places;
}

// True when the control can step once more in that direction.
bool CanMove(const TItemControl& control, int32_t delta) {
  // The probe is a copy, so asking never moves the control itself.
  TItemControl* probe = control.Copy();
  TReference hold(probe);
  return probe->Move(delta, VerseStep);
}
} // namespace

std::string ScreenModeCaption(TScreenMode mode) {
  switch (mode) {
  case smBlack:
    return "Blackscreen";
  case smFreeze:
    return "Einfrieren";
  case smBackground:
    return "Hintergrund";
  case smDisabled:
    return "Deaktivieren";
  // smNone and any value outside the listed modes get the generic caption.
  default:
    return "Modus";
  }
}

TLive::TLive(TSystem& system) : FSystem(system) {
  // The screen mode comes back after a crash with the service and its step:
  // a congregation that saw black keeps seeing black.
  RecoveryExtras()["screenMode"] = {[this] { return std::to_string(static_cast<int>(FMode)); },
                                    [this](const std::string& text) {
                                      // Text that is not a mode above smNone and at most
                                      // smDisabled leaves the mode unchanged.
                                      const int mode = std::atoi(text.c_str());
                                      if (mode > smNone && mode <= smDisabled)
                                        SetScreenMode(static_cast<TScreenMode>(mode));
                                    }};
}

TLive::~TLive() {
  // The recovery entry's functions capture this object, so the entry is removed before the object
  // goes.
  RecoveryExtras().erase("screenMode");
  for (TReference* held : {&FVideo, &FPreviewVideo}) {
    if (auto* video = held->As<TVideo>())
      video->SetPlaying(false);
    held->SetTarget(nullptr);
  }
  FEntryControl.SetTarget(nullptr);
}

TViewControl& TLive::View() const { return *FSystem.LiveView; }

namespace {
// The video background the view's current control is drawn with, or nullptr.
TVideo* VideoOf(const TSystem& system, const TViewControl& view) {
  TItemControl* current = view.Current();
  if (!current || !current->GetItem())
    return nullptr;
  // The general design applies unless DesignPrecedence is above 1 and the service has its own;
  // ChooseDesign then picks from that fallback. DrawBackgroundOnly uses the same rule.
  TTheme* design = system.Design.As<TTheme>();
  auto* service = system.Service.As<TService>();
  if (system.DesignPrecedence > 1 && service && service->Design())
    design = service->Design();
  TTheme* chosen = current->ChooseDesign(design);
  return chosen ? dynamic_cast<TVideo*>(chosen->ResolvedBackground()) : nullptr;
}
} // namespace

void TLive::SetPreviewVideos(bool on) {
  FPreviewVideos = on;
  FollowVideo();
}

void TLive::FollowVideo() {
  // The disabled mode shows nothing, so no live video plays; the preview's video plays only while
  // preview videos are on.
  TVideo* live = FMode != smDisabled ? VideoOf(FSystem, View()) : nullptr;
  TVideo* preview = FPreviewVideos && FSystem.Preview ? VideoOf(FSystem, *FSystem.Preview) : nullptr;
  // One video object may stand in both views: it plays while either wants it,
  // and a step within an item does not start it again.
  for (TVideo* old : {FVideo.As<TVideo>(), FPreviewVideo.As<TVideo>()})
    if (old && old != live && old != preview)
      old->SetPlaying(false);
  // Example: a video behind both views is not stopped by the loop above and not restarted here,
  // because it is still playing.
  for (TVideo* wanted : {live, preview})
    if (wanted && !wanted->IsPlaying())
      wanted->SetPlaying(true);
  FVideo.SetTarget(live);
  FPreviewVideo.SetTarget(preview);
}

void TLive::Notify(int32_t changes) {
  // Changes that may alter the shown item update the videos before any subscriber hears of them.
  if (changes & (lcItem | lcStep | lcLanguage | lcMode | lcPreview))
    FollowVideo();
  // A subscriber may unsubscribe while being told: tell a copy.
  const auto subscribers = FSubscribers;
  // Subscribers are told in the order they subscribed.
  for (const auto& [id, f] : subscribers)
    if (f)
      f(changes);
}

int32_t TLive::Subscribe(std::function<void(int32_t)> f) {
  FSubscribers.emplace_back(FNextId, std::move(f));
  // Ids only grow, so Unsubscribe with an old id cannot remove a newer subscriber; an unknown id
  // removes nothing.
  return FNextId++;
}

void TLive::Unsubscribe(int32_t id) {
  std::erase_if(FSubscribers, [id](const auto& s) { return s.first == id; });
}

// ---- Entries and steps ----

int32_t TLive::LiveEntry() const {
  auto* service = FSystem.Service.As<TService>();
  TItemControl* current = View().Current();
  // An entry counts only while the view still shows the very control ShowControl, GoToStep or
  // SetLiveLanguage put there.
  if (!service || !current || FEntry < 0 || current != FEntryControl.Target())
    return -1;
  // The entry may have moved in the service since: it is found by its item.
  if (FEntry < service->Count()) {
    TItemControl* entry = service->Control(FEntry);
    if (entry && entry->GetItem() == current->GetItem())
      return FEntry;
  }
  for (int32_t i = 0; i < service->Count(); ++i)
    if (TItemControl* entry = service->Control(i); entry && entry->GetItem() == current->GetItem())
      return i;
  return -1;
}

void TLive::ForgetEntry() {
  FEntry = -1;
  FEntryControl.SetTarget(nullptr);
}

void TLive::ShowControl(TItemControl* control, int32_t entry) {
  // Dropping FLeaving ends a transition out of Einfrieren, so the output draws the view again.
  FLeaving.reset();
  View().SetControl(control);
  // A null control never stands for an entry.
  FEntry = control ? entry : -1;
  FEntryControl.SetTarget(FEntry >= 0 ? control : nullptr);
  Notify(lcItem);
}

std::string TLive::NextStepLine() const {
  TItemControl* current = View().Current();
  if (!current || !CanMove(*current, +1))
    return std::string();
  // The next step is found on a copy; its state text lets SlideText read that slide without moving
  // the view.
  TItemControl* next = current->Copy();
  TReference hold(next);
  next->Move(+1, VerseStep);
  const std::string text = SlideText(View(), next->StateText());
  // Only the text up to the first CR or LF is kept, or all of it when it has none.
  const size_t end = text.find_first_of("\r\n");
  return end == std::string::npos ? text : text.substr(0, end);
}

std::string TLive::NextEntryName() const {
  auto* service = FSystem.Service.As<TService>();
  const int32_t entry = LiveEntry();
  if (!service || entry < 0 || entry + 1 >= service->Count())
    return std::string();
  TItemControl* next = service->Control(entry + 1);
  return next && next->GetItem() ? next->GetItem()->Name : std::string();
}

TItemControl* TLive::EntryControl(int32_t index, bool atEnd) const {
  auto* service = FSystem.Service.As<TService>();
  if (!service || index < 0 || index >= service->Count())
    return nullptr;
  TItemControl* entry = service->Control(index);
  if (!entry || !entry->GetItem())
    return nullptr;
  // A reset copy leaves the service entry's own state untouched; the entry starts at its title
  // step unless atEnd walks it on.
  TItemControl* control = entry->Copy()->Reset();
  if (atEnd) {
    // Move clamps at the end step, where the walk stops.
    for (int guard = 0; guard < 100000 && control->Move(+1, VerseStep); ++guard) {
    }
  }
  return control;
}

bool TLive::GoToEntry(int32_t index) {
  TItemControl* control = EntryControl(index, false);
  if (!control)
    return false;
  ShowControl(control, index);
  return true;
}

bool TLive::NextEntry() {
  const int32_t entry = LiveEntry();
  // Without a live entry the service starts at row 0; past the last row GoToEntry answers false.
  return GoToEntry(entry < 0 ? 0 : entry + 1);
}

bool TLive::PreviousEntry(bool atEnd) {
  auto* service = FSystem.Service.As<TService>();
  if (!service)
    return false;
  const int32_t entry = LiveEntry();
  // Without a live entry the last row is shown; from row 0 the index is -1 and nothing changes.
  const int32_t index = entry < 0 ? service->Count() - 1 : entry - 1;
  TItemControl* control = EntryControl(index, atEnd);
  if (!control)
    return false;
  ShowControl(control, index);
  return true;
}

bool TLive::StepNext() {
  TItemControl* current = View().Current();
  if (!current)
    return false;
  const int32_t entry = LiveEntry();
  // Example: on the end step of entry 3 of 5, Page Down shows entry 4 at its title step; on the
  // last entry's end step it falls through to a Move that cannot go on.
  if (entry >= 0 && !CanMove(*current, +1)) {
    // The end step of a service entry leads on to the next entry.
    auto* service = FSystem.Service.As<TService>();
    if (service && entry + 1 < service->Count())
      return GoToEntry(entry + 1);
  }
  FLeaving.reset();
  const bool moved = View().Move(+1, VerseStep);
  // Subscribers hear of the step even when Move answered false.
  Notify(lcStep);
  return moved;
}

bool TLive::StepPrevious() {
  TItemControl* current = View().Current();
  if (!current)
    return false;
  const int32_t entry = LiveEntry();
  // At the first step of any entry but row 0, the step back lands on the previous entry's end
  // step; otherwise it falls through to Move.
  if (entry > 0 && !CanMove(*current, -1)) {
    if (TItemControl* control = EntryControl(entry - 1, true)) {
      ShowControl(control, entry - 1);
      return true;
    }
  }
  FLeaving.reset();
  const bool moved = View().Move(-1, VerseStep);
  Notify(lcStep);
  return moved;
}

bool TLive::GoToStep(int32_t index) {
  TItemControl* current = View().Current();
  if (!current || index < 0)
    return false;
  // Steps are the item's state texts in list order, blank steps included when ListBlankSteps is
  // set.
  const TAoS steps = ItemSteps(*current, FSystem.ListBlankSteps);
  if (index >= static_cast<int32_t>(steps.size()))
    return false;
  TItemControl* control = current->Copy();
  control->SetStateText(steps[static_cast<size_t>(index)]);
  // The same item stays live, and with it the entry it stands for.
  const int32_t entry = LiveEntry();
  FLeaving.reset();
  View().SetControl(control);
  if (entry >= 0) {
    FEntry = entry;
    FEntryControl.SetTarget(control);
  }
  Notify(lcStep);
  return true;
}

// ---- Languages ----

bool TLive::SetEntryLanguage(int32_t index, int32_t mode) {
  auto* service = FSystem.Service.As<TService>();
  if (!service || index < 0 || index >= service->Count() || mode < 0 || mode >= LanguageModeCount)
    return false;
  TItemControl* entry = service->Control(index);
  if (!entry)
    return false;
  // A live entry is re-placed through SetLiveLanguage; any other entry only keeps the mode for
  // when it is shown.
  const bool live = LiveEntry() == index;
  entry->DefaultMode = mode;
  entry->Mode = mode;
  if (live)
    return SetLiveLanguage(mode);
  Notify(lcLanguage);
  return true;
}

bool TLive::SetLiveLanguage(int32_t mode) {
  TItemControl* current = View().Current();
  if (!current || mode < 0 || mode >= LanguageModeCount)
    return false;
  const int32_t entry = LiveEntry();
  // Where the live view stands in the walk of its language mode, and how
  // often that verse came before: the same occurrence is found in the new walk.
  const std::vector<TPlace> before = Walk(*current, current->DefaultMode);
  // at stays 0, the title step, when no place matches the live step.
  size_t at = 0;
  for (size_t i = 0; i < before.size(); ++i)
    if (before[i].OrderPos == current->OrderPos && before[i].Verse == current->Verse &&
        before[i].DaCapo == current->DaCapo) {
      at = i;
      break;
    }
  const std::vector<TPlace> after = Walk(*current, mode);
  size_t to = 0;
  // From the end step of a walk with more than one place, the new walk's end step is taken; from
  // the title step to stays 0.
  if (at + 1 == before.size() && before.size() > 1) {
    to = after.size() - 1; // the end step
  } else if (at > 0) {
    const TPlace& place = before[at];
    // Example: the live verse, label 3 verse 0, came once earlier in the old walk, so occurrence
    // is 1; in the new walk it stands at places 2 and 6, and to becomes 6. With fewer occurrences
    // to stays on the last one found; title and end steps are never matched.
    int occurrence = 0;
    for (size_t i = 0; i < at; ++i)
      if (before[i].Label == place.Label && before[i].Verse == place.Verse)
        ++occurrence;
    int seen = 0;
    bool found = false;
    for (size_t i = 1; i + 1 < after.size() && !found; ++i)
      if (after[i].Label == place.Label && after[i].Verse == place.Verse) {
        to = i;
        found = seen++ == occurrence;
      }
    // With no such verse, the first inner place with the same label is taken; failing that, the
    // item starts again at its title step.
    if (!found && to == 0)
      for (size_t i = 1; i + 1 < after.size(); ++i)
        if (after[i].Label == place.Label) {
          to = i;
          break;
        }
  }
  // The new control is reached by stepping a reset copy, so its state comes from Move in the new
  // mode.
  TItemControl* control = current->Copy();
  control->DefaultMode = mode;
  control->Reset();
  for (size_t i = 0; i < to && control->Move(+1, VerseStep); ++i) {
  }
  // The service entry takes the mode too, so it appears in that language when next shown.
  if (auto* service = FSystem.Service.As<TService>(); service && entry >= 0)
    if (TItemControl* e = service->Control(entry)) {
      e->DefaultMode = mode;
      e->Mode = mode;
    }
  FLeaving.reset();
  View().SetControl(control);
  if (entry >= 0) {
    FEntry = entry;
    FEntryControl.SetTarget(control);
  }
  Notify(lcLanguage | lcStep);
  return true;
}

// ---- Screen modes ----

double TLive::FadeSeconds() const {
  auto* service = FSystem.Service.As<TService>();
  // Screen mode fades last as long as the service's step effect; no service, no effect or a
  // negative duration gives 0.
  return service && service->StepEffect ? std::max(0.0, service->StepEffect->Duration) : 0.0;
}

void TLive::MarkTargets() {
  RequestRedraw();
  // Only targets that exist are marked, so a missing output window is skipped.
  if (TOpenGL* renderer = Renderer())
    for (int number : {OutputTarget, LiveAreaTarget})
      if (number < static_cast<int>(renderer->Targets.size()) && renderer->Targets[static_cast<size_t>(number)])
        renderer->Targets[static_cast<size_t>(number)]->Dirty = true;
}

void TLive::SetScreenMode(TScreenMode mode) {
  // Out-of-range modes and the mode already set are ignored: no transition restarts and no
  // subscriber is told.
  if (mode < smNone || mode > smDisabled || mode == FMode)
    return;
  if (mode == smFreeze) {
    // The output keeps what it shows now, a running transition included.
    FFrozen = std::make_unique<TViewControl>(FSystem);
    TViewControl& live = View();
    // Previous is set before Current, mirroring the source's pair, and the copied ChangeTime lets
    // a running transition go on at the same point. When the output was still in the transition
    // out of an earlier freeze, that transition is what is frozen.
    if (FMode == smNone && FLeaving) {
      FFrozen->SetControl(FLeaving->Previous() ? FLeaving->Previous()->Copy() : nullptr);
      FFrozen->SetControl(FLeaving->Current() ? FLeaving->Current()->Copy() : nullptr);
      FFrozen->ChangeTime = FLeaving->ChangeTime;
    } else {
      FFrozen->SetControl(live.Previous() ? live.Previous()->Copy() : nullptr);
      FFrozen->SetControl(live.Current() ? live.Current()->Copy() : nullptr);
      FFrozen->ChangeTime = live.ChangeTime;
    }
    FLeaving.reset();
  } else if (FMode == smFreeze && FFrozen) {
    // Leaving: the frozen picture gives way to the live view with a transition.
    FLeaving = std::make_unique<TViewControl>(FSystem);
    FLeaving->SetControl(FFrozen->Current() ? FFrozen->Current()->Copy() : nullptr);
    FLeaving->SetControl(View().Current());
    FFrozen.reset();
  } else {
    FLeaving.reset();
  }
  // FLastMode lets BlackLevel fade out of black once the mode is left; FModeTime marks the start
  // of either fade.
  FLastMode = FMode;
  FMode = mode;
  FModeTime = ViewClock();
  MarkTargets();
  Notify(lcMode);
}

void TLive::ToggleScreenMode(TScreenMode mode) { SetScreenMode(FMode == mode ? smNone : mode); }

bool TLive::LeaveScreenMode() {
  if (FMode == smNone)
    return false;
  SetScreenMode(smNone);
  return true;
}

double TLive::BlackLevel() const {
  const double fade = FadeSeconds();
  // Example: with a 0.5 s step effect, 0.25 s after Blackscreen was chosen the cover is at 0.5,
  // and 0.25 s after leaving it also at 0.5; fades of a millisecond or less are instant.
  const double progress = fade <= 0.001 ? 1.0 : std::clamp(SecondsSince(FModeTime) / fade, 0.0, 1.0);
  if (FMode == smBlack)
    return progress;
  if (FMode == smNone && FLastMode == smBlack)
    return 1.0 - progress;
  return 0.0;
}

// ---- The output transformation ----

void TLive::MoveOutput(double dx, double dy) {
  // The offset has no bounds.
  FSystem.OutputOffset.X += dx;
  FSystem.OutputOffset.Y += dy;
  MarkTargets();
  Notify(lcTransform);
}

void TLive::ScaleOutput(double factor) {
  // NaN, infinite, zero and negative factors are refused; each axis stays between 0.05 and 20.
  if (!(factor > 0) || !std::isfinite(factor))
    return;
  FSystem.OutputScale.X = std::clamp(FSystem.OutputScale.X * factor, 0.05, 20.0);
  FSystem.OutputScale.Y = std::clamp(FSystem.OutputScale.Y * factor, 0.05, 20.0);
  MarkTargets();
  Notify(lcTransform);
}

void TLive::StretchOutput(double factor) {
  if (!(factor > 0) || !std::isfinite(factor))
    return;
  double aspect = FSystem.OutputAspect;
  // An aspect of 0 or less starts from the output target's own aspect, else 4:3. Example: 4/3 ×
  // 1.01 ≈ 1.347; the result stays between 0.1 and 10.
  if (aspect <= 0) {
    TOpenGL* renderer = Renderer();
    const TOGLContext* output = renderer && !renderer->Targets.empty() ? renderer->Targets[0].get() : nullptr;
    aspect = output && output->Aspect > 0 ? output->Aspect : 4.0 / 3.0;
  }
  FSystem.OutputAspect = std::clamp(aspect * factor, 0.1, 10.0);
  MarkTargets();
  Notify(lcTransform);
}

void TLive::ResetOutputTransform() {
  // The default values come from a freshly built TSettings.
  const TSettings defaults;
  FSystem.OutputOffset = defaults.OutputOffset;
  FSystem.OutputScale = defaults.OutputScale;
  FSystem.OutputAspect = defaults.OutputAspect;
  FSystem.ScaleFromEdge = defaults.ScaleFromEdge;
  MarkTargets();
  Notify(lcTransform);
}

// ---- Drawing ----

bool TLive::Held(bool output) const {
  // True where the picture no longer changes: disabled draws nothing, a frozen output whose
  // transition has ended stays still, and a finished black fade covers everything.
  switch (FMode) {
  case smDisabled:
    return true;
  case smFreeze:
    return output && !(FFrozen && FFrozen->Animating());
  case smBlack:
    return BlackLevel() >= 1.0;
  default:
    return false;
  }
}

bool TLive::Animating(bool output) const {
  // Midway through a fade into or out of black every target animates.
  const double level = BlackLevel();
  if (level > 0 && level < 1)
    return true;
  // The first picture after the end of a fade is drawn by the renderer's
  // "once more at rest" rule.
  switch (FMode) {
  case smDisabled:
    return false;
  case smFreeze:
    return output ? FFrozen && FFrozen->Animating() : View().Animating();
  case smBlack:
    // Under a finished black cover the view's own animation is hidden, so it does not count.
    return level < 1 && View().Animating();
  default:
    if (output && FLeaving && FLeaving->Animating())
      return true;
    return View().Animating();
  }
}

void TLive::DrawBlack(double level) {
  if (level <= 0)
    return;
  // A black cover over the whole target, whatever the matrices were.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glColor4d(0, 0, 0, std::min(level, 1.0));
  glBegin(GL_QUADS);
  glVertex2d(-1, -1);
  glVertex2d(1, -1);
  glVertex2d(1, 1);
  glVertex2d(-1, 1);
  glEnd();
  // Depth test, texturing and a white color are set afterwards, whatever they were before.
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  glColor4d(1, 1, 1, 1);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

void TLive::DrawBackgroundOnly() {
  ApplyViewTransform(FSystem);
  TTheme* design = FSystem.Design.As<TTheme>();
  auto* service = FSystem.Service.As<TService>();
  if (FSystem.DesignPrecedence > 1 && service && service->Design())
    design = service->Design();
  TItemControl* current = View().Current();
  if (current && current->GetItem())
    current->GetItem()->DrawBackground(current->ChooseDesign(design));
  else if (design)
    design->DrawBackground();
}

// Output and live area share this path; only Einfrieren and the transition out of it treat them
// differently, so the operator's live area keeps following the view while the output stays still.
void TLive::Draw(bool output) {
  switch (FMode) {
  case smDisabled:
    return; // the cleared picture
  case smFreeze:
    if (output) {
      if (FFrozen)
        FFrozen->Draw();
      return;
    }
    View().Draw();
    return;
  case smBackground:
    DrawBackgroundOnly();
    return;
  case smBlack: {
    const double level = BlackLevel();
    // Fully black draws nothing on the cleared picture.
    if (level >= 1)
      return;
    View().Draw();
    DrawBlack(level);
    return;
  }
  default:
    // Only the output shows the transition out of a frozen picture; BlackLevel still covers a fade
    // out of black.
    if (output && FLeaving && FLeaving->Animating())
      FLeaving->Draw();
    else
      View().Draw();
    DrawBlack(BlackLevel());
    return;
  }
}

} // namespace halvyn
